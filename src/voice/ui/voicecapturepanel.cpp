/*
 * Draws the capture card: a motion area with five level bars while recording or three fading dots
 * while analysing, a failure badge in its place, and centred labels fed from the capture view.
 * VoiceCapturePanel::follow reads a snapshot of the view on each phase, presentation or state
 * signal and keeps the last presented one. From that snapshot it sets visibility, texts,
 * accessible names, the close button and the rim. VoiceCaptureMotion moves bar heights between
 * samples with one animation and repaints the dots from a precise timer, which runs only while
 * analysing and allowed to move. The reduce-motion flag is one value shared by every
 * VoiceCaptureMotion.
 */
#include "voice/ui/voicecapturepanel.h"

#include "shell/symbolbutton.h"
#include "shell/symbolfont.h"
#include "shell/themecolors.h"
#include "voice/capture/voicecaptureview.h"
#include "voice/ui/voicecardeffect.h"
#include "voice/ui/voicedecoration.h"
#include "voice/ui/voicerim.h"

#include <QDateTime>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Process-wide, not per widget. setReduceMotion changes it for every VoiceCaptureMotion at once;
// each widget reads it at its next schedule, sample or paint.
bool reduceMotionSetting = false;

} // namespace

VoiceCaptureMotion::VoiceCaptureMotion(QWidget *parent)
    : QWidget(parent)
    , m_shown(5, VoiceLook::barHeight({}, 0))
    , m_from(m_shown)
    , m_to(m_shown)
    , m_bars(new QVariantAnimation(this))
{
    // All five bars start at the height for no samples, and m_from and m_to copy it so the first
    // setSamples has a defined start.
    setObjectName(QStringLiteral("voiceWaveform"));
    setMinimumHeight(100);
    m_bars->setStartValue(0.0);
    m_bars->setEndValue(1.0);
    m_bars->setEasingCurve(QEasingCurve::Linear);
    // Each animation step blends every bar linearly from m_from to m_to by the progress 0 to 1. At
    // 0.5, a bar going from 20 to 40 is drawn at 30.
    connect(m_bars, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal p = value.toReal();
        for (int i = 0; i < m_shown.size(); ++i) {
            m_shown[i] = m_from.at(i) + (m_to.at(i) - m_from.at(i)) * p;
        }
        update();
    });
    // A change in application state can start or stop the dots' timer.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &VoiceCaptureMotion::schedule);
}

bool VoiceCaptureMotion::isMovingBars() const
{
    return m_bars->state() == QAbstractAnimation::Running;
}

bool VoiceCaptureMotion::canMove() const
{
    // Motion needs a visible widget, reduce motion off and the application active. Otherwise the
    // bars jump to their target and the dots' timer stays off.
    return isVisible() && !reduceMotionSetting && QGuiApplication::applicationState() == Qt::ApplicationActive;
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
    if (m_analysing == analysing) {
        return;
    }
    m_analysing = analysing;
    setObjectName(analysing ? QStringLiteral("voiceAnalysisAnimation") : QStringLiteral("voiceWaveform"));
    // paintEvent chooses dots or bars by m_analysing, so the timer is rescheduled and the widget
    // repainted.
    schedule();
    update();
}

void VoiceCaptureMotion::setSamples(const QList<double> &samples)
{
    // Identical samples change nothing, so repeated levels never restart the animation.
    if (m_samples == samples) {
        return;
    }
    m_samples = samples;
    QList<qreal> target;
    for (int i = 0; i < 5; ++i) {
        target.append(VoiceLook::barHeight(samples, i));
    }
    // A target equal to m_to needs no new motion while the bars are already moving there or
    // already sit there. If the bars are stopped short of it, the code falls through and moves
    // again from the shown heights.
    if (target == m_to && (isMovingBars() || m_shown == m_to)) {
        return;
    }
    m_to = target;
    // Stopping first means a new target set mid-move starts from the heights drawn now, not from
    // the old start.
    m_bars->stop();
    const int duration = VoiceLook::barMotionDuration(reduceMotionSetting);
    // While analysing the bars are not drawn. When motion is not allowed, or the duration is zero
    // or less, the heights jump straight to the target.
    if (m_analysing || !canMove() || duration <= 0) {
        m_shown = m_to;
    } else {
        m_from = m_shown;
        m_bars->setDuration(duration);
        m_bars->start();
    }
    // While analysing, the dots' timer drives repaints, so a bar change needs none.
    if (!m_analysing) {
        update();
    }
}

void VoiceCaptureMotion::schedule()
{
    // A hidden window, an inactive app or a still picture burns no CPU.
    if (m_analysing && canMove()) {
        // The check keeps a running timer from restarting its interval on every call.
        if (!m_timer.isActive()) {
            m_timer.start(VoiceLook::dotsInterval, Qt::PreciseTimer, this);
        }
    } else {
        m_timer.stop();
    }
}

void VoiceCaptureMotion::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    schedule();
}

void VoiceCaptureMotion::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hiding stops both motions and settles the bars at their target, so the next show draws final
    // levels rather than a frame from mid-move.
    m_timer.stop();
    m_bars->stop();
    m_shown = m_to;
}

void VoiceCaptureMotion::timerEvent(QTimerEvent *event)
{
    // Only the dots' timer is handled here. paintEvent derives the dot poses from the clock, so
    // each tick just repaints.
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
        // Poses come from wall-clock seconds, so the dots keep their pace however the timer ticks.
        const double t = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        constexpr qreal dot = 8;
        // Centres the row: three dots of 8 and two gaps of 9 span 42, so the first dot starts 21
        // left of centre.
        const qreal left = centre.x() - (3 * dot + 2 * gap) / 2;
        for (int i = 0; i < 3; ++i) {
            const VoiceLook::DotPose pose = VoiceLook::dotPose(i, t, reduceMotionSetting);
            QColor colour = VoiceLook::paletteColor(i + 1);
            colour.setAlphaF(float(pose.opacity));
            painter.setBrush(colour);
            painter.drawEllipse(QRectF(left + i * (dot + gap), centre.y() - dot / 2 - pose.lift, dot, dot));
        }
        return;
    }
    constexpr qreal bar = 11;
    // Five bars of 11 and four gaps of 9 span 91, so the first bar starts 45.5 left of centre.
    // Each bar is centred vertically at its shown height, with corner radius half its width.
    const qreal left = centre.x() - (5 * bar + 4 * gap) / 2;
    for (int i = 0; i < 5; ++i) {
        const qreal height = m_shown.at(i);
        painter.setBrush(VoiceLook::barColor(i));
        painter.drawRoundedRect(QRectF(left + i * (bar + gap), centre.y() - height / 2, bar, height), bar / 2, bar / 2);
    }
}

VoiceAICore::VoiceAICore(const QString &symbol, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
{
    setObjectName(QStringLiteral("voiceAICore"));
    setFixedSize(64, 64);
    setAttribute(Qt::WA_TranslucentBackground);
    m_rim = new VoiceRim(this);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor::fromRgbF(0.69F, 0.32F, 0.87F, 0.10F));
    setGraphicsEffect(shadow);
}

void VoiceAICore::setActive(bool active)
{
    m_rim->setActive(active);
}

void VoiceAICore::setFailed(bool failed)
{
    if (m_failed != failed) {
        m_failed = failed;
        update();
    }
}

void VoiceAICore::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Insets by half a point so the antialiased edge of the disc stays inside the 64 by 64 widget.
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const ThemeColors colours = ThemeColors::forPalette(palette());
    const auto faded = [](QColor colour, float alpha) {
        colour.setAlphaF(alpha);
        return colour;
    };
    QLinearGradient fill(disc.topLeft(), disc.bottomRight());
    fill.setColorAt(0, faded(colours.accent, 0.08F));
    fill.setColorAt(0.5, faded(colours.purple, 0.12F));
    fill.setColorAt(1, faded(colours.pink, 0.08F));
    painter.setBrush(fill);
    painter.drawEllipse(disc);

    // The symbol as a glyph outline, so the gradient runs across its strokes.
    if (const std::optional<char16_t> glyph = SymbolFont::codepoint(m_symbol); glyph && SymbolFont::shared().isAvailable()) {
        // With no codepoint for the symbol, or no symbol font, only the disc and the rim are
        // drawn.
        QFont font = SymbolFont::shared().font(25);
        font.setWeight(QFont::Medium);
        QPainterPath shape;
        shape.addText(0, 0, font, QString(QChar(*glyph)));
        // Text paths are placed from a baseline origin, so the glyph's bounding-box centre is
        // moved onto the disc centre.
        shape.translate(disc.center() - shape.boundingRect().center());
        const QRectF box = shape.boundingRect();
        QLinearGradient ink(box.topLeft(), box.bottomRight());
        ink.setColorAt(0, m_failed ? colours.orange : colours.accent);
        ink.setColorAt(1, m_failed ? colours.pink : colours.purple);
        painter.fillPath(shape, ink);
    }
    // The rim is painted last, over the disc, with a radius of half the disc's height so it
    // follows the circle.
    m_rim->paint(painter, disc, disc.height() / 2, 1.2);
}

QLabel *VoiceCapturePanel::centredLabel(const QString &objectName, qreal scale, QFont::Weight weight, bool secondary)
{
    QLabel *centred = label(this, scale, weight, secondary);
    centred->setObjectName(objectName);
    centred->setAlignment(Qt::AlignHCenter);
    return centred;
}

VoiceCapturePanel::VoiceCapturePanel(VoiceCaptureView *view, QWidget *parent)
    : VoiceCard(view, QStringLiteral("voiceCapturePanel"), QStringLiteral("AI语音输入"), parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(0);
    // The visual repeats what the title says (listening, speaking, analysing, failed).
    m_motion = new VoiceCaptureMotion(this);
    VoiceDecoration::mark(m_motion);
    layout->addWidget(m_motion);
    // The failure badge, centred in the visual's area.
    m_badge = new QWidget(this);
    VoiceDecoration::mark(m_badge);
    // The badge matches the motion area's 100-point height, so swapping one for the other keeps
    // the card's height.
    m_badge->setFixedHeight(100);
    auto *badgeLayout = new QVBoxLayout(m_badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    m_core = new VoiceAICore(QStringLiteral("exclamationmark"), m_badge);
    // The badge core always has the failed look; follow shows the badge only when the snapshot has
    // failed.
    m_core->setFailed(true);
    VoiceDecoration::mark(m_core);
    badgeLayout->addWidget(m_core, 0, Qt::AlignCenter);
    layout->addWidget(m_badge);
    layout->addSpacing(20);
    m_title = centredLabel(QStringLiteral("voiceDialogTitle"), 1.5, QFont::DemiBold, false);
    layout->addWidget(m_title);
    layout->addSpacing(8);
    m_status = centredLabel(QStringLiteral("voiceTaskStatus"), 1.0, QFont::Normal, true);
    layout->addWidget(m_status);
    layout->addSpacing(22);
    m_hint = centredLabel(QStringLiteral("voiceCaptureHint"), 0.85, QFont::Normal, true);
    layout->addWidget(m_hint);
    layout->addSpacing(4);

    m_cancel = new SymbolButton(QStringLiteral("xmark"), QString(), this);
    m_cancel->setObjectName(QStringLiteral("voiceCancel"));
    m_cancel->setBoxSide(44);
    m_cancel->setSymbolSize(14);
    m_cancel->setColor(&ThemeColors::secondaryText);
    m_cancel->setFixedSize(44, 44);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_view) {
            m_view->cancel();
        }
    });

    m_rim = new VoiceRim(this);

    auto *shadow = new VoiceCardEffect(this);
    shadow->setBlurRadius(26);
    shadow->setOffset(0, 14);
    setGraphicsEffect(shadow);

    // Each of these signals reruns follow, which reads the whole state again rather than only the
    // changed part.
    connect(view, &VoiceController::phaseChanged, this, &VoiceCapturePanel::follow);
    connect(view, &VoiceController::isPresentedChanged, this, &VoiceCapturePanel::follow);
    connect(view, &VoiceCaptureView::stateChanged, this, &VoiceCapturePanel::follow);
    // Waveform updates go straight to the motion and skip the rest of follow.
    connect(view, &VoiceCaptureView::waveformChanged, this, [this] {
        if (m_view) {
            m_motion->setSamples(m_view->waveform());
        }
    });
    // Runs once so the card matches the view before any signal arrives.
    follow();
}

VoiceLook::CaptureSnapshot VoiceCapturePanel::current() const
{
    // Without a view, the last presented snapshot stands in for the current one.
    if (!m_view) {
        return m_lastVisible;
    }
    return { m_view->phase(), m_view->failed(), m_view->canRetry(), m_view->isSpeaking(), m_view->heardVoice(), m_view->remainingSeconds(), m_view->message() };
}

VoiceLook::CaptureSnapshot VoiceCapturePanel::visibleSnapshot() const
{
    // Once the view stops presenting, the card keeps showing its last presented state, so the
    // texts stay unchanged while it closes.
    return m_view && m_view->isPresented() ? current() : m_lastVisible;
}

void VoiceCapturePanel::follow()
{
    const bool presented = m_view && m_view->isPresented();
    // Only snapshots taken while presented are remembered.
    if (presented) {
        const VoiceLook::CaptureSnapshot snapshot = current();
        if (snapshot != m_lastVisible) {
            m_lastVisible = snapshot;
        }
    }
    const VoiceLook::CaptureSnapshot s = visibleSnapshot();
    // The motion and the failure badge take turns in the same place.
    m_motion->setVisible(!s.failed);
    m_badge->setVisible(s.failed);
    m_motion->setAnalysing(VoiceLook::captureAnalysing(s.phase));
    if (m_view) {
        m_motion->setSamples(m_view->waveform());
    }
    m_title->setText(VoiceLook::captureTitle(s));
    m_title->setAccessibleName(m_title->text());
    m_status->setText(s.message);
    m_status->setAccessibleName(s.message);
    // An empty message hides the status label instead of showing a blank line.
    m_status->setVisible(!s.message.isEmpty());
    m_hint->setText(VoiceLook::captureHint(s));
    m_hint->setAccessibleName(m_hint->text());
    const QString cancelName = VoiceLook::captureCancelName(s);
    m_cancel->setAccessibleName(cancelName);
    m_cancel->setToolTip(cancelName);
    // After close the kept texts remain, but the close button is disabled.
    m_cancel->setEnabled(presented);
    m_rim->setActive(presented && !s.failed);
    update();
}

void VoiceCapturePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The close button is outside the layout. Each resize pins it 3 points from the top-right
    // corner and raises it above the laid-out children.
    m_cancel->move(width() - m_cancel->width() - 3, 3);
    m_cancel->raise();
}

void VoiceCapturePanel::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeColors::schemeOf(palette()) == ColorScheme::Dark;
    if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect())) {
        // When the effect is a drop shadow, its alpha follows the colour scheme: 77 of 255 on
        // dark, 31 on light. Setting it on each paint picks up a scheme change at the next
        // repaint.
        shadow->setColor(QColor(0, 0, 0, dark ? 77 : 31));
    }
    QPainter painter(this);
    const QRectF card = paintFace(painter);
    // The voice gradient around the card; still while failed or closing.
    m_rim->paint(painter, card, kRadius, 1.25);
}
