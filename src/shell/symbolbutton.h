#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>

// A flat button drawing a symbol and an optional text on one line, left-aligned or centred,
// optionally on a soft rounded background. Icon-only buttons take their accessible name from
// setAccessibleName; the others from their text.
class SymbolButton : public QAbstractButton
{
    Q_OBJECT

public:
    SymbolButton(const QString &symbol, const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setPixelSizes(int symbolSize, int textSize);
    void setTextWeight(QFont::Weight weight);
    // Unset: the secondary text colour.
    void setColor(const QColor &color);
    // Background of the primary colour at that opacity; 0 for none.
    void setBackgroundOpacity(double opacity, qreal radius);
    void setPadding(const QMargins &padding);
    void setCentred(bool centred);
    // The selected look of a segmented switch: accent text on the text background with a
    // slight shadow.
    void setSelectedLook(bool selected);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont textFont() const;

    QString m_symbol;
    int m_symbolSize = 12;
    int m_textSize = 12;
    QFont::Weight m_weight = QFont::Normal;
    QColor m_color;
    double m_backgroundOpacity = 0;
    qreal m_radius = 0;
    QMargins m_padding;
    bool m_centred = true;
    bool m_selectedLook = false;
};
