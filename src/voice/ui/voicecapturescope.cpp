/*
 * Places the voice capture over a content widget: a dimming overlay with an optional hole over the
 * entry button, the capture or review card centred on it, and a result notice. follow maps the
 * view's presentation, phase, failure, proposals and toast onto two fades, one for the overlay and
 * cards and one for the notice. applyFades turns their values into overlay opacity, card frames,
 * visibility and click-through. layout recomputes every geometry from the content size and the
 * entry rectangle. It runs on follow, on entry changes and on resize, move, show or hide of the
 * content or the entry. Store changes, the enable setting, Escape, the application state and
 * content hiding each call cancel on the view under their own conditions.
 */
#include "voice/ui/voicecapturescope.h"

#include "data/store/store.h"
#include "shell/userdefaults.h"
#include "voice/capture/voicecaptureview.h"
#include "voice/ui/voicecapturepanel.h"
#include "voice/ui/voicecardeffect.h"
#include "voice/ui/voicelayerfade.h"
#include "voice/ui/voicelook.h"
#include "voice/ui/voiceresultnotice.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace {

const QString enabledSetting = QStringLiteral("voiceAIEnabled");

bool hasUpdateOrDelete(const QList<VoiceTaskRules::Proposal> &proposals)
{
    // Any proposal that is not a Create counts. The result is one input to whether the review
    // panel is shown.
    return std::any_of(proposals.begin(), proposals.end(), [](const VoiceTaskRules::Proposal &p) { return p.kind != VoiceTaskRules::Kind::Create; });
}

} // namespace

VoiceCaptureOverlay::VoiceCaptureOverlay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("voiceBackgroundMask"));
    setAttribute(Qt::WA_NoSystemBackground);
}

void VoiceCaptureOverlay::setHole(const std::optional<QRectF> &hole)
{
    // An unchanged hole skips rebuilding the mask and repainting.
    if (m_hole == hole) {
        return;
    }
    m_hole = hole;
    updateMask();
    update();
}

void VoiceCaptureOverlay::updateMask()
{
    // A masked-out region takes no input: a click in the hole reaches the entry button below.
    const QPolygon shape = VoiceLook::maskPath(QRectF(rect()), m_hole).toFillPolygon().toPolygon();
    // With a hole, odd-even filling of the mask path leaves the hole out of the region. Without
    // one, the whole rectangle takes input.
    setMask(m_hole ? QRegion(shape, Qt::OddEvenFill) : QRegion(rect()));
}

void VoiceCaptureOverlay::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(opacity, m_opacity)) {
        return;
    }
    m_opacity = opacity;
    update();
}

void VoiceCaptureOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void VoiceCaptureOverlay::mousePressEvent(QMouseEvent *event)
{
    // The dimmed area absorbs clicks; the capture stays open.
    event->accept();
}

void VoiceCaptureOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    // Black at 15 percent alpha, scaled further by the fade opacity. It fills the same path the
    // mask uses, so what is dimmed matches what takes clicks.
    painter.fillPath(VoiceLook::maskPath(QRectF(rect()), m_hole), QColor::fromRgbF(0, 0, 0, 0.15F));
}

VoiceCaptureScope::VoiceCaptureScope(VoiceCaptureView *view, QWidget *content, UserDefaults *defaults)
    : QObject(content)
    , m_view(view)
    , m_content(content)
    , m_defaults(defaults)
{
    // All three are required. The scope's parent is content, so it is destroyed with it.
    Q_ASSERT(view && content && defaults);
    m_overlay = new VoiceCaptureOverlay(content);
    // The overlay starts hidden, and applyFades shows it once the layer fade is present. The
    // capture card is a child of the overlay, so it hides with it.
    m_overlay->hide();
    m_capture = new VoiceCapturePanel(view, m_overlay);
    m_notice = new VoiceResultNotice(
        QString(),
        [this] {
            if (m_view) {
                m_view->clearToast();
            }
        },
        nullptr, content);
    m_notice->hide();
    m_layerFade = new VoiceLayerFade(this);
    m_noticeFade = new VoiceLayerFade(this);
    connect(m_layerFade, &VoiceLayerFade::changed, this, &VoiceCaptureScope::applyFades);
    connect(m_noticeFade, &VoiceLayerFade::changed, this, &VoiceCaptureScope::applyFades);
    // Escape fires only while focus is inside content, and follow enables it only while presented.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), content, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, [this] {
        if (m_view && m_view->isPresented()) {
            m_view->cancel();
        }
    });
    // Watching content lets layout track its size and lets a hide during a capture cancel it.
    content->installEventFilter(this);
    connect(view, &VoiceController::phaseChanged, this, &VoiceCaptureScope::follow);
    connect(view, &VoiceController::isPresentedChanged, this, &VoiceCaptureScope::follow);
    connect(view, &VoiceCaptureView::stateChanged, this, &VoiceCaptureScope::follow);
    connect(defaults, &UserDefaults::valueChanged, this, &VoiceCaptureScope::settingChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &VoiceCaptureScope::applicationStateChanged);
    follow();
}

VoiceCaptureScope::~VoiceCaptureScope() = default;

void VoiceCaptureScope::setEntryButton(QWidget *button)
{
    if (m_entry) {
        m_entry->removeEventFilter(this);
    }
    m_entry = button;
    if (button) {
        button->installEventFilter(this);
    }
    // The hole and the notice position depend on the entry, so the geometry is redone at once.
    layout();
}

void VoiceCaptureScope::watchStore(Store *store)
{
    const auto leave = [this] {
        // Only a presented capture is left; a notice alone stays.
        if (m_view && m_view->isPresented()) {
            m_view->cancel();
        }
    };
    connect(store, &Store::moduleChanged, this, leave);
    connect(store, &Store::viewChanged, this, leave);
}

void VoiceCaptureScope::setReviewPanel(QWidget *panel)
{
    m_review = panel;
    if (panel) {
        // Reparenting onto the overlay puts the review panel on the dimmed layer, hidden and shown
        // with it.
        panel->setParent(m_overlay);
    }
    follow();
}

std::optional<QRectF> VoiceCaptureScope::entryRect() const
{
    // No rectangle when the entry is unset, hidden within content, or not inside content. maskHole
    // and noticeRect then receive nullopt.
    if (!m_entry || !m_content || !m_entry->isVisibleTo(m_content) || !m_content->isAncestorOf(m_entry)) {
        return std::nullopt;
    }
    return QRectF(QRect(m_entry->mapTo(m_content, QPoint(0, 0)), m_entry->size()));
}

void VoiceCaptureScope::settingChanged(const QString &key)
{
    // Only the enabled setting turning false matters; other keys, and switching the feature on,
    // are ignored.
    if (key != enabledSetting || !m_view || m_defaults->boolValue(enabledSetting)) {
        return;
    }
    // Switching the feature off leaves no capture and no notice behind.
    m_view->cancel();
    m_view->clearToast();
    follow();
}

void VoiceCaptureScope::applicationStateChanged(Qt::ApplicationState state)
{
    if (!m_view) {
        return;
    }
    const VoiceController::Phase phase = m_view->phase();
    // The permission prompt makes the app inactive while authorizing: that must not cancel.
    const bool leave = state == Qt::ApplicationInactive
        ? phase != VoiceController::Phase::Idle && phase != VoiceController::Phase::Authorizing
        : (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) && phase != VoiceController::Phase::Idle;
    // Example: going inactive while recording cancels, but while authorizing it does not. Hidden
    // or suspended cancels in any phase but Idle, and becoming active never cancels.
    if (leave) {
        m_view->cancel();
    }
    if (state != Qt::ApplicationActive) {
        // Nothing moves while the app is in the background.
        m_layerFade->finish();
        m_noticeFade->finish();
    }
}

bool VoiceCaptureScope::canAnimate() const
{
    return m_content && m_content->isVisible() && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void VoiceCaptureScope::applyFades()
{
    const auto frame = [](QWidget *card, qreal opacity, qreal scale) {
        // Only cards whose graphics effect is a VoiceCardEffect get a frame. The notice is given
        // scale 1, so it fades without scaling.
        if (auto *effect = card ? qobject_cast<VoiceCardEffect *>(card->graphicsEffect()) : nullptr) {
            effect->setFrame(opacity, scale);
        }
    };
    m_overlay->setOpacity(m_layerFade->opacity());
    frame(m_capture, m_layerFade->opacity(), m_layerFade->scale());
    frame(m_review, m_layerFade->opacity(), m_layerFade->scale());
    // What is leaving keeps its content but no longer takes clicks.
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, !m_layerFade->target());
    // Visibility is toggled only when it differs, so repeated calls on each fade change do not
    // show or hide again.
    if (m_overlay->isHidden() == m_layerFade->isPresent()) {
        m_overlay->setVisible(m_layerFade->isPresent());
    }
    frame(m_notice, m_noticeFade->opacity(), 1);
    m_notice->setAttribute(Qt::WA_TransparentForMouseEvents, !m_noticeFade->target());
    if (m_notice->isHidden() == m_noticeFade->isPresent()) {
        m_notice->setVisible(m_noticeFade->isPresent());
    }
}

void VoiceCaptureScope::follow()
{
    if (!m_view || !m_content) {
        return;
    }
    const bool presented = m_view->isPresented();
    // The review panel replaces the capture card only when one is set and showsReviewPanel agrees
    // for this phase, presentation, failure and whether any proposal updates or deletes.
    const bool review = m_review && VoiceLook::showsReviewPanel(m_view->phase(), presented, m_view->failed(), hasUpdateOrDelete(m_view->proposals()));
    const bool animate = canAnimate();
    m_layerFade->setTarget(presented, VoiceLook::panelMotion(VoiceCaptureMotion::reduceMotion()), animate);
    applyFades();
    m_capture->setVisible(!review);
    if (m_review) {
        m_review->setVisible(review);
    }
    m_escape->setEnabled(presented);
    if (presented) {
        m_overlay->raise();
        // Focus moves to the review panel or the capture card only when it is not already inside
        // the overlay, so repeated follows keep a control the user has focused.
        if (!m_overlay->isAncestorOf(m_content->focusWidget())) {
            (review ? m_review.data() : static_cast<QWidget *>(m_capture))->setFocus(Qt::OtherFocusReason);
        }
    }

    const std::optional<QString> toast = m_view->toast();
    // A notice needs the feature enabled and a toast. Undo is offered only when the view can undo;
    // otherwise an empty function is passed.
    const bool showNotice = m_defaults->boolValue(enabledSetting) && toast.has_value();
    if (showNotice) {
        m_notice->setMessage(*toast);
        m_notice->setUndo(m_view->canUndo() ? std::function<void()>([this] {
            if (m_view) {
                m_view->undo();
            }
        })
                                            : std::function<void()>());
    }
    m_noticeFade->setTarget(showNotice, VoiceLook::noticeMotion(), animate);
    applyFades();
    if (m_noticeFade->isPresent()) {
        // Raised so the notice sits above the overlay, which was raised earlier in this call.
        m_notice->raise();
    }
    layout();
}

void VoiceCaptureScope::layout()
{
    if (!m_content || !m_view) {
        return;
    }
    const QSizeF window = m_content->size();
    m_overlay->setGeometry(m_content->rect());
    // The hole depends on the phase as well as on the entry's rectangle.
    m_overlay->setHole(VoiceLook::maskHole(m_view->phase(), entryRect()));
    const qreal captureWidth = VoiceLook::capturePanelWidth(window.width());
    // The height follows the computed width when the card supports height for width, otherwise its
    // size hint. The card is then centred in content.
    const int captureHeight = m_capture->hasHeightForWidth() ? m_capture->heightForWidth(int(captureWidth)) : m_capture->sizeHint().height();
    m_capture->setGeometry(QRectF(window.width() / 2 - captureWidth / 2, window.height() / 2 - captureHeight / 2.0, captureWidth, captureHeight).toRect());
    if (m_review) {
        const QSizeF size = VoiceLook::reviewPanelSize(window);
        m_review->setGeometry(QRectF(QPointF(window.width() / 2 - size.width() / 2, window.height() / 2 - size.height() / 2), size).toRect());
    }
    const qreal width = VoiceLook::noticeWidth(window.width());
    // The notice's height comes the same way, and noticeRect places it from the window size and
    // the entry.
    const int height = m_notice->hasHeightForWidth() ? m_notice->heightForWidth(int(width)) : m_notice->sizeHint().height();
    m_notice->setGeometry(VoiceLook::noticeRect(window, entryRect(), height).toRect());
}

bool VoiceCaptureScope::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        // Only a non-spontaneous hide of content, in any phase but Idle, cancels. Spontaneous
        // hides from the window system are left to applicationStateChanged.
        if (watched == m_content && event->type() == QEvent::Hide && !event->spontaneous() && m_view && m_view->phase() != VoiceController::Phase::Idle) {
            // The content went away (the window closed) during a capture.
            m_view->cancel();
        }
        if (watched == m_content && event->type() == QEvent::Hide) {
            // A hidden window runs no animation.
            m_layerFade->finish();
            m_noticeFade->finish();
        }
        // Geometry is redone for events on content or the entry, and the event always passes on.
        if (watched == m_content || watched == m_entry) {
            layout();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
