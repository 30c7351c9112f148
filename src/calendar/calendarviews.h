#pragma once

#include <functional>

class CalendarState;
class QDialog;
class QWidget;
struct TaskItem;

// The parts of the calendar pane that other calendar views provide. Each factory is optional:
// without it the pane shows an empty area (bodies), keeps the default row (undated list) or
// closes the request again at once (sheets).
struct CalendarViews
{
    using Body = std::function<QWidget *(CalendarState &state, QWidget *parent)>;
    using Sheet = std::function<QDialog *(CalendarState &state, QWidget *parent)>;
    using Row = std::function<QWidget *(CalendarState &state, const TaskItem &task, QWidget *parent)>;

    // The week and day body (all-day row and timeline). Built when the pane leaves month mode and
    // kept while it switches between week and day; it follows the state's signals, or the pane's
    // refreshed(), itself.
    Body timelineBody;
    // The agenda of state.agendaDate(). The pane opens it window-modal when a day is set and sets
    // the day back to none when the dialog finishes.
    Sheet agenda;
    // The create sheet over state.draftDate(), draftTimed() and defaultFolderID(). The pane opens
    // it when showCreate turns true and clears showCreate when the dialog finishes.
    Sheet editor;
    // One row of the side column's undated list; none: a row that selects its task on a click.
    Row unscheduledRow;
};
