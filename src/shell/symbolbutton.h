#pragma once

#include "themecolors.h"

#include <QAbstractButton>
#include <QColor>
#include <QMargins>

// The flat painted button of the views: a symbol alone (centred, in an optional square box and
// on an optional soft circle), a symbol followed by a line of text, or a text alone that may wrap
// and be struck through; optionally on a soft rounded background or in the selected look of a
// segmented switch. No bezel; dimmed while pressed or disabled. Icon-only buttons take their
// accessible name from setAccessibleName; the others from their text.
class SymbolButton : public QAbstractButton
{
    Q_OBJECT

public:
    SymbolButton(const QString &symbol, const QString &text, QWidget *parent = nullptr);
    // The row button of a form: symbol and title in the accent, at the leading edge.
    [[nodiscard]] static SymbolButton *makeFormButton(const QString &symbol, const QString &title, const QString &name, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setPixelSizes(int symbolSize, int textSize);
    void setSymbolSize(int pixelSize);
    void setTextSize(int pixelSize);
    void setTextWeight(QFont::Weight weight);
    // Unset: the secondary text colour.
    void setColor(const QColor &color);
    // A named colour of the look, read when painting so it follows light and dark.
    void setColor(ThemeColors::Named color);
    // The colour set, in the look in effect; invalid when unset.
    [[nodiscard]] QColor color() const;
    // Background of the primary colour at that opacity, darker while pressed; 0 for none.
    void setBackgroundOpacity(double opacity, qreal radius);
    // A circle of the primary colour at that opacity behind a lone symbol; 0 for none.
    void setCircleOpacity(double opacity);
    // A lone symbol in a square of at least that side.
    void setBoxSide(int side);
    void setPadding(const QMargins &padding);
    // Symbol and text centred in the button, or from its leading edge.
    void setCentred(bool centred);
    void setSymbolGap(int gap);
    // The selected look of a segmented switch: accent text on the text background with a
    // slight shadow.
    void setSelectedLook(bool selected);
    void setStrikeOut(bool strikeOut);
    [[nodiscard]] bool isStrikeOut() const { return m_strikeOut; }
    // Text onto further lines instead of eliding; the button then grows with its text.
    void setWrapping(bool wrapping);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont textFont() const;
    [[nodiscard]] bool hasSymbol() const;
    // The width the symbol takes before the text, gap included.
    [[nodiscard]] int symbolAdvance() const;
    void changeLayout();

    QString m_symbol;
    int m_symbolSize = 12;
    int m_textSize = 12;
    QFont::Weight m_weight = QFont::Normal;
    QColor m_color;
    ThemeColors::Named m_named = nullptr;
    double m_backgroundOpacity = 0;
    qreal m_radius = 0;
    double m_circleOpacity = 0;
    int m_boxSide = 0;
    QMargins m_padding;
    bool m_centred = true;
    int m_symbolGap = 6;
    bool m_selectedLook = false;
    bool m_strikeOut = false;
    bool m_wrapping = false;
};
