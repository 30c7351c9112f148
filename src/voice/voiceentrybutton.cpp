/*
 * VoiceEntryButton is a capsule button that opens, stops or retries a voice capture. Its title,
 * symbol, enabled state and visibility all come from VoiceLook::entryState, built from the view's
 * phase, presentation and retry flag. follow() reapplies that state on each view signal. A click
 * goes through activate(), which reads the state again and calls retry or toggle on the view. In
 * the hidden state the button keeps its size but paints nothing and takes no focus. While a
 * capture is under way it draws the voice rim, plus a glow while recording.
 */
#include "voice/voiceentrybutton.h"

#include "shell/symbolfont.h"
#include "shell/themecolors.h"
#include "voice/voicecaptureview.h"
#include "voice/voicerim.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The gap between symbol and title, used both by sizeHint and by paintEvent, so the measured width
// and the painted width agree.
constexpr int symbolGap = 7;

} // namespace

// A floating button is drawn larger: an 18-point symbol box, a 14-point inset and a height of 44,
// against 16, 12 and 30 otherwise.
VoiceEntryButton::VoiceEntryButton(VoiceCaptureView *view, bool floating, QWidget *parent)
    : QAbstractButton(parent)
    , m_view(view)
    , m_floating(floating)
{
    Q_ASSERT(view);
    setObjectName(QStringLiteral("voiceTaskInput"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    // A fixed pixel size keeps the width that sizeHint measures the same whatever the application
    // font is.
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    setFont(f);
    m_rim = new VoiceRim(this);
    // Every click goes through activate(), which checks the state again before acting.
    connect(this, &QAbstractButton::clicked, this, &VoiceEntryButton::activate);
    connect(view, &VoiceController::phaseChanged, this, &VoiceEntryButton::follow);
    connect(view, &VoiceController::isPresentedChanged, this, &VoiceEntryButton::follow);
    connect(view, &VoiceCaptureView::stateChanged, this, &VoiceEntryButton::follow);
    follow();
}

VoiceLook::EntryState VoiceEntryButton::state() const
{
    if (!m_view) {
        // Without a view the button looks idle, not presented, with no retry.
        return VoiceLook::entryState(VoiceLook::Phase::Idle, false, false);
    }
    return VoiceLook::entryState(m_view->phase(), m_view->isPresented(), m_view->canRetry());
}

void VoiceEntryButton::follow()
{
    const VoiceLook::EntryState s = state();
    setText(s.title);
    setAccessibleName(s.title);
    setAccessibleDescription(s.accessibleHint);
    setToolTip(s.toolTip);
    // A hidden button is also disabled, so neither a click nor an accessibility action reaches it.
    setEnabled(s.enabled && !s.hidden);
    // In review the button keeps its place (and its bounds) but cannot be seen or reached.
    setFocusPolicy(s.hidden ? Qt::NoFocus : Qt::StrongFocus);
    if (s.hidden && hasFocus()) {
        clearFocus();
    }
    // The rim runs in every phase except Idle, whatever entryState says.
    m_rim->setActive(m_view && m_view->phase() != VoiceLook::Phase::Idle);
    // The width depends on the title (see sizeHint), so the layout is told to ask again.
    updateGeometry();
    update();
}

void VoiceEntryButton::activate()
{
    if (!m_view) {
        return;
    }
    const VoiceLook::EntryState s = state();
    // A click that arrives while the state says disabled or hidden does nothing.
    if (!s.enabled || s.hidden) {
        return;
    }
    // In a retryable failure the button retries the capture; otherwise it starts or stops one.
    if (s.showRetry) {
        m_view->retry();
    } else {
        m_view->toggle();
    }
}

QSize VoiceEntryButton::sizeHint() const
{
    // Example: a non-floating button with a 40-point title gives 16 + 7 + 40 = 63, raised to the
    // 96 minimum, plus 2 × 12, for a size of 120 × 30. A floating one with a 100-point title gives
    // 18 + 7 + 100 = 125, plus 28, for 153 × 44.
    const int symbolBox = m_floating ? 18 : 16;
    const int inset = m_floating ? 14 : 12;
    const int content = symbolBox + symbolGap + fontMetrics().horizontalAdvance(text());
    const int width = std::max(content, m_floating ? 104 : 96) + 2 * inset;
    return { width, m_floating ? 44 : 30 };
}

QSize VoiceEntryButton::minimumSizeHint() const
{
    // The minimum equals the hint, so a layout never squeezes the title.
    return sizeHint();
}

bool VoiceEntryButton::hitButton(const QPoint &position) const
{
    // Only presses inside the capsule count. The widget's rectangular corners outside the rounded
    // ends do not press it.
    QPainterPath capsule;
    const qreal radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    return capsule.contains(position);
}

void VoiceEntryButton::paintEvent(QPaintEvent *)
{
    const VoiceLook::EntryState s = state();
    // A hidden button paints nothing at all, yet keeps its geometry through sizeHint.
    if (s.hidden) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VoiceLook::Phase phase = m_view ? m_view->phase() : VoiceLook::Phase::Idle;
    const bool dark = ThemeColors::schemeOf(palette()) == ColorScheme::Dark;
    // The 1-point inset keeps the 2-point focus ring and the rim inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = box.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    // The capsule is dark navy in both colour schemes, a little lighter in dark mode.
    painter.fillPath(capsule, dark ? QColor::fromRgbF(0.13F, 0.15F, 0.23F) : QColor::fromRgbF(0.08F, 0.10F, 0.18F));
    // Recording adds a translucent indigo-to-purple wash, running left to right, over the base
    // fill.
    if (phase == VoiceLook::Phase::Recording) {
        QLinearGradient glow(box.topLeft(), box.topRight());
        QColor indigo = QColor::fromRgbF(0.35F, 0.34F, 0.84F, 0.32F);
        QColor purple = QColor::fromRgbF(0.69F, 0.32F, 0.87F, 0.30F);
        glow.setColorAt(0, indigo);
        glow.setColorAt(1, purple);
        painter.fillPath(capsule, glow);
    }
    if (phase != VoiceLook::Phase::Idle) {
        // The voice gradient around the capsule while a capture is under way.
        m_rim->paint(painter, box, radius, phase == VoiceLook::Phase::Recording ? 1.7 : 1.1);
    }
    if (hasFocus()) {
        painter.setPen(QPen(ThemeColors::forPalette(palette()).accent, 2));
        painter.drawRoundedRect(box, radius, radius);
    }

    // Only the symbol and title are dimmed to 70 %; the fill, rim and focus ring stay opaque.
    painter.setOpacity(s.dimmed ? 0.7 : 1.0);
    painter.setPen(Qt::white);
    const int symbolBox = m_floating ? 18 : 16;
    const int symbolSize = m_floating ? 17 : 15;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const qreal contentWidth = symbolBox + symbolGap + textWidth;
    // Symbol and title are centred together as one block. Example: a 30-point-high floating button
    // with a 60-point title has a content width of 18 + 7 + 60 = 85, so it starts 42.5 points left
    // of the capsule's centre.
    const qreal left = box.center().x() - contentWidth / 2;
    SymbolFont::shared().paint(painter, QRectF(left, box.top(), symbolBox, box.height()), s.symbol, symbolSize);
    painter.setFont(font());
    painter.drawText(QRectF(left + symbolBox + symbolGap, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
