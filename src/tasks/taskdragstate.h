#pragma once

#include "data/model/taskitem.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>

class QAbstractScrollArea;

// The manual-reorder drag of the task list: which task is dragged, which row the drop would
// go to and on which side, where the pointer is, and the auto-scroll of the list near its top
// and bottom edges. Points and row frames are in the coordinates of the list's top-level
// window. While a drag runs a 1/30 s timer scrolls the list, and an application event filter
// takes Escape (its shortcut override as well as the key press) so that no other Escape
// shortcut fires; both exist only during the drag.
class TaskDragState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString sourceID READ sourceID NOTIFY sourceIDChanged)
    Q_PROPERTY(QString targetID READ targetID NOTIFY targetIDChanged)
    Q_PROPERTY(bool after READ after NOTIFY afterChanged)
    Q_PROPERTY(QPointF location READ location NOTIFY locationChanged)

public:
    // Distance from an edge of the visible list below which it scrolls by itself.
    static constexpr double kEdgeZone = 44;
    // The step at the very edge; it shrinks linearly to 0 at kEdgeZone.
    static constexpr double kMaximumStep = 14;
    // 1/30 s, as whole milliseconds (what QTimer takes).
    static constexpr int kTickMilliseconds = 33;

    explicit TaskDragState(QObject *parent = nullptr);
    ~TaskDragState() override;

    // The dragged task; empty while no drag runs.
    [[nodiscard]] QString sourceID() const { return m_sourceID; }
    [[nodiscard]] bool isDragging() const { return !m_sourceID.isEmpty(); }
    // The row the drop would go to; empty for none.
    [[nodiscard]] QString targetID() const { return m_targetID; }
    // The drop goes after the target (true) or before it.
    [[nodiscard]] bool after() const { return m_after; }
    [[nodiscard]] QPointF location() const { return m_location; }
    [[nodiscard]] const QSet<QString> &allowedIDs() const { return m_allowedIDs; }
    // The drag was cancelled with Escape; the rest of the gesture does nothing.
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    [[nodiscard]] bool isAutoScrollRunning() const { return m_timer.isActive(); }
    [[nodiscard]] bool isEscapeFilterInstalled() const { return m_filterInstalled; }

    // The list whose viewport bounds targeting and which auto-scroll moves. Without one the
    // edge test is skipped and nothing scrolls.
    void setScrollView(QAbstractScrollArea *scrollView);
    [[nodiscard]] QAbstractScrollArea *scrollView() const { return m_scrollView; }

    // The frames of the listed top-level rows by task id; retargets.
    void setFrames(const QHash<QString, QRectF> &frames);
    [[nodiscard]] const QHash<QString, QRectF> &frames() const { return m_frames; }
    // The id of the row whose frame contains the point; empty for none.
    [[nodiscard]] QString rowAt(const QPointF &point) const;

    // Starts a drag of the task, whose section's top-level tasks are `peers`, or continues the
    // running one; either way moves the pointer to `location` and retargets. Does nothing
    // while the gesture's drag is cancelled.
    void beginDrag(const QString &taskID, const QList<TaskItem> &peers, const QPointF &location);
    // Recomputes the target and its side from the pointer and the frames.
    void updateTarget();
    // One auto-scroll tick. Returns the step taken toward the bottom (negative: toward the
    // top), before it is limited to the list's range; 0 when the pointer is not in an edge zone.
    double autoScrollStep();
    // Escape: ends the running drag and leaves the rest of the gesture inert.
    void cancelDrag();
    // Ends any drag and returns to idle.
    void resetDrag();

    // Where the preview card's centre goes inside a pane whose frame is `pane`, both in window
    // coordinates: to the right of the pointer, kept at least 10 px inside the pane.
    [[nodiscard]] static QPointF previewCentre(const QPointF &location, const QRectF &pane);
    // The preview card's frame in the pane's coordinates, given the pointer, the card's size,
    // the pane's and the list's frames and the frame of the row under the pointer (null over
    // none), all in window coordinates: across as previewCentre says; below that row, or above
    // it when the list has no room below, so the card never hides the row the pointer is on;
    // and inside the list, also while it scrolls by itself at its edges.
    [[nodiscard]] static QRectF previewFrame(const QPointF &location, const QSizeF &card, const QRectF &pane, const QRectF &list, const QRectF &row);

Q_SIGNALS:
    void sourceIDChanged();
    void targetIDChanged();
    void afterChanged();
    void locationChanged();
    // A drag was cancelled with Escape.
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The pointer in the scroll view's viewport; none without a usable scroll view.
    [[nodiscard]] std::optional<QPointF> viewportPoint() const;
    void setTarget(const QString &targetID);
    void setAfter(bool after);
    void setSourceID(const QString &sourceID);
    void updateEscapeFilter();

    QString m_sourceID;
    QString m_targetID;
    bool m_after = false;
    QPointF m_location;
    QHash<QString, QRectF> m_frames;
    QSet<QString> m_allowedIDs;
    bool m_cancelled = false;
    QPointer<QAbstractScrollArea> m_scrollView;
    QTimer m_timer;
    // Scroll bars move in whole pixels; the rest of each step is carried to the next tick.
    double m_scrollCarry = 0;
    bool m_filterInstalled = false;
    // The Escape that cancelled a drag arrives as a shortcut override and then as a key
    // press; the filter stays until the press has been swallowed too.
    bool m_escapePending = false;
};
