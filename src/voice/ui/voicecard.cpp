/*
 * Gives the capture and review cards their shared base. The constructor marks the widget as a card
 * for assistive technology and makes it focusable. paintFace fills the opaque rounded face that
 * subclasses draw on, and label builds their text labels. Escape, pressed while the card has
 * focus, cancels through the view.
 */
#include "voice/ui/voicecard.h"

#include "shell/fontscale.h"
#include "voice/capture/voicecaptureview.h"
#include "voice/ui/voicedecoration.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

VoiceCard::VoiceCard(VoiceCaptureView *view, const QString &objectName, const QString &accessibleName, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    Q_ASSERT(view);
    setObjectName(objectName);
    VoiceDecoration::makeCard(this);
    setAccessibleName(accessibleName);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
}

QRectF VoiceCard::paintFace(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that a one-pixel stroke along this rectangle lies on whole pixels.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    // Without a blurring material underneath, any translucency lets the list's text show
    // through the card's own text: the card is opaque.
    painter.fillPath(path, palette().color(QPalette::Window));
    return card;
}

QLabel *VoiceCard::label(QWidget *parent, qreal scale, QFont::Weight weight, bool secondary)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    scaleFont(font, scale);
    font.setWeight(weight);
    label->setFont(font);
    if (secondary) {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

void VoiceCard::keyPressEvent(QKeyEvent *event)
{
    // The view is held weakly, so once it is gone Escape falls through to the base handler.
    if (event->key() == Qt::Key_Escape && m_view) {
        m_view->cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
