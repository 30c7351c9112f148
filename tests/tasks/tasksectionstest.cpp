/*
 * Tests TaskSections, which splits the store's visible task list into titled sections and names
 * the task pane. datedWorkspace places nine tasks around the fixture's now: before today, timed
 * before and after 10:00 today, all-day today, tomorrow, later days, a date range and no date. The
 * grouping tests set view, sort and grouping on the store, query the visible tasks and compare the
 * section titles in order. groupTitle, paneTitle, paneSubtitle and priorityTitle are also checked
 * on their own. Date titles judge all-day tasks by the store's date reference and timed tasks by
 * the clock.
 */
#include "tasks/tasksections.h"
#include "builders.h"
#include "data/store/store.h"
#include "sampleworkspace.h"
#include "storefixture.h"

#include <QTest>
#include <QTimeZone>

using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;

namespace {

// Builds an Instant on a day of March 2025 in Shanghai local time, so at(5, 15) is 15:00 on 5
// March there.
Instant at(int day, int hour = 0, int minute = 0)
{
    return Instant::fromDateTime(QDateTime(QDate(2025, 3, day), QTime(hour, minute), QTimeZone(QByteArrayLiteral("Asia/Shanghai"))));
}

// By default this builds an all-day task of priority 0 with no end and no folder. Passing nullopt
// as start makes the task unscheduled.
TaskItem task(const QString &id, std::optional<Instant> start, bool allDay = true, std::optional<Instant> end = std::nullopt, qint64 priority = 0,
              const std::optional<QString> &folder = std::nullopt)
{
    TaskItem item = makeTask(id, id);
    item.start = start;
    item.end = end;
    item.allDay = allDay;
    item.priority = priority;
    item.folderID = folder;
    return item;
}

// The fixture's now is 5 March 2025, 10:00 in Shanghai. In date order: O1, T1, T2, A1, M1, D2, R1, D1, U1.
Workspace datedWorkspace()
{
    // F2 is named like the overdue date section, so a folder section can share a date section's
    // title.
    return makeWorkspace({ makeFolder(QStringLiteral("F1"), QStringLiteral("工作")), makeFolder(QStringLiteral("F2"), QStringLiteral("已过期")) },
                         {
                             task(QStringLiteral("O1"), at(3), true, std::nullopt, 1, QStringLiteral("F2")),
                             task(QStringLiteral("T1"), at(5, 9), false, std::nullopt, 3),
                             task(QStringLiteral("T2"), at(5, 15), false, std::nullopt, 0, QStringLiteral("F1")),
                             task(QStringLiteral("A1"), at(5)),
                             task(QStringLiteral("M1"), at(6)),
                             task(QStringLiteral("D1"), at(10)),
                             task(QStringLiteral("D2"), at(8)),
                             task(QStringLiteral("R1"), at(7), true, at(9)),
                             task(QStringLiteral("U1"), std::nullopt),
                         });
}

// Section titles in order, one per section.
QStringList titlesOf(const QList<TaskSection> &sections)
{
    QStringList titles;
    for (const TaskSection &section : sections) {
        titles.append(section.title);
    }
    return titles;
}

// Flattens the tasks of all sections into one list of ids, keeping section order.
QStringList idsOf(const QList<TaskSection> &sections)
{
    QStringList ids;
    for (const TaskSection &section : sections) {
        for (const TaskItem &item : section.tasks) {
            ids.append(item.id);
        }
    }
    return ids;
}

} // namespace

class TaskSectionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sectionsFollowTheGroupingAndDateSectionsTheirRank_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<TaskList::Grouping>("grouping");
        QTest::addColumn<QStringList>("titles");

        // O1 and T1 (9:00, before now at 10:00) share the overdue section. R1 starts on 7 March
        // but is filed under its end day, 9 March, so no 7 March section appears.
        QTest::newRow("date grouping in rank order") << QStringLiteral(
            "all") << TaskList::Grouping::Date << QStringList { QStringLiteral("已过期"),       QStringLiteral("今天"),         QStringLiteral("明天"),
                                                                QStringLiteral("2025年3月8日"), QStringLiteral("2025年3月9日"), QStringLiteral("2025年3月10日"),
                                                                QStringLiteral("未设置时间") };
        // Sections come in the order their first task appears in the date-sorted list. O1 has
        // priority 1, T1 has 3 and T2 has 0, which gives low, high, none, and the later tasks at
        // priority 0 join the none section.
        QTest::newRow("priority in first-seen order") << QStringLiteral("all") << TaskList::Grouping::Priority
                                                      << QStringList { QStringLiteral("低优先级"), QStringLiteral("高优先级"), QStringLiteral("无优先级") };
        // The same first-seen rule applies to folders: O1 is in F2, T1 is in no folder and T2 is
        // in F1.
        QTest::newRow("folder, one named 已过期") << QStringLiteral("all") << TaskList::Grouping::Folder
                                                  << QStringList { QStringLiteral("已过期"), QStringLiteral("无文件夹"), QStringLiteral("工作") };
        QTest::newRow("none") << QStringLiteral("all") << TaskList::Grouping::None << QStringList { QStringLiteral("所有任务") };
        // The today view yields only the overdue and today sections.
        QTest::newRow("today list") << QStringLiteral("today") << TaskList::Grouping::Date << QStringList { QStringLiteral("已过期"), QStringLiteral("今天") };
    }

    void sectionsFollowTheGroupingAndDateSectionsTheirRank()
    {
        QFETCH(QString, view);
        QFETCH(TaskList::Grouping, grouping);
        QFETCH(QStringList, titles);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, datedWorkspace());
        store.setView(view);
        store.setTaskSort(TaskList::Sort::Date);
        store.setTaskGrouping(grouping);

        const QList<TaskItem> visible = store.queryTasks(store.taskSort(), std::nullopt, store.dateReference());
        // Sections are built from exactly what the query returned, in the order it returned them.
        const QList<TaskSection> sections = TaskSections::build(store, visible, store.now());

        QCOMPARE(titlesOf(sections), titles);
        // Every listed task lands in exactly one section.
        QCOMPARE(idsOf(sections).size(), visible.size());
    }

    void dateSectionTitlesJudgeAllDayTasksByDayAndTimedOnesByClock_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");

        // T1 at 9:00 is already past the 10:00 now, so it is overdue, while T2 at 15:00 still
        // counts as today.
        QTest::newRow("all-day before today") << QStringLiteral("O1") << QStringLiteral("已过期");
        QTest::newRow("timed earlier today") << QStringLiteral("T1") << QStringLiteral("已过期");
        QTest::newRow("timed later today") << QStringLiteral("T2") << QStringLiteral("今天");
        QTest::newRow("all-day today") << QStringLiteral("A1") << QStringLiteral("今天");
        QTest::newRow("tomorrow") << QStringLiteral("M1") << QStringLiteral("明天");
        // R1 runs from 7 to 9 March and takes its title from its end day.
        QTest::newRow("range by its end") << QStringLiteral("R1") << QStringLiteral("2025年3月9日");
        QTest::newRow("unscheduled") << QStringLiteral("U1") << QStringLiteral("未设置时间");
    }

    void dateSectionTitlesJudgeAllDayTasksByDayAndTimedOnesByClock()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, datedWorkspace());

        QCOMPARE(TaskSections::groupTitle(store, *store.data().task(id), store.now()), title);
    }

    void damagedDateGetsANamedSection()
    {
        StoreFixture fixture;
        // 1e300 seconds lies far beyond any representable date, and groupTitle gives such a task a
        // section title of its own instead of failing.
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, { task(QStringLiteral("X1"), Instant::fromSecondsSinceReference(1e300)) }));

        QCOMPARE(TaskSections::groupTitle(store, *store.data().task(QStringLiteral("X1")), store.now()), QStringLiteral("日期无效"));
    }

    void allDayTodayIsTodayUntilTheReferenceMoves()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, datedWorkspace());
        const TaskItem allDay = *store.data().task(QStringLiteral("A1"));

        // Past midnight by the clock, the reference still on 5 March.
        QCOMPARE(TaskSections::groupTitle(store, allDay, at(6, 1)), QStringLiteral("今天"));
        // Only moving the date reference makes 5 March a past day for A1. The clock argument was 6
        // March 01:00 in both calls.
        store.setDateReference(at(6, 1));
        QCOMPARE(TaskSections::groupTitle(store, allDay, at(6, 1)), QStringLiteral("已过期"));
    }

    void archiveViewsHaveOneSection_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<TaskList::Grouping>("grouping");
        QTest::addColumn<QString>("title");

        QTest::newRow("completed, date") << QStringLiteral("completed") << TaskList::Grouping::Date << QStringLiteral("完成记录");
        QTest::newRow("completed, folder") << QStringLiteral("completed") << TaskList::Grouping::Folder << QStringLiteral("完成记录");
        QTest::newRow("trash, priority") << QStringLiteral("trash") << TaskList::Grouping::Priority << QStringLiteral("已删除任务 · 可恢复");
    }

    void archiveViewsHaveOneSection()
    {
        QFETCH(QString, view);
        QFETCH(TaskList::Grouping, grouping);
        QFETCH(QString, title);
        // Every task is marked completed, and for the trash row also deleted, so the archive view
        // lists all nine.
        Workspace workspace = datedWorkspace();
        for (TaskItem &item : workspace.tasks) {
            item.completedAt = at(1);
            if (view == QLatin1String("trash")) {
                item.deletedAt = at(2);
            }
        }
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, workspace);
        store.setView(view);
        store.setTaskGrouping(grouping);

        const QList<TaskSection> sections = TaskSections::build(store, store.queryTasks(store.taskSort(), std::nullopt, store.dateReference()), store.now());

        // Archive views ignore the grouping setting and put every listed task in one section.
        QCOMPARE(titlesOf(sections), QStringList { title });
        QCOMPARE(sections.at(0).tasks.size(), workspace.tasks.size());
    }

    void paneTitleAndSubtitleNameTheListAndItsCount_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");

        // These rows use the default sample workspace, not datedWorkspace. Most subtitles state
        // the listed count, but the today subtitle gives the date and weekday instead.
        QTest::newRow("all") << QStringLiteral("all") << QStringLiteral("全部任务") << QStringLiteral("3 项待办任务");
        QTest::newRow("today") << QStringLiteral("today") << QStringLiteral("今天") << QStringLiteral("3月5日 · 星期三");
        QTest::newRow("completed") << QStringLiteral("completed") << QStringLiteral("已完成") << QStringLiteral("1 项已完成");
        QTest::newRow("trash") << QStringLiteral("trash") << QStringLiteral("垃圾桶") << QStringLiteral("1 项可恢复的任务");
        QTest::newRow("folder") << QStringLiteral("folder:F2") << QStringLiteral("生活") << QStringLiteral("1 项待办任务");
        // A folder view whose id matches no folder falls back to the no-folder title with zero
        // tasks. An unknown view name takes the all-tasks title but lists nothing.
        QTest::newRow("missing folder") << QStringLiteral("folder:GONE") << QStringLiteral("无文件夹") << QStringLiteral("0 项待办任务");
        QTest::newRow("unknown view") << QStringLiteral("inbox") << QStringLiteral("全部任务") << QStringLiteral("0 项待办任务");
    }

    void paneTitleAndSubtitleNameTheListAndItsCount()
    {
        QFETCH(QString, view);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        store.setView(view);

        QCOMPARE(TaskSections::paneTitle(store), title);
        // The subtitle does not count by itself; it is handed the size of the same query the pane
        // would list.
        QCOMPARE(TaskSections::paneSubtitle(store, store.queryTasks(store.taskSort(), std::nullopt, store.dateReference()).size()), subtitle);
    }

    void priorityTitlesClampOutOfRangeValues_data()
    {
        QTest::addColumn<qint64>("priority");
        QTest::addColumn<QString>("title");

        // Values outside 0 to 3 clamp to the nearest end: -2 reads as no priority and 7 as high.
        QTest::newRow("below range") << qint64(-2) << QStringLiteral("无优先级");
        QTest::newRow("low") << qint64(1) << QStringLiteral("低优先级");
        QTest::newRow("medium") << qint64(2) << QStringLiteral("中优先级");
        QTest::newRow("above range") << qint64(7) << QStringLiteral("高优先级");
    }

    void priorityTitlesClampOutOfRangeValues()
    {
        QFETCH(qint64, priority);
        QFETCH(QString, title);
        QCOMPARE(TaskSections::priorityTitle(priority), title);
    }
};

QTEST_MAIN(TaskSectionsTest)
#include "tasksectionstest.moc"
