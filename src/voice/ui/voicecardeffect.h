#pragma once

#include <QGraphicsDropShadowEffect>

// The shadow of a voice card, and the fade and scale with which the card enters and leaves.
// At rest (fully opaque, scale 1) the card is drawn exactly as with a plain drop shadow, so its
// text stays crisp; in between, card and shadow are drawn as one picture with the opacity and
// scaled about the card's centre.
class VoiceCardEffect : public QGraphicsDropShadowEffect
{
    Q_OBJECT

public:
    explicit VoiceCardEffect(QObject *parent = nullptr);

    void setFrame(qreal opacity, qreal scale);
    [[nodiscard]] qreal opacity() const { return m_opacity; }
    [[nodiscard]] qreal scale() const { return m_scale; }
    [[nodiscard]] bool isAtRest() const { return m_opacity >= 1 && m_scale == 1; }

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_opacity = 1;
    qreal m_scale = 1;
};
