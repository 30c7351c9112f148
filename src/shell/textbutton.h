#pragma once

#include "shell/themecolors.h"

#include <QAbstractButton>

// A plain button that is only its text on one line: no bezel, a leading inset, a pixel size and
// a colour (unset: the secondary text colour, read at paint time). Dimmed while pressed.
class TextButton : public QAbstractButton
{
    Q_OBJECT

public:
    TextButton(const QString &text, QWidget *parent = nullptr);

    void setPixelSize(int pixelSize);
    void setWeight(QFont::Weight weight);
    // A named colour of the look, read at paint time.
    void setColor(ThemeColors::Named color);
    void setLeadingInset(int inset);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont textFont() const;

    int m_pixelSize = 12;
    QFont::Weight m_weight = QFont::Normal;
    ThemeColors::Named m_color = nullptr;
    int m_inset = 0;
};
