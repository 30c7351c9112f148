#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <QRectF>

class QPainter;
class QWidget;

// The voice gradient border: turns once every 12 seconds while active, and is still otherwise.
// The turn redraws its widget 15 times a second, only while the widget is shown, the app is
// active and motion is not reduced; a hidden window costs nothing.
class VoiceRim : public QObject
{
    Q_OBJECT

public:
    explicit VoiceRim(QWidget *owner);

    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] bool isTurning() const { return m_timer.isActive(); }
    // Degrees, growing clockwise; 0 when still.
    [[nodiscard]] qreal angle() const;

    // Strokes the rounded rectangle along the inside of its edge.
    void paint(QPainter &painter, const QRectF &rect, qreal radius, qreal lineWidth) const;
    // A rim that never turns (the review card): at 70 % from the start angle.
    static void paint(QPainter &painter, const QRectF &rect, qreal radius, qreal lineWidth, bool active, qreal angle = 0);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void schedule();

    QPointer<QWidget> m_owner;
    bool m_active = false;
    QBasicTimer m_timer;
};
