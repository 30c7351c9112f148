/*
 * Builds the app's ModuleViews, filling each member with a lambda that captures store by reference
 * and creates its widget under the given parent when called. The store is used only when a factory
 * runs, so it has to outlive every call. The calendar pane's factory also supplies its agenda,
 * editor and timeline-body constructors.
 */
#include "app/appviews.h"

#include "calendar/calendarpane.h"
#include "calendar/calendartaskeditor.h"
#include "calendar/dayagenda.h"
#include "calendar/timelineview.h"
#include "data/store/store.h"
#include "shell/sidebar.h"
#include "shell/userdefaults.h"
#include "tasks/taskdetail.h"
#include "tasks/taskpane.h"

namespace AppViews {

ModuleViews make(Store &store)
{
    ModuleViews views;
    views.sidebar = [&store](QWidget *parent) { return new Sidebar(store, parent); };
    views.taskPane = [&store](QWidget *parent) { return new TaskPane(store, UserDefaults::standard(), parent); };
    views.taskDetail = [&store](QWidget *parent) { return new TaskDetail(store, parent); };
    // A fresh CalendarViews is filled on each call and moved into the new pane, along with the
    // store's clock.
    views.calendarPane = [&store](QWidget *parent) {
        CalendarViews calendarViews;
        calendarViews.agenda = &DayAgenda::sheet;
        calendarViews.editor = &CalendarTaskEditor::sheet;
        calendarViews.timelineBody = &TimelineView::create;
        return new CalendarPane(store, store.clock(), std::move(calendarViews), parent);
    };
    return views;
}

} // namespace AppViews
