/*
 * Draws the voice entry button as a capsule whose title, symbol, enabled state and glow are
 * recomputed from the capture view's phase, presentation and retry flag through
 * VoiceLook::entryState. Each view signal runs follow, which pushes that state into the text,
 * accessibility, focus, rim and shadow. paintEvent and activate call state() again rather than
 * reading a stored copy, so a click or an assistive action acts on the current phase. An
 * accessibility factory, keyed on the class name, gives the button a press action and hides it
 * from readers in review.
 */
#include "voice/ui/voiceentrybutton.h"

#include "shell/symbolfont.h"
#include "shell/themecolors.h"
#include "voice/capture/voicecaptureview.h"
#include "voice/ui/voicerim.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int symbolGap = 7;

// The button as assistive technology meets it: pressing runs the same action as a click, and in
// review the button is invisible there too (it only keeps its place on screen).
class EntryButtonAccessible : public QAccessibleWidget
{
public:
    explicit EntryButtonAccessible(VoiceEntryButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // In review the button still occupies its bounds, so readers must be told it is not there.
        if (button()->state().hidden) {
            state.invisible = true;
            state.focusable = false;
            state.focused = false;
        }
        return state;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        const VoiceLook::EntryState entry = button()->state();
        // There are no actions at all while hidden, and the press action is offered only when the
        // state enables it, ahead of the base actions.
        if (entry.hidden) {
            return {};
        }
        QStringList names;
        if (entry.enabled) {
            names.append(pressAction());
        }
        names.append(QAccessibleWidget::actionNames());
        return names;
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            // activate checks the state again, so a press that arrives while the button is
            // disabled does nothing.
            button()->activate();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    [[nodiscard]] VoiceEntryButton *button() const { return static_cast<VoiceEntryButton *>(widget()); }
};

QAccessibleInterface *entryButtonAccessible(const QString &className, QObject *object)
{
    // Qt passes the meta-object's class name, so this factory answers only for this class and
    // leaves every other widget to other factories or the defaults.
    if (className == QLatin1String("VoiceEntryButton") && object && object->isWidgetType()) {
        return new EntryButtonAccessible(static_cast<VoiceEntryButton *>(object));
    }
    return nullptr;
}

} // namespace

VoiceEntryButton::VoiceEntryButton(VoiceCaptureView *view, bool floating, QWidget *parent)
    : QAbstractButton(parent)
    , m_view(view)
    , m_floating(floating)
{
    Q_ASSERT(view);
    // A static initialiser installs the factory once for all buttons.
    static const bool accessibilityInstalled = [] {
        QAccessible::installFactory(entryButtonAccessible);
        return true;
    }();
    Q_UNUSED(accessibilityInstalled);
    setObjectName(QStringLiteral("voiceTaskInput"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    setFont(f);
    m_rim = new VoiceRim(this);
    m_shadow = new QGraphicsDropShadowEffect(this);
    m_shadow->setOffset(0, 3);
    setGraphicsEffect(m_shadow);
    connect(this, &QAbstractButton::clicked, this, &VoiceEntryButton::activate);
    connect(view, &VoiceController::phaseChanged, this, &VoiceEntryButton::follow);
    connect(view, &VoiceController::isPresentedChanged, this, &VoiceEntryButton::follow);
    connect(view, &VoiceCaptureView::stateChanged, this, &VoiceEntryButton::follow);
    // Run once here so the button shows the current state before any signal arrives.
    follow();
}

VoiceLook::EntryState VoiceEntryButton::state() const
{
    if (!m_view) {
        return VoiceLook::entryState(VoiceLook::Phase::Idle, false, false);
    }
    return VoiceLook::entryState(m_view->phase(), m_view->isPresented(), m_view->canRetry());
}

void VoiceEntryButton::follow()
{
    const VoiceLook::EntryState s = state();
    // The previous value is kept only so that a change of visibility can be announced below.
    const bool wasHidden = m_hidden;
    m_hidden = s.hidden;
    setText(s.title);
    setAccessibleName(s.title);
    setAccessibleDescription(s.accessibleHint);
    setToolTip(s.toolTip);
    setEnabled(s.enabled && !s.hidden);
    // In review the button keeps its place (and its bounds) but cannot be seen or reached.
    setFocusPolicy(s.hidden ? Qt::NoFocus : Qt::StrongFocus);
    if (s.hidden && hasFocus()) {
        clearFocus();
    }
    // Any phase but Idle counts as busy here, including review and authorisation, which is wider
    // than the busy flag in entryState.
    const bool busy = m_view && m_view->phase() != VoiceLook::Phase::Idle;
    m_rim->setActive(busy);
    // A purple glow while a capture is under way, a light shadow at rest.
    m_shadow->setBlurRadius(busy ? 9 : 4);
    m_shadow->setColor(busy ? QColor::fromRgbF(0.69F, 0.32F, 0.87F, 0.18F) : QColor::fromRgbF(0, 0, 0, 0.08F));
    // Only the flags that may have changed are set, which tells readers to query the state again.
    if (wasHidden != m_hidden && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.invisible = true;
        changed.focusable = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    // The title, and so the width, changes with the phase, so the layout must ask for a new size
    // hint.
    updateGeometry();
    update();
}

void VoiceEntryButton::activate()
{
    if (!m_view) {
        return;
    }
    const VoiceLook::EntryState s = state();
    // A disabled or hidden button ignores every route in, whether a click or an assistive action.
    if (!s.enabled || s.hidden) {
        return;
    }
    // When retry is shown, the kept transcript is sent again instead of toggling a new capture.
    if (s.showRetry) {
        m_view->retry();
    } else {
        m_view->toggle();
    }
}

QSize VoiceEntryButton::sizeHint() const
{
    const int symbolBox = m_floating ? 18 : 16;
    const int inset = m_floating ? 14 : 12;
    // Worked example for the compact form with a 60-pixel title: 16 + 7 + 60 = 83, raised to the
    // 96 minimum, plus 2 × 12 of inset gives 120 × 30. The floating form gives 104 + 28 = 132 ×
    // 44.
    const int content = symbolBox + symbolGap + fontMetrics().horizontalAdvance(text());
    const int width = std::max(content, m_floating ? 104 : 96) + 2 * inset;
    return { width, m_floating ? 44 : 30 };
}

QSize VoiceEntryButton::minimumSizeHint() const
{
    // Matches sizeHint so that layouts never squeeze the title.
    return sizeHint();
}

bool VoiceEntryButton::hitButton(const QPoint &position) const
{
    QPainterPath capsule;
    const qreal radius = height() / 2.0;
    // Only points inside the capsule count, so presses on the transparent corners miss.
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    return capsule.contains(position);
}

void VoiceEntryButton::paintEvent(QPaintEvent *)
{
    const VoiceLook::EntryState s = state();
    // Returns before painting, so a hidden button leaves an empty place of its own size.
    if (s.hidden) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VoiceLook::Phase phase = m_view ? m_view->phase() : VoiceLook::Phase::Idle;
    const bool dark = ThemeColors::schemeOf(palette()) == ColorScheme::Dark;
    // Drawn one pixel inside the widget so that the rim and the focus ring are not clipped at the
    // edges.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = box.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, dark ? QColor::fromRgbF(0.13F, 0.15F, 0.23F) : QColor::fromRgbF(0.08F, 0.10F, 0.18F));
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

    painter.setOpacity(s.dimmed ? 0.7 : 1.0);
    painter.setPen(Qt::white);
    const int symbolBox = m_floating ? 18 : 16;
    const int symbolSize = m_floating ? 17 : 15;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const qreal contentWidth = symbolBox + symbolGap + textWidth;
    // Symbol and title are centred together as one block: left lies half their combined width
    // before the capsule's centre.
    const qreal left = box.center().x() - contentWidth / 2;
    SymbolFont::shared().paint(painter, QRectF(left, box.top(), symbolBox, box.height()), s.symbol, symbolSize);
    painter.setFont(font());
    painter.drawText(QRectF(left + symbolBox + symbolGap, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
