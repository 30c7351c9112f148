/*
 * A Qt Test suite for the calendar's task editor and day agenda, driven through real shown widgets
 * over a sample store whose clock is fixed at kNow. Env opens a workspace into a StoreFixture,
 * builds a CalendarPane with the agenda and editor sheet factories, shows it and refreshes it. The
 * tests then open the editor from each entry point, type, and press Return or fire accessibility
 * actions. They check the draft each entry point opens on and the folder taken from the filter.
 * They check the tasks that land in the store, refusals that keep the editor open, that markup
 * stays plain text, and the accessible names. Further tests cover the agenda following store edits
 * and a theme switch while it is open. A screenshot test writes pictures only when its environment
 * variable is set.
 */
#include "accessibility.h"
#include "calendar/calendarpane.h"
#include "calendar/calendarstate.h"
#include "calendar/calendartaskeditor.h"
#include "calendar/dayagenda.h"
#include "calendar/eventcard.h"
#include "calendar/monthdaycell.h"
#include "calendar/monthview.h"

#include "builders.h"
#include "dates.h"
#include "lookcomparison.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "windowframe.h"

#include "data/store/store.h"
#include "shell/rootview.h"
#include "shell/symbolbutton.h"
#include "shell/symbollabel.h"
#include "shell/themeprovider.h"
#include "tasks/datevaluebutton.h"
#include "tasks/scheduledaterow.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTest>

using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;
using Dates::iso;

namespace {

// The fixture's clock stands still at this instant, so "today" and every default draft in the
// tests are fixed.
const Instant kNow = iso(QStringLiteral("2026-12-16T10:30:00+08:00"));
// Midnight of kNow's day. Drafts that are not timed begin here, and the agenda tests open on this
// day.
const Instant kToday = iso(QStringLiteral("2026-12-16T00:00:00+08:00"));
// December 2026 begins on a Tuesday: the grid starts on Monday 30 November.
constexpr int kTodayCell = 16;

// Sets the start to the given ISO instant and the folder, or no folder. The other fields stay as
// makeTask made them.
TaskItem allDayTask(const QString &id, const QString &title, const QString &day, std::optional<QString> folderID = std::nullopt)
{
    TaskItem task = makeTask(id, title);
    task.start = iso(day);
    task.folderID = std::move(folderID);
    return task;
}

// The calendar pane with the sheets the app gives it.
struct Env
{
    // The fixture is declared first among the members, so it exists before this body uses it and
    // is destroyed after the pane, which holds the store and the fixture's clock.
    explicit Env(const Workspace &workspace)
        : fixture(kNow)
    {
        store = &SampleWorkspace::open(fixture, workspace);
        // The calendar module is chosen before the pane is built on the store.
        store->setModule(QStringLiteral("calendar"));
        CalendarViews views;
        // The pane receives the same sheet factories the app gives it, so agenda and editor open
        // as real sheets.
        views.agenda = &DayAgenda::sheet;
        views.editor = &CalendarTaskEditor::sheet;
        pane = std::make_unique<CalendarPane>(*store, fixture.clock, std::move(views));
        pane->resize(1200, 780);
        pane->show();
        Q_ASSERT(QTest::qWaitForWindowExposed(pane.get()));
        // Tests index the month cells right after construction and rely on this refresh having
        // run.
        pane->refreshNow();
    }

    // Index 0 is the grid's first Monday. kTodayCell is today, kTodayCell + 4 is four days later,
    // and 4 is the fifth cell, at the start of the month.
    [[nodiscard]] MonthDayCell *cell(int index) const { return pane->monthView()->cells().at(index); }
    // Null when no sheet is open or the open sheet is not an editor.
    [[nodiscard]] CalendarTaskEditor *editor() const { return qobject_cast<CalendarTaskEditor *>(pane->createSheet()); }
    [[nodiscard]] DayAgenda *agenda() const { return qobject_cast<DayAgenda *>(pane->agendaSheet()); }
    [[nodiscard]] qsizetype taskCount() const { return store->data().tasks.size(); }
    // Returns a pointer into store->data().tasks for the first exact title match, or null when no
    // title matches.
    [[nodiscard]] const TaskItem *taskTitled(const QString &title) const
    {
        for (const TaskItem &task : store->data().tasks) {
            if (task.title == title) {
                return &task;
            }
        }
        return nullptr;
    }

    StoreFixture fixture;
    Store *store = nullptr;
    std::unique_ptr<CalendarPane> pane;
};

// Opens the editor the plain way: the header's "新建任务" on today.
CalendarTaskEditor *openOnToday(Env &env)
{
    // Goes through the real header button, so the editor opens on today with no timed slot.
    env.pane->newTaskButton()->click();
    return env.editor();
}

CalendarTaskEditor *openOnSlot(Env &env, Instant slot)
{
    // Calls the state directly, bypassing the timeline widget, and opens a timed draft at `slot`.
    env.pane->state().createTimed(slot);
    return env.editor();
}

QStringList titles(const DayAgenda *agenda)
{
    QStringList result;
    for (const EventCard *card : agenda->cards()) {
        // Card titles in the order the agenda shows them.
        result.append(card->occurrence().task.title);
    }
    return result;
}

} // namespace

class CalendarAgendaTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editorOpensOnItsDraft_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Instant>("expected");
        QTest::addColumn<bool>("timed");

        const Instant dec20 = iso(QStringLiteral("2026-12-20T00:00:00+08:00"));
        const Instant dec4 = iso(QStringLiteral("2026-12-04T00:00:00+08:00"));
        // Only the timeline slot opens timed. Every other entry point opens on a day, and each
        // row's expected instant is also the draft's start.
        QTest::newRow("header button 新建任务") << "button" << kToday << false;
        QTest::newRow("new-task command") << "command" << kToday << false;
        QTest::newRow("double click on a month cell") << "doubleClick" << dec20 << false;
        QTest::newRow("a month cell's add button") << "cellAdd" << dec20 << false;
        QTest::newRow("timeline slot 14:30") << "slot" << iso(QStringLiteral("2026-12-18T14:30:00+08:00")) << true;
        QTest::newRow("a day from the week view's all-day cell") << "allDayCell" << dec20 << false;
        QTest::newRow("the agenda's create button") << "agenda" << dec4 << false;
    }

    void editorOpensOnItsDraft()
    {
        QFETCH(QString, path);
        QFETCH(Instant, expected);
        QFETCH(bool, timed);
        Env env(makeWorkspace({}, {}));
        CalendarState &state = env.pane->state();

        CalendarTaskEditor *editor = nullptr;
        if (path == u"button") {
            Accessibility::doAction(env.pane->newTaskButton(), QAccessibleActionInterface::pressAction());
            // The press action may open the sheet after the action returns, so the test waits for
            // it.
            QTRY_VERIFY(env.editor());
            editor = env.editor();
        } else if (path == u"command") {
            // Raising the store's create counter by one acts as the new-task command.
            env.store->setCreateSignal(env.store->createSignal() + 1);
            editor = env.editor();
        } else if (path == u"doubleClick") {
            // A double click inside the cell four days after today should open a draft on that
            // day.
            QTest::mouseDClick(env.cell(kTodayCell + 4), Qt::LeftButton, {}, QPoint(40, 60));
            editor = env.editor();
        } else if (path == u"cellAdd") {
            Accessibility::doAction(env.cell(kTodayCell + 4)->addButton(), QAccessibleActionInterface::pressAction());
            QTRY_VERIFY(env.editor());
            editor = env.editor();
        } else if (path == u"slot") {
            editor = openOnSlot(env, expected);
        } else if (path == u"allDayCell") {
            // Opens the all-day draft the week view's all-day cell asks for, without the week
            // view.
            state.openCreate(expected, false);
            editor = env.editor();
        } else if (path == u"agenda") {
            // Opens the agenda on the grid's fifth cell. Its create button must open an editor
            // parented to the agenda, not to the pane.
            state.setAgendaDate(env.cell(4)->date());
            DayAgenda *agenda = env.agenda();
            QVERIFY(agenda);
            Accessibility::doAction(agenda->createButton(), QAccessibleActionInterface::pressAction());
            QTRY_VERIFY(agenda->editor());
            editor = agenda->editor();
            QVERIFY(editor);
            QCOMPARE(editor->parentWidget(), agenda);
        }
        QVERIFY(editor);
        QTRY_VERIFY(editor->isVisible());

        QCOMPARE(editor->initialDate(), expected);
        QCOMPARE(editor->isTimed(), timed);
        QCOMPARE(editor->date(), expected);
        // Even untimed drafts carry an end one hour after the start. It shows only when the range
        // box is ticked.
        QCOMPARE(editor->end(), expected.addingSeconds(3600));
        QCOMPARE(editor->allDayBox()->isChecked(), !timed);
        QCOMPARE(editor->hasEndBox()->isChecked(), timed);
        // The first date row is titled as a start for timed drafts and as a completion date
        // otherwise.
        QCOMPARE(editor->dateRow()->title(), timed ? QStringLiteral("开始时间") : QStringLiteral("完成时间"));
        QCOMPARE(editor->dateRow()->selection(), expected);
        QCOMPARE(editor->dateRow()->isAllDay(), !timed);
        QCOMPARE(editor->endRow()->isVisibleTo(editor), timed);
        if (timed) {
            QCOMPARE(editor->endRow()->title(), QStringLiteral("结束时间"));
            QCOMPARE(editor->endRow()->selection(), expected.addingSeconds(3600));
        }
        QCOMPARE(editor->titleField()->text(), QString());
        // Focus reaches the title field only after the sheet is shown, hence the retrying compare.
        QTRY_COMPARE(editor->focusWidget(), editor->titleField());
        // An empty title leaves the add button disabled.
        QVERIFY(!editor->addButton()->isEnabled());
    }

    void defaultFolderComesFromTheFilter_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("folderID");

        // One ticked folder gives that folder as the default. No filter, two folders, or only the
        // unfiled entry give no folder.
        QTest::newRow("everything shown: no folder") << QStringList() << "无文件夹" << QString();
        QTest::newRow("one folder ticked: that folder") << QStringList { QStringLiteral("F") } << "工作"
                                                        << "F";
        QTest::newRow("two folders ticked: no folder") << QStringList { QStringLiteral("F"), QStringLiteral("G") } << "无文件夹" << QString();
        QTest::newRow("only the unfiled entry: no folder") << QStringList { CalendarState::unfiledEntry } << "无文件夹" << QString();
    }

    void defaultFolderComesFromTheFilter()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QString, footer);
        QFETCH(QString, folderID);
        Env env(makeWorkspace({ makeFolder(QStringLiteral("F"), QStringLiteral("工作")), makeFolder(QStringLiteral("G"), QStringLiteral("家")) }, {}));
        CalendarState &state = env.pane->state();
        if (!ticked.isEmpty()) {
            // From "everything", the first toggle keeps every entry but that one: flip them all.
            const QStringList all { QStringLiteral("F"), QStringLiteral("G"), CalendarState::unfiledEntry };
            // Each entry whose ticked state differs from the row's list is toggled once. Example:
            // for {F}, G and the unfiled entry are flipped and F is left ticked.
            for (const QString &entry : all) {
                if (state.isEntryTicked(entry) != ticked.contains(entry)) {
                    state.toggleFolder(entry);
                }
            }
        }

        CalendarTaskEditor *editor = openOnToday(env);
        QVERIFY(editor);
        // The footer shows the default folder's name, or the no-folder text, both as text and as
        // its accessible name.
        QCOMPARE(editor->folderLabel()->text(), footer);
        QCOMPARE(Accessibility::interfaceOf(editor->folderLabel())->text(QAccessible::Name), footer);
        editor->titleField()->insert(QStringLiteral("写周报"));
        QTest::keyClick(editor->titleField(), Qt::Key_Return);
        const TaskItem *task = env.taskTitled(QStringLiteral("写周报"));
        QVERIFY(task);
        // value_or(QString()) compares "no folder" with the empty expected ID.
        QCOMPARE(task->folderID.value_or(QString()), folderID);
    }

    void oneReturnCreatesOneTask()
    {
        Env env(makeWorkspace({}, {}));
        const qsizetype before = env.taskCount();
        QPointer<CalendarTaskEditor> editor = openOnToday(env);
        QVERIFY(editor);
        // Return must go to the add button. Cancel is neither default nor auto-default, so Return
        // can never dismiss the draft.
        QVERIFY(editor->addButton()->isDefault());
        QVERIFY(!editor->cancelButton()->autoDefault());
        QVERIFY(!editor->cancelButton()->isDefault());

        editor->titleField()->insert(QStringLiteral("买牛奶"));
        QVERIFY(editor->addButton()->isEnabled());
        QTest::keyClick(editor->titleField(), Qt::Key_Return);
        // One Return adds exactly one task, not two.
        QCOMPARE(env.taskCount(), before + 1);
        const TaskItem *task = env.taskTitled(QStringLiteral("买牛奶"));
        QVERIFY(task);
        // An untimed draft on today stores only a start: no end, all-day, no notes. The draft's
        // hidden one-hour end is dropped.
        QCOMPARE(task->start, std::optional(kToday));
        QVERIFY(!task->end);
        QVERIFY(task->allDay);
        QVERIFY(task->notes.isEmpty());
        // The editor deletes itself after adding. The QPointer turns null once that deferred
        // deletion runs.
        QTRY_VERIFY(!editor);
        QVERIFY(!env.pane->state().showCreate());
    }

    void timedRangeIsCreatedAsShown()
    {
        Env env(makeWorkspace({}, {}));
        // Timed at 14:30, so the stored end must be 15:30.
        const Instant slot = iso(QStringLiteral("2026-12-18T14:30:00+08:00"));
        QPointer<CalendarTaskEditor> editor = openOnSlot(env, slot);
        QVERIFY(editor);
        editor->titleField()->setText(QStringLiteral("  开会  "));
        Accessibility::doAction(editor->addButton(), QAccessibleActionInterface::pressAction());
        // The store keeps the title without its outer spaces.
        QTRY_VERIFY(env.taskTitled(QStringLiteral("开会")));
        const TaskItem *task = env.taskTitled(QStringLiteral("开会"));
        QVERIFY(task);
        QCOMPARE(task->start, std::optional(slot));
        QCOMPARE(task->end, std::optional(slot.addingSeconds(3600)));
        QVERIFY(!task->allDay);
        QTRY_VERIFY(!editor);
    }

    void blankTitleAddsNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << QString();
        // Spaces, tabs, line breaks and the ideographic space all count as blank.
        QTest::newRow("spaces") << QStringLiteral("   ");
        QTest::newRow("tabs and line breaks") << QStringLiteral("\t\n ");
        QTest::newRow("ideographic space") << QStringLiteral("\u3000\u3000");
    }

    void blankTitleAddsNothing()
    {
        QFETCH(QString, title);
        Env env(makeWorkspace({}, {}));
        const qsizetype before = env.taskCount();
        CalendarTaskEditor *editor = openOnToday(env);
        QVERIFY(editor);
        editor->titleField()->setText(title);
        // Neither Return nor a direct addTask() call may add a blank task, and the same editor
        // stays open.
        QVERIFY(!editor->addButton()->isEnabled());
        QTest::keyClick(editor->titleField(), Qt::Key_Return);
        editor->addTask();
        QCOMPARE(env.taskCount(), before);
        QVERIFY(editor->isVisible());
        QCOMPARE(env.editor(), editor);
    }

    void escapeAndCancelAddNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("取消 through its press action") << false;
    }

    void escapeAndCancelAddNothing()
    {
        QFETCH(bool, escape);
        Env env(makeWorkspace({}, {}));
        const qsizetype before = env.taskCount();
        QPointer<CalendarTaskEditor> editor = openOnToday(env);
        QVERIFY(editor);
        editor->titleField()->insert(QStringLiteral("不要了"));
        if (escape) {
            // Escape inside the title field and the cancel button's press action must both close
            // without adding anything.
            QTest::keyClick(editor->titleField(), Qt::Key_Escape);
        } else {
            Accessibility::doAction(editor->cancelButton(), QAccessibleActionInterface::pressAction());
        }
        // Waits for the deferred deletion of the editor.
        QTRY_VERIFY(!editor);
        QCOMPARE(env.taskCount(), before);
        QVERIFY(!env.pane->state().showCreate());
    }

    void endFollowsAMovedStart_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // The draft runs from 14:30 to 15:30. A new start of 16:00 is past the end, so the end
        // moves to 17:00. 15:30 equals the end, so it moves to 16:30. 15:00 is before it, so 15:30
        // stays.
        QTest::newRow("start past the end pushes it an hour on") << "2026-12-18T16:00:00+08:00"
                                                                 << "2026-12-18T17:00:00+08:00";
        QTest::newRow("start onto the end pushes it too") << "2026-12-18T15:30:00+08:00"
                                                          << "2026-12-18T16:30:00+08:00";
        QTest::newRow("start before the end leaves it") << "2026-12-18T15:00:00+08:00"
                                                        << "2026-12-18T15:30:00+08:00";
    }

    void endFollowsAMovedStart()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        Env env(makeWorkspace({}, {}));
        CalendarTaskEditor *editor = openOnSlot(env, iso(QStringLiteral("2026-12-18T14:30:00+08:00")));
        QVERIFY(editor);
        // As the date panel reports a confirmed choice.
        Q_EMIT editor->dateRow()->selectionChosen(iso(start));
        QCOMPARE(editor->date(), iso(start));
        QCOMPARE(editor->end(), iso(end));
        QCOMPARE(editor->endRow()->selection(), iso(end));
        // The end picker's minimum follows the new start.
        QCOMPARE(editor->endRow()->button()->minimum(), std::optional(iso(start)));
    }

    void storeRefusalKeepsTheEditorOpen_data()
    {
        QTest::addColumn<bool>("deleteFolder");
        QTest::addColumn<QString>("message");
        // Both refusals come from the store itself, not from the editor's own checks.
        QTest::newRow("end equal to start") << false << "结束时间必须晚于开始时间";
        QTest::newRow("folder deleted meanwhile") << true << "文件夹不存在，请重新选择。";
    }

    void storeRefusalKeepsTheEditorOpen()
    {
        QFETCH(bool, deleteFolder);
        QFETCH(QString, message);
        Env env(makeWorkspace({ makeFolder(QStringLiteral("F"), QStringLiteral("工作")) }, {}));
        CalendarState &state = env.pane->state();
        // Unticking only the unfiled entry leaves folder F as the one shown, so F becomes the
        // default folder, as the next line checks.
        state.toggleFolder(CalendarState::unfiledEntry);
        QCOMPARE(state.defaultFolderID(), std::optional(QStringLiteral("F")));
        const Instant slot = iso(QStringLiteral("2026-12-18T14:30:00+08:00"));
        QPointer<CalendarTaskEditor> editor = openOnSlot(env, slot);
        QVERIFY(editor);
        QCOMPARE(editor->folderLabel()->text(), QStringLiteral("工作"));
        if (deleteFolder) {
            // Deleting the folder under an open editor sets its footer back to no folder, yet the
            // later add still fails in the store.
            env.store->deleteFolder(QStringLiteral("F"));
            QCOMPARE(editor->folderLabel()->text(), QStringLiteral("无文件夹"));
        } else {
            // An end equal to the start makes a zero-length range, which the store refuses.
            Q_EMIT editor->endRow()->selectionChosen(slot);
        }
        const qsizetype before = env.taskCount();
        editor->titleField()->insert(QStringLiteral("评审"));
        QTest::keyClick(editor->titleField(), Qt::Key_Return);

        // After the refusal, the store holds the error, no task was added, and the editor keeps
        // the title, the range and the timed state.
        QCOMPARE(env.store->error(), message);
        QCOMPARE(env.taskCount(), before);
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->titleField()->text(), QStringLiteral("评审"));
        QVERIFY(editor->hasEndBox()->isChecked());
        QVERIFY(!editor->allDayBox()->isChecked());
        QCOMPARE(editor->date(), slot);
        QVERIFY(state.showCreate());
    }

    void refusalIsShownOverTheOpenEditor()
    {
        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        RootView::Services services;
        // Built through RootView with a pane factory, so the app's error alert appears over the
        // open sheet.
        services.views.calendarPane = [&store, &fixture](QWidget *parent) {
            CalendarViews views;
            views.agenda = &DayAgenda::sheet;
            views.editor = &CalendarTaskEditor::sheet;
            return new CalendarPane(store, fixture.clock, std::move(views), parent);
        };
        RootView root(store, std::move(services));
        root.resize(1200, 780);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // The calendar module is chosen after the root is shown; root.content() is then expected
        // to be the calendar pane.
        store.setModule(QStringLiteral("calendar"));
        QPointer<CalendarPane> pane = qobject_cast<CalendarPane *>(root.content());
        QVERIFY(pane);
        const Instant slot = iso(QStringLiteral("2026-12-18T14:30:00+08:00"));
        pane->state().createTimed(slot);
        QPointer<CalendarTaskEditor> editor = qobject_cast<CalendarTaskEditor *>(pane->createSheet());
        QVERIFY(editor);
        QTRY_VERIFY(editor->isVisible());
        Q_EMIT editor->endRow()->selectionChosen(slot);
        editor->titleField()->insert(QStringLiteral("评审"));
        QTest::keyClick(editor->titleField(), Qt::Key_Return);

        QTRY_VERIFY(root.errorAlert());
        QMessageBox *alert = root.errorAlert();
        QCOMPARE(alert->informativeText(), QStringLiteral("结束时间必须晚于开始时间"));
        // Above the editor, which stays open under it with the title as typed.
        QCOMPARE(alert->parentWidget(), editor.data());
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->titleField()->text(), QStringLiteral("评审"));
        // Dismissing the alert leaves the editor open; reject() then closes it, so nothing remains
        // for teardown.
        alert->buttons().first()->click();
        QTRY_VERIFY(!root.errorAlert());
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        editor->reject();
    }

    void workspaceTextStaysPlain()
    {
        // Markup goes into a folder name, a stored title and a typed title. Every one must come
        // back as the literal text.
        const QString markup = QStringLiteral("<img src=x><b>粗</b>");
        Env env(makeWorkspace({ makeFolder(QStringLiteral("F"), markup) },
                              { allDayTask(QStringLiteral("A"), markup, QStringLiteral("2026-12-16T00:00:00+08:00")) }));
        CalendarState &state = env.pane->state();
        // With the unfiled entry unticked, the default folder is the one whose name is the markup.
        state.toggleFolder(CalendarState::unfiledEntry);
        CalendarTaskEditor *editor = openOnToday(env);
        QVERIFY(editor);
        QCOMPARE(editor->folderLabel()->text(), markup);
        editor->titleField()->insert(markup);
        QTest::keyClick(editor->titleField(), Qt::Key_Return);
        QVERIFY(env.taskTitled(markup));

        // Shows all folders again, so the agenda lists both the unfiled task A and the new task in
        // F: two cards with the markup title.
        state.showAllFolders();
        state.setAgendaDate(kToday);
        DayAgenda *agenda = env.agenda();
        QVERIFY(agenda);
        QCOMPARE(agenda->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(titles(agenda), (QStringList { markup, markup }));
        QCOMPARE(Accessibility::interfaceOf(agenda->cards().first())->text(QAccessible::Name), markup);
    }

    void editorControlsSpeakChinese()
    {
        Env env(makeWorkspace({}, {}));
        CalendarTaskEditor *editor = openOnToday(env);
        QVERIFY(editor);
        struct Expected
        {
            QWidget *widget;
            QAccessible::Role role;
            QString name;
        };
        const QList<Expected> controls {
            { editor->titleField(), QAccessible::EditableText, QStringLiteral("任务标题") },
            { editor->allDayBox(), QAccessible::CheckBox, QStringLiteral("仅日期") },
            { editor->hasEndBox(), QAccessible::CheckBox, QStringLiteral("设置起止时间") },
            { editor->cancelButton(), QAccessible::Button, QStringLiteral("取消") },
            { editor->addButton(), QAccessible::Button, QStringLiteral("添加任务") },
        };
        for (const Expected &control : controls) {
            QCOMPARE(Accessibility::interfaceOf(control.widget)->role(), control.role);
            QCOMPARE(Accessibility::interfaceOf(control.widget)->text(QAccessible::Name), control.name);
        }
        QCOMPARE(Accessibility::interfaceOf(editor)->text(QAccessible::Name), QStringLiteral("新建任务"));

        // Ticking the range box through its action shows the end row and renames the start.
        Accessibility::doAction(editor->hasEndBox(), QAccessibleActionInterface::toggleAction());
        // Ticking the range box shows the end row and renames the start. Unticking "date only"
        // then makes both rows timed.
        QVERIFY(editor->hasEnd());
        QVERIFY(editor->endRow()->isVisibleTo(editor));
        QCOMPARE(editor->dateRow()->title(), QStringLiteral("开始时间"));
        Accessibility::doAction(editor->allDayBox(), QAccessibleActionInterface::toggleAction());
        QVERIFY(!editor->isAllDay());
        QVERIFY(!editor->dateRow()->isAllDay());
        QVERIFY(!editor->endRow()->isAllDay());

        editor->titleField()->setText(QStringLiteral("跑步"));
        Accessibility::doAction(editor->addButton(), QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(env.taskTitled(QStringLiteral("跑步")));
        const TaskItem *task = env.taskTitled(QStringLiteral("跑步"));
        QVERIFY(task);
        // A timed range from the day's start, an hour long.
        QCOMPARE(task->start, std::optional(kToday));
        QCOMPARE(task->end, std::optional(kToday.addingSeconds(3600)));
        QVERIFY(!task->allDay);
    }

    void agendaListsTheDay()
    {
        // C is on the next day, so the agenda lists only A and B, in that order, filed or not.
        Env env(makeWorkspace({ makeFolder(QStringLiteral("F"), QStringLiteral("工作")) },
                              { allDayTask(QStringLiteral("A"), QStringLiteral("早会"), QStringLiteral("2026-12-16T00:00:00+08:00")),
                                allDayTask(QStringLiteral("B"), QStringLiteral("复盘"), QStringLiteral("2026-12-16T00:00:00+08:00"), QStringLiteral("F")),
                                allDayTask(QStringLiteral("C"), QStringLiteral("明天的事"), QStringLiteral("2026-12-17T00:00:00+08:00")) }));
        env.pane->state().setAgendaDate(kToday);
        DayAgenda *agenda = env.agenda();
        QVERIFY(agenda);
        QTRY_VERIFY(agenda->isVisible());
        QCOMPARE(agenda->size(), QSize(DayAgenda::kWidth, DayAgenda::kHeight));
        // An empty string means the agenda passes WindowFrame's dialog frame check.
        QCOMPARE(WindowFrame::dialogFrameProblem(agenda), QString());
        // The title is today's month and day followed by its weekday, and the same text is the
        // accessible name.
        QCOMPARE(agenda->titleLabel()->text(), QStringLiteral("12月16日 星期三"));
        QCOMPARE(Accessibility::interfaceOf(agenda)->text(QAccessible::Name), QStringLiteral("12月16日 星期三"));
        QCOMPARE(titles(agenda), (QStringList { QStringLiteral("早会"), QStringLiteral("复盘") }));
        for (const EventCard *card : agenda->cards()) {
            QVERIFY(!card->isCompact());
            QVERIFY(card->completionButton());
            QVERIFY(card->height() >= DayAgenda::kCardMinimumHeight);
        }
        QCOMPARE(Accessibility::interfaceOf(agenda->doneButton())->role(), QAccessible::Button);
        QCOMPARE(Accessibility::interfaceOf(agenda->doneButton())->text(QAccessible::Name), QStringLiteral("完成"));
        QCOMPARE(Accessibility::interfaceOf(agenda->createButton())->text(QAccessible::Name), QStringLiteral("在这一天新建任务"));
        // Neither button is auto-default, so Return does not press them.
        QVERIFY(!agenda->doneButton()->autoDefault());
        QVERIFY(!agenda->createButton()->autoDefault());

        // The QPointer shows when the agenda has been deleted. Closing it also clears the state's
        // agenda date.
        QPointer<DayAgenda> guard = agenda;
        Accessibility::doAction(agenda->doneButton(), QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!guard);
        QVERIFY(!env.pane->state().agendaDate());
    }

    void agendaFollowsTheStore_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("after");
        // Edit, completion, trash and reschedule all act on A, through the store or through A's
        // card. Afterwards the list must show the edited title, or B alone.
        QTest::newRow("title edited") << "edit" << QStringList { QStringLiteral("早会（改）"), QStringLiteral("复盘") };
        QTest::newRow("completed") << "complete" << QStringList { QStringLiteral("复盘") };
        QTest::newRow("moved to the trash") << "trash" << QStringList { QStringLiteral("复盘") };
        QTest::newRow("moved to another day") << "reschedule" << QStringList { QStringLiteral("复盘") };
        QTest::newRow("completed through the card's own button") << "cardButton" << QStringList { QStringLiteral("复盘") };
        QTest::newRow("trashed through the card's context menu") << "cardMenu" << QStringList { QStringLiteral("复盘") };
    }

    void agendaFollowsTheStore()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, after);
        Env env(makeWorkspace({},
                              { allDayTask(QStringLiteral("A"), QStringLiteral("早会"), QStringLiteral("2026-12-16T00:00:00+08:00")),
                                allDayTask(QStringLiteral("B"), QStringLiteral("复盘"), QStringLiteral("2026-12-16T00:00:00+08:00")) }));
        env.pane->state().setAgendaDate(kToday);
        QPointer<DayAgenda> agenda = env.agenda();
        QVERIFY(agenda);
        QCOMPARE(titles(agenda), (QStringList { QStringLiteral("早会"), QStringLiteral("复盘") }));

        const QString id = QStringLiteral("A");
        if (change == u"edit") {
            // Renames A through the store's update call.
            env.store->updateTask(true, id, [](TaskItem &task) { task.title = QStringLiteral("早会（改）"); });
        } else if (change == u"complete") {
            env.store->toggleCompletion(id);
        } else if (change == u"trash") {
            env.store->moveToTrash(id);
        } else if (change == u"reschedule") {
            env.store->rescheduleTask(id, iso(QStringLiteral("2026-12-17T00:00:00+08:00")), false);
        } else if (change == u"cardMenu") {
            EventCard *card = agenda->cards().first();
            // The context menu is opened by a direct event. The trash action is then found by
            // object name and triggered, and the menu is closed.
            QContextMenuEvent event(QContextMenuEvent::Mouse, card->rect().center(), card->mapToGlobal(card->rect().center()));
            QApplication::sendEvent(card, &event);
            auto *menu = agenda->findChild<QMenu *>(QStringLiteral("eventCardMenu"));
            QVERIFY(menu);
            auto *trash = menu->findChild<QAction *>(QStringLiteral("moveToTrashAction"));
            QVERIFY(trash);
            trash->trigger();
            menu->close();
        } else if (change == u"cardButton") {
            Accessibility::doAction(agenda->cards().first()->completionButton(), QAccessibleActionInterface::pressAction());
        }
        // The list may update after the change returns, hence the retrying compare.
        QTRY_COMPARE(titles(agenda), after);
        // Still open: only "完成", a card click or its own dismissal close it.
        QVERIFY(agenda);
        // These changes must leave the agenda open and its date unchanged.
        QVERIFY(agenda->isVisible());
        QCOMPARE(env.pane->state().agendaDate(), std::optional(kToday));
    }

    void cardClickSelectsAndCloses()
    {
        Env env(makeWorkspace({}, { allDayTask(QStringLiteral("A"), QStringLiteral("早会"), QStringLiteral("2026-12-16T00:00:00+08:00")) }));
        env.pane->state().setAgendaDate(kToday);
        QPointer<DayAgenda> agenda = env.agenda();
        QVERIFY(agenda);
        QTRY_VERIFY(agenda->isVisible());
        // Pressing a card selects its task and closes the agenda; both happen after the action
        // returns.
        Accessibility::doAction(agenda->cards().first(), QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!agenda);
        QTRY_COMPARE(env.store->selection(), QStringLiteral("A"));
        QVERIFY(!env.pane->state().agendaDate());
    }

    void emptyDayShowsHeaderAndCreate()
    {
        Env env(makeWorkspace({}, {}));
        // The grid's fifth cell has no tasks. The agenda still shows its header and the create
        // button.
        env.pane->state().setAgendaDate(env.cell(4)->date());
        DayAgenda *agenda = env.agenda();
        QVERIFY(agenda);
        QCOMPARE(agenda->titleLabel()->text(), QStringLiteral("12月4日 星期五"));
        QVERIFY(agenda->cards().isEmpty());
        QVERIFY(agenda->createButton()->isVisibleTo(agenda));
    }

    void agendaCreatesInItsFolderAndShowsTheNewTask()
    {
        Env env(makeWorkspace({ makeFolder(QStringLiteral("F"), QStringLiteral("工作")) }, {}));
        CalendarState &state = env.pane->state();
        // With F the only folder shown, the agenda creates into F.
        state.toggleFolder(CalendarState::unfiledEntry);
        state.setAgendaDate(kToday);
        QPointer<DayAgenda> agenda = env.agenda();
        QVERIFY(agenda);
        QCOMPARE(agenda->folderID(), std::optional(QStringLiteral("F")));

        agenda->openCreate();
        QPointer<CalendarTaskEditor> editor = agenda->editor();
        QVERIFY(editor);
        QCOMPARE(editor->folderLabel()->text(), QStringLiteral("工作"));
        editor->titleField()->insert(QStringLiteral("新的事"));
        QTest::keyClick(editor->titleField(), Qt::Key_Return);
        QTRY_VERIFY(!editor);
        const TaskItem *task = env.taskTitled(QStringLiteral("新的事"));
        QVERIFY(task);
        QCOMPARE(task->folderID, std::optional(QStringLiteral("F")));
        QCOMPARE(task->start, std::optional(kToday));
        // Closing the editor returns to the agenda, which lists the new task.
        QVERIFY(agenda);
        QVERIFY(agenda->isVisible());
        // The workspace started empty, so the new task is the agenda's only card.
        QTRY_COMPARE(titles(agenda), QStringList { QStringLiteral("新的事") });
    }

    void agendaFollowsAThemeSwitchWhileOpen_data()
    {
        QTest::addColumn<bool>("toDark");
        QTest::newRow("浅色 → 深色") << true;
        QTest::newRow("深色 → 浅色") << false;
    }

    // The cards' completion buttons kept the folder colours of the look the agenda opened in.
    void agendaFollowsAThemeSwitchWhileOpen()
    {
        QFETCH(bool, toDark);
        const QPalette start = QApplication::palette();
        // The guard puts the starting palette back even when a check fails and returns early.
        const auto restore = qScopeGuard([&start] { LookComparison::switchTo(start); });
        const Workspace workspace
            = makeWorkspace({ makeFolder(QStringLiteral("F"), QStringLiteral("工作"), QStringLiteral("green")) },
                            { allDayTask(QStringLiteral("A"), QStringLiteral("早会"), QStringLiteral("2026-12-16T00:00:00+08:00")),
                              allDayTask(QStringLiteral("B"), QStringLiteral("复盘"), QStringLiteral("2026-12-16T00:00:00+08:00"), QStringLiteral("F")) });
        // Each call builds a separate Env and opens its agenda on today.
        const auto open = [&workspace] {
            auto env = std::make_unique<Env>(workspace);
            env->pane->state().setAgendaDate(kToday);
            return env;
        };
        // Opens in the opposite look first, switches while open, then compares against an agenda
        // opened fresh in the new look.
        LookComparison::switchTo(toDark ? ThemeProvider::lightPalette() : ThemeProvider::darkPalette());
        const std::unique_ptr<Env> switched = open();
        QVERIFY(switched->agenda());
        QTRY_VERIFY(switched->agenda()->isVisible());

        // WHEN the look changes with the agenda open
        LookComparison::switchTo(toDark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());

        // THEN it looks as an agenda opened in the new look does
        const std::unique_ptr<Env> fresh = open();
        QVERIFY(fresh->agenda());
        QTRY_VERIFY(fresh->agenda()->isVisible());
        const QStringList differences = LookComparison::differences(switched->agenda(), fresh->agenda());
        // Every difference LookComparison finds is printed, one per line, when the check fails.
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    // Pictures for checking the look by eye under Xvfb: TAMSEL_SCREENSHOT_DIR=<dir>.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        const QString directory = qEnvironmentVariable("TAMSEL_SCREENSHOT_DIR");
        // Without the directory the test is skipped, so ordinary runs write no files.
        if (directory.isEmpty()) {
            QSKIP("TAMSEL_SCREENSHOT_DIR is not set");
        }
        QDir().mkpath(directory);
        // The style and palette are set for the whole application. Only the palette is put back,
        // to light, at the end.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(dark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        // A timed meeting from 14:30 to 16:00 in folder F and a completed all-day task sit beside
        // a task whose title holds markup.
        TaskItem meeting = makeTask(QStringLiteral("M"), QStringLiteral("产品评审会议：确认第二季度的路线图与发布节奏"));
        meeting.allDay = false;
        meeting.start = iso(QStringLiteral("2026-12-16T14:30:00+08:00"));
        meeting.end = iso(QStringLiteral("2026-12-16T16:00:00+08:00"));
        meeting.folderID = QStringLiteral("F");
        TaskItem done = allDayTask(QStringLiteral("D"), QStringLiteral("交周报"), QStringLiteral("2026-12-16T00:00:00+08:00"));
        done.completedAt = kNow;
        Env env(
            makeWorkspace({ makeFolder(QStringLiteral("F"), QStringLiteral("工作"), QStringLiteral("purple")) },
                          { allDayTask(QStringLiteral("A"), QStringLiteral("<img src=x> 早会"), QStringLiteral("2026-12-16T00:00:00+08:00")), meeting, done }));
        CalendarState &state = env.pane->state();
        // Completed tasks are included, so the done card appears in the picture.
        state.setIncludeCompleted(true);
        // Three rounds of event processing let deferred layout and painting finish before a grab.
        const auto settle = [] {
            for (int i = 0; i < 3; ++i) {
                QApplication::processEvents();
            }
        };
        state.setAgendaDate(kToday);
        DayAgenda *agenda = env.agenda();
        QVERIFY(agenda);
        settle();
        QVERIFY(agenda->grab().save(directory + QStringLiteral("/agenda") + suffix));
        // The agenda is closed before the editor pictures are taken.
        agenda->reject();
        settle();

        // Unticking the unfiled entry makes F the default, so the editor's footer shows the folder
        // name.
        state.toggleFolder(CalendarState::unfiledEntry);
        CalendarTaskEditor *editor = openOnSlot(env, iso(QStringLiteral("2026-12-18T14:30:00+08:00")));
        QVERIFY(editor);
        editor->titleField()->setText(QStringLiteral("和设计团队同步"));
        settle();
        QVERIFY(editor->grab().save(directory + QStringLiteral("/editor-timed") + suffix));
        editor->reject();
        settle();
        editor = openOnToday(env);
        QVERIFY(editor);
        settle();
        QVERIFY(editor->grab().save(directory + QStringLiteral("/editor-day") + suffix));
        editor->reject();
        QApplication::setPalette(ThemeProvider::lightPalette());
    }
};

// Creates the QApplication these widget tests need and runs every slot above.
QTEST_MAIN(CalendarAgendaTest)

#include "calendaragendatest.moc"
