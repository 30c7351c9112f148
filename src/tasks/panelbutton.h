#pragma once

#include <QAbstractButton>
#include <QColor>

// The plain buttons of the detail panel: a symbol alone in a fixed box (close, menu,
// completion circles), a symbol followed by a line of text (the parent link), or a text alone
// that wraps and may be struck through (a sub-task's title). Painted, no bezel; dimmed while
// disabled. Icon-only buttons take their accessible name from setAccessibleName.
class PanelButton : public QAbstractButton
{
    Q_OBJECT
public:
    PanelButton(const QString &symbol, const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setSymbolSize(int pixelSize);
    void setTextSize(int pixelSize);
    // Unset: the palette's window text.
    void setColor(const QColor &color);
    [[nodiscard]] QColor color() const { return m_color; }
    // A symbol-only button centred in a box of that side.
    void setBoxSide(int side);
    // A circle of the primary colour at that opacity behind the symbol; 0 for none.
    void setCircleOpacity(double opacity);
    void setStrikeOut(bool strikeOut);
    [[nodiscard]] bool isStrikeOut() const { return m_strikeOut; }
    // Text buttons: wrap onto further lines instead of eliding.
    void setWrapping(bool wrapping);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont textFont() const;
    [[nodiscard]] int symbolAdvance() const;
    [[nodiscard]] bool hasSymbol() const;

    QString m_symbol;
    int m_symbolSize = 12;
    int m_textSize = 12;
    QColor m_color;
    int m_boxSide = 0;
    double m_circleOpacity = 0;
    bool m_strikeOut = false;
    bool m_wrapping = false;
};
