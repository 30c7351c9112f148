/*
 * VoiceCaptureMotion draws the capture's level display. It shows five rounded bars sized from the
 * latest samples, or, while analysing, three bobbing dots that a repeating timer redraws at about
 * 18 frames a second. VoiceCapturePanel stacks that display, or a failure badge, above a title,
 * status and hint on a translucent rounded card, with a cancel button in the corner, a gradient
 * rim and a drop shadow. Each state signal of the view runs follow(), which keeps the last
 * snapshot taken while the view was presented, so the card keeps its texts after presentation
 * ends. A reduce-motion flag held at file scope is shared by every motion widget.
 */
#include "voice/voicecapturepanel.h"

#include "shell/fontscale.h"
#include "shell/symbolbutton.h"
#include "shell/symbolfont.h"
#include "shell/themecolors.h"
#include "voice/voicecaptureview.h"
#include "voice/voicerim.h"

#include <QDateTime>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Shared by every VoiceCaptureMotion. It is read in schedule() and paintEvent(), so a change takes
// effect at the next schedule() or the next painted frame.
bool reduceMotionSetting = false;

// Labels are plain text, so markup in a message shows as typed. `scale` multiplies the current
// font size through scaleFont. Secondary labels take the placeholder-text colour role, which draws
// them dimmer than the title.
QLabel *centredLabel(QWidget *parent, const QString &objectName, qreal scale, QFont::Weight weight, bool secondary)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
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

} // namespace

VoiceCaptureMotion::VoiceCaptureMotion(QWidget *parent)
    : QWidget(parent)
{
    // The object name follows the mode: setAnalysing switches it between this name and
    // "voiceAnalysisAnimation".
    setObjectName(QStringLiteral("voiceWaveform"));
    // The dots move 4 points up and down around the centre, and the bars are centred vertically,
    // so both are drawn within this height.
    setMinimumHeight(100);
}

void VoiceCaptureMotion::setReduceMotion(bool reduce)
{
    reduceMotionSetting = reduce;
}

bool VoiceCaptureMotion::reduceMotion()
{
    return reduceMotionSetting;
}

void VoiceCaptureMotion::setAnalysing(bool analysing)
{
    // Repeated calls with the same mode return here, so the timer is not restarted and no extra
    // repaint is queued.
    if (m_analysing == analysing) {
        return;
    }
    m_analysing = analysing;
    setObjectName(analysing ? QStringLiteral("voiceAnalysisAnimation") : QStringLiteral("voiceWaveform"));
    // The timer is started or stopped first, then one repaint switches the picture between dots
    // and bars.
    schedule();
    update();
}

void VoiceCaptureMotion::setSamples(const QList<double> &samples)
{
    if (m_samples == samples) {
        return;
    }
    m_samples = samples;
    // The dots ignore the samples, so there is nothing to redraw while analysing. The stored
    // samples are drawn when setAnalysing(false) calls update().
    if (!m_analysing) {
        update();
    }
}

void VoiceCaptureMotion::schedule()
{
    // A hidden window or a still picture burns no CPU.
    if (m_analysing && !reduceMotionSetting && isVisible()) {
        if (!m_timer.isActive()) {
            // 1000 / 18 is 55 ms in integer arithmetic, about 18 frames a second. The isActive
            // check stops a second schedule() from restarting the period.
            m_timer.start(1000 / 18, Qt::PreciseTimer, this);
        }
    } else {
        m_timer.stop();
    }
}

void VoiceCaptureMotion::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // isVisible() is true only from here on, so the timer that schedule() skipped while hidden can
    // start now.
    schedule();
}

void VoiceCaptureMotion::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden widgets never tick. showEvent runs schedule() again to restart the timer.
    m_timer.stop();
}

void VoiceCaptureMotion::timerEvent(QTimerEvent *event)
{
    // Only this widget's own timer repaints. Any other timer event goes to the base class.
    if (event->timerId() == m_timer.timerId()) {
        update();
        return;
    }
    QWidget::timerEvent(event);
}

void VoiceCaptureMotion::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    constexpr qreal gap = 9;
    if (m_analysing) {
        // The phase comes from the wall clock in seconds rather than a frame counter, so a late
        // tick jumps to the right place instead of slowing the motion.
        const double t = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        constexpr qreal dot = 8;
        // Three 8-point dots with two 9-point gaps span 42 points, so the first dot starts 21
        // points left of the centre.
        const qreal left = centre.x() - (3 * dot + 2 * gap) / 2;
        for (int i = 0; i < 3; ++i) {
            // c runs from −1 to 1, and each dot lags the previous one by 0.8 radians. Example: at
            // c = 1 a dot sits 4 points above centre with alpha 0.90; at c = −1 it sits 4 points
            // below with alpha 0.40. With reduce motion, c stays 0: the dots are level, at alpha
            // 0.65.
            const double c = reduceMotionSetting ? 0.0 : std::sin(5 * t - 0.8 * i);
            // Gradient colours 1 to 3 are used, not colour 0.
            QColor colour = VoiceLook::paletteColor(i + 1);
            colour.setAlphaF(float(0.65 + 0.25 * c));
            painter.setBrush(colour);
            painter.drawEllipse(QRectF(left + i * (dot + gap), centre.y() - dot / 2 - 4 * c, dot, dot));
        }
        return;
    }
    constexpr qreal bar = 11;
    // Five 11-point bars with four 9-point gaps span 91 points, so the first bar starts 45.5
    // points left of the centre.
    const qreal left = centre.x() - (5 * bar + 4 * gap) / 2;
    for (int i = 0; i < 5; ++i) {
        const qreal height = VoiceLook::barHeight(m_samples, i);
        painter.setBrush(VoiceLook::barColor(i));
        // Each bar is centred vertically, and a corner radius of half the bar width gives it round
        // ends at any height.
        painter.drawRoundedRect(QRectF(left + i * (bar + gap), centre.y() - height / 2, bar, height), bar / 2, bar / 2);
    }
}

VoiceCapturePanel::VoiceCapturePanel(VoiceCaptureView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    // Every later use of m_view is checked against null first.
    Q_ASSERT(view);
    setObjectName(QStringLiteral("voiceCapturePanel"));
    setAccessibleName(QStringLiteral("AI语音输入"));
    // Only the rounded card path is filled in paintEvent, so the corners outside it stay
    // see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Strong focus lets the panel receive Escape in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(0);
    m_motion = new VoiceCaptureMotion(this);
    layout->addWidget(m_motion);
    m_badge = new QLabel(this);
    m_badge->setAlignment(Qt::AlignCenter);
    // The badge is as tall as the motion widget's minimum height, so swapping one for the other on
    // failure barely moves the texts below.
    m_badge->setFixedHeight(100);
    layout->addWidget(m_badge);
    layout->addSpacing(20);
    m_title = centredLabel(this, QStringLiteral("voiceDialogTitle"), 1.5, QFont::DemiBold, false);
    layout->addWidget(m_title);
    layout->addSpacing(8);
    m_status = centredLabel(this, QStringLiteral("voiceTaskStatus"), 1.0, QFont::Normal, true);
    layout->addWidget(m_status);
    layout->addSpacing(22);
    m_hint = centredLabel(this, QStringLiteral("voiceCaptureHint"), 0.85, QFont::Normal, true);
    layout->addWidget(m_hint);
    layout->addSpacing(4);

    // The cancel button is not in the layout. resizeEvent pins it to the top-right corner over the
    // content.
    m_cancel = new SymbolButton(QStringLiteral("xmark"), QString(), this);
    m_cancel->setObjectName(QStringLiteral("voiceCancel"));
    m_cancel->setBoxSide(44);
    m_cancel->setSymbolSize(14);
    // The cross colour is read from the palette once, here.
    m_cancel->setColor(ThemeColors::forPalette(palette()).secondaryText);
    m_cancel->setFixedSize(44, 44);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_view) {
            m_view->cancel();
        }
    });

    // The rim is painted by paintEvent around the card. follow() switches it on and off.
    m_rim = new VoiceRim(this);

    // The shadow colour is not fixed here: paintEvent sets it on each paint from the current
    // colour scheme.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(26);
    shadow->setOffset(0, 14);
    setGraphicsEffect(shadow);

    // Phase, presentation and state changes all go through follow(), which recomputes every text
    // and visibility.
    connect(view, &VoiceController::phaseChanged, this, &VoiceCapturePanel::follow);
    connect(view, &VoiceController::isPresentedChanged, this, &VoiceCapturePanel::follow);
    connect(view, &VoiceCaptureView::stateChanged, this, &VoiceCapturePanel::follow);
    // Level updates only pass the samples on, because a new waveform changes nothing else on the
    // card.
    connect(view, &VoiceCaptureView::waveformChanged, this, [this] {
        if (m_view) {
            m_motion->setSamples(m_view->waveform());
        }
    });
    // The card shows the view's current state at once, without waiting for its first signal.
    follow();
}

VoiceLook::CaptureSnapshot VoiceCapturePanel::current() const
{
    // Without a view there is nothing to read, so the last presented snapshot is reused.
    if (!m_view) {
        return m_lastVisible;
    }
    return { m_view->phase(), m_view->failed(), m_view->canRetry(), m_view->isSpeaking(), m_view->heardVoice(), m_view->remainingSeconds(), m_view->message() };
}

VoiceLook::CaptureSnapshot VoiceCapturePanel::visibleSnapshot() const
{
    // Once presentation ends, the card keeps showing what it last showed while presented, rather
    // than the view's newer state.
    return m_view && m_view->isPresented() ? current() : m_lastVisible;
}

void VoiceCapturePanel::follow()
{
    const bool presented = m_view && m_view->isPresented();
    if (presented) {
        const VoiceLook::CaptureSnapshot snapshot = current();
        // The stored snapshot changes only while the view is presented. visibleSnapshot() falls
        // back to it afterwards.
        if (snapshot != m_lastVisible) {
            m_lastVisible = snapshot;
        }
    }
    const VoiceLook::CaptureSnapshot s = visibleSnapshot();
    // A failure swaps the moving display for the exclamation badge.
    m_motion->setVisible(!s.failed);
    m_badge->setVisible(s.failed);
    // The badge picture is made on the first failure, at the device pixel ratio of that moment,
    // and reused after that.
    if (s.failed && m_badge->pixmap().isNull()) {
        m_badge->setPixmap(SymbolFont::shared().pixmap(QStringLiteral("exclamationmark"), 34, ThemeColors::forPalette(palette()).orange, devicePixelRatioF()));
    }
    m_motion->setAnalysing(VoiceLook::captureAnalysing(s.phase));
    if (m_view) {
        m_motion->setSamples(m_view->waveform());
    }
    m_title->setText(VoiceLook::captureTitle(s));
    m_title->setAccessibleName(m_title->text());
    m_status->setText(s.message);
    m_status->setAccessibleName(s.message);
    // An empty status is hidden, so the label adds no line height of its own.
    m_status->setVisible(!s.message.isEmpty());
    m_hint->setText(VoiceLook::captureHint(s));
    m_hint->setAccessibleName(m_hint->text());
    const QString cancelName = VoiceLook::captureCancelName(s);
    m_cancel->setAccessibleName(cancelName);
    m_cancel->setToolTip(cancelName);
    // During fade-out the card still shows the last snapshot, but its close button no longer acts.
    m_cancel->setEnabled(presented);
    // The rim runs only while presented and not failed. paintEvent still draws it then, but still.
    m_rim->setActive(presented && !s.failed);
    update();
}

void VoiceCapturePanel::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels the capture only when a view exists. Every other key, and Escape without a
    // view, goes to the base class.
    if (event->key() == Qt::Key_Escape && m_view) {
        m_view->cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VoiceCapturePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button sits 3 points in from the top and right edges. raise() keeps it above the
    // layout's children.
    m_cancel->move(width() - m_cancel->width() - 3, 3);
    m_cancel->raise();
}

void VoiceCapturePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dark mode uses a deeper shadow, alpha 77 rather than 31 out of 255, and a slightly more
    // transparent fill, 0.94 rather than 0.97.
    const bool dark = ThemeColors::schemeOf(palette()) == ColorScheme::Dark;
    if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect())) {
        shadow->setColor(QColor(0, 0, 0, dark ? 77 : 31));
    }
    // Insetting by half a point keeps the antialiased outline and the rim drawn on the same
    // rectangle inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, 24, 24);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(dark ? 0.94F : 0.97F);
    painter.fillPath(path, fill);
    // The voice gradient around the card; still while failed or closing.
    m_rim->paint(painter, card, 24, 1.25);
}
