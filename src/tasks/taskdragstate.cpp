/*
 * Tracks one manual-reorder drag and the auto-scroll of the list it runs in. The first beginDrag
 * of a gesture fixes the allowed drop rows (the source's peers with the same parent), starts the
 * tick timer and installs the Escape filter; later calls only move the pointer. updateTarget picks
 * the allowed row under the pointer and its side, and setFrames reruns it whenever the list
 * reports new frames, including after each auto-scroll tick. cancelDrag ends the drag and leaves
 * the state cancelled, so further beginDrag calls do nothing until resetDrag clears it.
 * previewCentre and previewFrame are pure geometry helpers that share no state.
 */
#include "taskdragstate.h"

#include "data/core/text.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Between the preview card and the row under the pointer.
constexpr double kPreviewGap = 8;

// Rows touch: the shared edge belongs to the lower one, so at most one row contains a point.
bool containsHalfOpen(const QRectF &rect, const QPointF &point)
{
    // Example: rows spanning y 0–40 and 40–80; a point at y = 40 lies only in the second, and one
    // at x = rect.right() lies in neither.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

} // namespace

TaskDragState::TaskDragState(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(kTickMilliseconds);
    m_timer.setTimerType(Qt::PreciseTimer);
    // The returned step is dropped; a tick acts only through the scroll bar and setTarget.
    connect(&m_timer, &QTimer::timeout, this, [this] { autoScrollStep(); });
}

TaskDragState::~TaskDragState()
{
    // The filter is removed only if it was installed and the application still exists.
    if (m_filterInstalled && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void TaskDragState::setScrollView(QAbstractScrollArea *scrollView)
{
    m_scrollView = scrollView;
}

void TaskDragState::setFrames(const QHash<QString, QRectF> &frames)
{
    m_frames = frames;
    updateTarget();
}

QString TaskDragState::rowAt(const QPointF &point) const
{
    // Iterates in hash order, so when frames overlap the match found is arbitrary; the half-open
    // test keeps merely touching frames from both matching.
    for (auto it = m_frames.constBegin(); it != m_frames.constEnd(); ++it) {
        if (containsHalfOpen(it.value(), point)) {
            return it.key();
        }
    }
    return QString();
}

void TaskDragState::beginDrag(const QString &taskID, const QList<TaskItem> &peers, const QPointF &location)
{
    // A cancelled gesture stays inert until resetDrag clears m_cancelled.
    if (m_cancelled) {
        return;
    }
    // Only the first call of a drag reads taskID and peers; later calls ignore them and only move
    // the pointer.
    if (m_sourceID.isEmpty()) {
        if (taskID.isEmpty()) {
            return;
        }
        // If the source is not among peers, parent stays empty and peers are compared against no
        // parent.
        std::optional<QString> parent;
        const auto source = std::find_if(peers.cbegin(), peers.cend(), [&taskID](const TaskItem &task) { return task.id == taskID; });
        if (source != peers.cend()) {
            parent = source->parentID;
        }
        // The source itself is left out, so it can never be its own drop target.
        m_allowedIDs.clear();
        for (const TaskItem &peer : peers) {
            if (peer.id != taskID && Text::equivalent(peer.parentID, parent)) {
                m_allowedIDs.insert(peer.id);
            }
        }
        // Drops a fraction carried over from an earlier drag.
        m_scrollCarry = 0;
        m_timer.start();
        // m_sourceID must be set first: updateEscapeFilter decides from it whether the filter is
        // wanted.
        setSourceID(taskID);
        updateEscapeFilter();
    }
    if (m_location != location) {
        m_location = location;
        Q_EMIT locationChanged();
    }
    updateTarget();
}

std::optional<QPointF> TaskDragState::viewportPoint() const
{
    if (!m_scrollView) {
        return std::nullopt;
    }
    QWidget *viewport = m_scrollView->viewport();
    return viewport->mapFrom(viewport->window(), m_location);
}

void TaskDragState::updateTarget()
{
    if (m_sourceID.isEmpty() || m_cancelled) {
        setTarget(QString());
        return;
    }
    // A pointer outside the visible part of the list targets nothing, not even a row that
    // is partly visible.
    if (const std::optional<QPointF> point = viewportPoint()) {
        // Without a scroll view viewportPoint is empty and this edge test is skipped.
        if (!containsHalfOpen(QRectF(m_scrollView->viewport()->rect()), *point)) {
            setTarget(QString());
            return;
        }
    }
    for (auto it = m_frames.constBegin(); it != m_frames.constEnd(); ++it) {
        // Frames and m_location are both in window coordinates. Example: a row spanning y 40–80
        // has its centre at 60; a pointer at y = 60 drops after it, one at y = 59 before.
        if (m_allowedIDs.contains(it.key()) && containsHalfOpen(it.value(), m_location)) {
            // Side is set before target, so a listener of targetIDChanged already reads the new
            // side.
            setAfter(m_location.y() >= it.value().center().y());
            setTarget(it.key());
            return;
        }
    }
    setTarget(QString());
}

double TaskDragState::autoScrollStep()
{
    if (m_sourceID.isEmpty()) {
        return 0;
    }
    const std::optional<QPointF> point = viewportPoint();
    if (!point) {
        return 0;
    }
    const QRectF bounds(m_scrollView->viewport()->rect());
    // Leaving the viewport also clears the target, as updateTarget would, and scrolls nothing.
    if (!containsHalfOpen(bounds, *point)) {
        setTarget(QString());
        return 0;
    }
    // Example: kEdgeZone 44, kMaximumStep 14. toTop = 11 gives −(1 − 0.25)·14 = −10.5; toBottom =
    // 22 gives +7.
    const double toTop = point->y() - bounds.top();
    const double toBottom = bounds.height() - toTop;
    double step = 0;
    if (toTop < kEdgeZone) {
        step = -(1 - toTop / kEdgeZone) * kMaximumStep;
    } else if (toBottom < kEdgeZone) {
        step = (1 - toBottom / kEdgeZone) * kMaximumStep;
    } else {
        // In the middle band the carry is dropped, so re-entering an edge zone starts from whole
        // pixels.
        m_scrollCarry = 0;
        return 0;
    }
    QScrollBar *bar = m_scrollView->verticalScrollBar();
    // Example: value 100, carry 0, step −10.5 → wanted 89.5, set to 90, carry −0.5; next tick 90 −
    // 0.5 − 10.5 = 79 exactly, carry 0.
    const double wanted = std::max(std::min(bar->value() + m_scrollCarry + step, double(bar->maximum())), 0.0);
    // `wanted` lies within the scroll bar's int range, so the cast is defined.
    const int whole = static_cast<int>(std::lround(wanted));
    m_scrollCarry = wanted - whole;
    // The frames follow from the scroll (the list reports them again), and with them the target.
    bar->setValue(whole);
    return step;
}

void TaskDragState::cancelDrag()
{
    if (m_sourceID.isEmpty()) {
        return;
    }
    // Set before resetDrag so the updateEscapeFilter call inside it keeps the filter installed for
    // the coming key press.
    m_escapePending = true;
    resetDrag();
    // Set after resetDrag, which clears it.
    m_cancelled = true;
    Q_EMIT cancelled();
    // The key press that follows the override is delivered in the same turn of the loop.
    QTimer::singleShot(0, this, [this] {
        m_escapePending = false;
        updateEscapeFilter();
    });
}

void TaskDragState::resetDrag()
{
    m_timer.stop();
    m_scrollCarry = 0;
    m_allowedIDs.clear();
    // Clearing the cancel here is what lets the next gesture start a drag.
    m_cancelled = false;
    setTarget(QString());
    setAfter(false);
    setSourceID(QString());
    updateEscapeFilter();
}

QPointF TaskDragState::previewCentre(const QPointF &location, const QRectF &pane)
{
    // Example: a pane at left 0 and width 600 clamps the centre to 180–420; pointer x 100 → 220, x
    // 30 → 180, x 400 → 420. In a pane narrower than 360 the upper bound wins.
    const double x = std::min(std::max(location.x() - pane.left() + 120, 180.0), pane.width() - 180);
    return QPointF(x, location.y() - pane.top());
}

QRectF TaskDragState::previewFrame(const QPointF &location, const QSizeF &card, const QRectF &pane, const QRectF &list, const QRectF &row)
{
    const double left = previewCentre(location, pane).x() - card.width() / 2;
    // Over no row the card is placed against the pointer itself, as against an empty rect there.
    const QRectF under = row.isNull() ? QRectF(location, QSizeF(0, 0)) : row;
    double top = under.bottom() + kPreviewGap;
    if (top + card.height() > list.bottom()) {
        top = under.top() - kPreviewGap - card.height();
    }
    // The upper bound is raised to list.top() when the card is taller than the list, keeping
    // std::clamp's bounds ordered. Example: list 100–300, card 80, row 250–290: below gives 298,
    // and 378 > 300, so above gives 162, inside 100–220.
    top = std::clamp(top, list.top(), std::max(list.top(), list.bottom() - card.height()));
    // Only the vertical position still needs the pane offset; previewCentre already made the
    // horizontal one pane-relative.
    return QRectF(QPointF(left, top - pane.top()), card);
}

bool TaskDragState::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application, so this sees key events for every object.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            // Does nothing when no drag runs, as for the key press that follows a cancelling
            // override, which is still swallowed.
            cancelDrag();
            // Once the press is swallowed the filter goes at once, without waiting for the
            // zero-delay timer.
            if (event->type() == QEvent::KeyPress && m_escapePending) {
                m_escapePending = false;
                updateEscapeFilter();
            }
            // Accepting the override keeps the key from the shortcut map.
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TaskDragState::setTarget(const QString &targetID)
{
    // Each setter emits only on a real change, so retargeting on every pointer move is silent
    // while the target stays.
    if (m_targetID != targetID) {
        m_targetID = targetID;
        Q_EMIT targetIDChanged();
    }
}

void TaskDragState::setAfter(bool after)
{
    if (m_after != after) {
        m_after = after;
        Q_EMIT afterChanged();
    }
}

void TaskDragState::setSourceID(const QString &sourceID)
{
    if (m_sourceID != sourceID) {
        m_sourceID = sourceID;
        Q_EMIT sourceIDChanged();
    }
}

void TaskDragState::updateEscapeFilter()
{
    const bool wanted = !m_sourceID.isEmpty() || m_escapePending;
    // The filter is never installed twice; without an application nothing changes and
    // m_filterInstalled keeps its value.
    if (wanted == m_filterInstalled || QCoreApplication::instance() == nullptr) {
        return;
    }
    if (wanted) {
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    m_filterInstalled = wanted;
}
