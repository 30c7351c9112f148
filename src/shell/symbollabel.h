#pragma once

#include "themecolors.h"

#include <QColor>
#include <QWidget>

// A symbol followed by a text on one line, painted. Its accessible name is the text; clear it
// where the label is decoration beside a control that carries the name.
class SymbolLabel : public QWidget
{
    Q_OBJECT
public:
    SymbolLabel(const QString &symbol, const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QString text() const { return m_text; }
    // Also the accessible name.
    void setText(const QString &text);
    // Size of the text and of the symbol, in pixels.
    void setPixelSize(int pixelSize);
    // Unset: the palette's window text.
    void setColor(const QColor &color);
    // A named colour of the look, read when painting so it follows light and dark.
    void setColor(ThemeColors::Named color);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont textFont() const;

    QString m_symbol;
    QString m_text;
    int m_pixelSize = 13;
    QColor m_color;
    ThemeColors::Named m_named = nullptr;
};
