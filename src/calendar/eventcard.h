#pragma once

#include "data/model/taskoccurrence.h"
#include "shell/themecolors.h"

#include <QAbstractButton>
#include <QFont>
#include <QPointF>

class CalendarState;
class SymbolButton;
class PlannerCalendar;
class QMenu;
class Store;

// The one look of a task in the calendar: a rounded card in its folder's colour with the title,
// the time and the completion state. Clicking selects the task; the context menu offers "查看任务",
// "完成任务"/"重新打开" and "移到垃圾桶". The compact form (month cells, header strip) has one
// title line and optionally the start time below it; the full form (agenda) has the completion
// button, two title lines and the time beside the title.
//
// Hosts that move cards switch the drag on: a press that travels 6 px (straight-line distance)
// under the implicit mouse grab becomes a drag reported through dragMoved/dragFinished, and its
// release is never a click. Escape cancels the drag. Store calls are queued and carry the task id,
// so a card may be rebuilt by what they publish.
class EventCard : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr double kDragThreshold = 6;

    EventCard(CalendarState &state, const TaskOccurrence &occurrence, bool compact, bool showCompactTime, QWidget *parent = nullptr);
    ~EventCard() override;

    [[nodiscard]] const TaskOccurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] bool isCompact() const { return m_compact; }
    [[nodiscard]] bool showsCompactTime() const { return m_showCompactTime; }
    // The completion button of the full form; none in the compact form.
    [[nodiscard]] SymbolButton *completionButton() const { return m_completion; }

    void setDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    // Drawn as an empty place while a drag preview stands for it.
    void setLifted(bool lifted);
    // Drawn at this opacity (an all-day header event while it is dragged).
    void setOpacity(double opacity);
    [[nodiscard]] double opacity() const { return m_opacity; }
    // Where the running or last drag's press was, in window coordinates: with a translation it
    // gives the pointer's window position.
    [[nodiscard]] QPointF dragOrigin() const { return m_pressPoint; }

    // The card's colour: accent without folder, the folder's colour, gray for a vanished folder.
    [[nodiscard]] static QColor color(const Store &store, const TaskItem &task);
    [[nodiscard]] static ThemeColors::Named colorName(const Store &store, const TaskItem &task);
    // The full form's time: "全天", "需完成 HH:mm" or "HH:mm – HH:mm", from the occurrence.
    [[nodiscard]] static QString timeText(const TaskOccurrence &occurrence, const PlannerCalendar &calendar);
    // Height of the compact form for its content.
    [[nodiscard]] static int compactHeight(bool withTime);
    // Where the compact form draws its title and its time line (empty when it does not fit
    // whole) in a card of that height. A card shorter than its content (a 15-minute block on the
    // timeline) tightens its padding first, then the title's size, so the title shows whole.
    struct CompactLayout
    {
        QFont titleFont;
        QRect title;
        QRect time;
    };
    [[nodiscard]] static CompactLayout compactLayout(int width, int height, bool withTime);
    // The compact form's layout at the card's own size.
    [[nodiscard]] CompactLayout compactLayout() const { return compactLayout(width(), height(), showsTimeLine()); }
    // The context menu, acting on the task id when chosen; deleted when it closes.
    [[nodiscard]] static QMenu *buildMenu(CalendarState &state, const TaskItem &task, QWidget *parent);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The pointer's displacement since the press, in window coordinates.
    void dragMoved(const QPointF &translation);
    void dragFinished(const QPointF &translation);
    void dragCancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool showsTimeLine() const;
    void endDrag();

    CalendarState &m_state;
    TaskOccurrence m_occurrence;
    bool m_compact;
    bool m_showCompactTime;
    QString m_time;
    SymbolButton *m_completion = nullptr;
    bool m_dragEnabled = false;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_cancelled = false;
    bool m_lifted = false;
    double m_opacity = 1;
    QPointF m_pressPoint;
    QPointF m_translation;
};
