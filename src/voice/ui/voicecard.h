#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPainter;
class VoiceCaptureView;

// What the capture card and the review card share: a focusable rounded card over the dimmed
// window, named for assistive technology, whose ornaments stay out of its accessible children;
// an opaque face; Escape cancels the capture; plain-text labels in the card's type scale.
class VoiceCard : public QWidget
{
    Q_OBJECT

protected:
    static constexpr qreal kRadius = 24;

    VoiceCard(VoiceCaptureView *view, const QString &objectName, const QString &accessibleName, QWidget *parent);

    // Fills the card's face and returns the rectangle its rim follows.
    QRectF paintFace(QPainter &painter) const;

    // A wrapping plain-text label at `scale` of the base size; secondary texts take the
    // placeholder colour of the palette in use.
    [[nodiscard]] static QLabel *label(QWidget *parent, qreal scale, QFont::Weight weight, bool secondary);

    void keyPressEvent(QKeyEvent *event) override;

    QPointer<VoiceCaptureView> m_view;
};
