#include "tasks/taskrowdelegate.h"
#include "builders.h"
#include "data/store/store.h"
#include "sampleworkspace.h"
#include "shell/userdefaults.h"
#include "storefixture.h"
#include "tasks/tasklistmodel.h"
#include "tasks/tasklistview.h"
#include "tasks/taskpane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QTest>

#include <memory>

using Builders::makeTask;
using Builders::makeWorkspace;

namespace {

QFont titleFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}

// Titles of every kind a row shows: short and long, wrapping, mixed scripts, emoji, empty.
const QStringList kTitles {
    QString(),
    QStringLiteral("写周报"),
    QStringLiteral("Call Anna"),
    QStringLiteral("完成第12345项工作报告并提交给团队"),
    QStringLiteral("整理发票").repeated(30),
    QStringLiteral("Quarterly review with the whole design team and the people from finance, before Friday"),
    QStringLiteral("预约 dentist 🦷 下午三点 at 3pm ✅"),
    QStringLiteral("👨‍👩‍👧‍👦 家庭聚会"),
    QStringLiteral("مراجعة التقرير مع الفريق"),
    QStringLiteral("e\u0301te\u0301 cafe\u0301"),
    QStringLiteral("一\t二"),
    QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
};

// A workspace whose list has sections, notes and progress lines, all-day and timed rows with
// and without an end, an expandable parent, and every title above.
Workspace variedWorkspace(int copies)
{
    QList<TaskItem> tasks;
    const Instant now = StoreFixture::defaultNow();
    for (int copy = 0; copy < copies; ++copy) {
        for (qsizetype i = 0; i < kTitles.size(); ++i) {
            const qsizetype n = copy * kTitles.size() + i;
            TaskItem task = makeTask(QStringLiteral("T%1").arg(n), kTitles.at(i));
            task.order = double(n);
            task.priority = n % 4;
            if (n % 3 == 0) {
                task.notes = QStringLiteral("第一行\n第二行");
            }
            if (n % 5 == 1) {
                task.allDay = false;
                task.start = now.addingSeconds(3600 * double(n % 48));
                if (n % 2 == 0) {
                    task.end = task.start->addingSeconds(1800);
                }
            } else if (n % 5 == 2) {
                task.start = now.addingSeconds(-86400 * double(1 + n % 9));
            }
            tasks.append(task);
        }
    }
    TaskItem subtask = makeTask(QStringLiteral("S"), QStringLiteral("子任务"));
    subtask.parentID = QStringLiteral("T1");
    tasks.append(subtask);
    return makeWorkspace({}, tasks);
}

struct Window
{
    explicit Window(const Workspace &workspace, int letterSpacing = 0, bool show = true)
    {
        SampleWorkspace::open(fixture, workspace);
        if (letterSpacing > 0) {
            QFont font = QApplication::font();
            font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
            window.setFont(font);
        }
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        pane = new TaskPane(fixture.store(), defaults, &window);
        layout->addWidget(pane);
        window.resize(640, 720);
        if (show) {
            window.show();
        }
    }

    StoreFixture fixture;
    UserDefaults defaults;
    QWidget window;
    TaskPane *pane = nullptr;
};

// Every laid-out row is as tall as the list's delegate says, reading the model directly, and as
// a new delegate says that measures each title in place and reads the rows through their roles
// (a proxy hides the model's type).
void compareRowsWithRoles(Window &window)
{
    TaskListView *list = window.pane->listView();
    TaskListModel *model = window.pane->model();
    QIdentityProxyModel roles;
    roles.setSourceModel(model);
    TaskRowDelegate fresh(list);
    fresh.setRowWidth(list->viewport()->width());
    const QStyleOptionViewItem option;
    QVERIFY(model->rowCount() > 0);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QSize direct = list->rowDelegate()->sizeHint(option, model->index(row));
        QCOMPARE(direct, fresh.sizeHint(option, roles.index(row, 0)));
        QCOMPARE(list->visualRect(model->index(row)).height(), direct.height());
    }
}

} // namespace

class TaskRowDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleAdvancesEqualOneByOneMeasurement_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("threads");
        for (qsizetype i = 0; i < kTitles.size(); ++i) {
            for (const int threads : { 1, 4 }) {
                QTest::addRow("%lld on %d", qlonglong(i), threads) << kTitles.at(i) << threads;
            }
        }
    }

    void titleAdvancesEqualOneByOneMeasurement()
    {
        QFETCH(QString, title);
        QFETCH(int, threads);
        // The title among many others, so every thread measures some of them.
        QStringList titles;
        for (int i = 0; i < 600; ++i) {
            titles.append(kTitles.at(i % kTitles.size()));
            titles.append(title);
        }
        const QFont font = titleFont();
        const QList<int> widths = TaskRowDelegate::titleAdvances(font, titles, threads);
        QCOMPARE(widths.size(), titles.size());
        const QFontMetrics metrics(font);
        for (qsizetype i = 0; i < titles.size(); ++i) {
            QCOMPARE(widths.at(i), metrics.horizontalAdvance(titles.at(i)));
        }
    }

    // Most rows take their line count from a bound found without shaping the title: it must
    // never be below the shaped advance, or a title that wraps would get a one-line row.
    void titleBoundsAreNeverBelowTheAdvance_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("letterSpacing");
        QTest::addColumn<bool>("bounded");
        const QStringList extra {
            QStringLiteral("@@@@%%%%MMMM____"),
            QStringLiteral("ＡＢＣ　１２３！＠"),
            QStringLiteral("「会议」、《计划》。〜ー"),
            QStringLiteral("ひらがなカタカナ"),
            QStringLiteral("AV To Wa Ty LT"), // kerning pairs
        };
        // Emoji, Arabic, combining marks and tabs are left to measuring.
        const QStringList measured = kTitles.mid(6, 5);
        for (const QString &title : kTitles + extra) {
            QTest::addRow("%s", qPrintable(title.left(12))) << title << 0 << !measured.contains(title);
            QTest::addRow("%s, spaced", qPrintable(title.left(12))) << title << 2 << false;
        }
    }

    void titleBoundsAreNeverBelowTheAdvance()
    {
        QFETCH(QString, title);
        QFETCH(int, letterSpacing);
        QFETCH(bool, bounded);
        QFont font = titleFont();
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
        const int bound = TaskRowDelegate::TitleBound(font)(title);
        QCOMPARE(bound >= 0, bounded);
        if (bounded) {
            QVERIFY2(bound >= QFontMetrics(font).horizontalAdvance(title), qPrintable(QString::number(bound)));
        }
    }

    void storedWidthsTellTheLines_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::newRow("advance fits") << 100 << 100 << 1;
        QTest::newRow("advance wraps") << 100 << 99 << 2;
        QTest::newRow("bound fits") << -(100 + 1) << 100 << 1;
        QTest::newRow("bound unsettled") << -(100 + 1) << 99 << 0;
        QTest::newRow("empty bound") << -1 << 0 << 1;
    }

    void storedWidthsTellTheLines()
    {
        QFETCH(int, stored);
        QFETCH(int, width);
        QFETCH(int, lines);
        QCOMPARE(TaskRowDelegate::linesFor(stored, width), lines);
    }

    void rowSizesEqualThoseReadThroughRoles()
    {
        Window window(variedWorkspace(1));
        window.pane->model()->toggleExpanded(QStringLiteral("T1"));
        QVERIFY(QTest::qWaitForWindowExposed(&window.window));
        compareRowsWithRoles(window);
        QVERIFY(window.pane->model()->rowOf(QStringLiteral("S")) > 0);
    }

    void aLongListMeasuredUpFrontLaysOutTheSameRows_data()
    {
        QTest::addColumn<int>("letterSpacing");
        QTest::addColumn<int>("copies");
        // Enough rows that their titles are measured ahead of the layout, the bounds alone on
        // the thread that lays out; five titles of each copy have no bound.
        const int some = int(TaskRowDelegate::kParallelTitles / kTitles.size()) + 1;
        QTest::addRow("the application's font") << 0 << some;
        // Not the font the titles were measured in ahead of the layout: measured again.
        QTest::addRow("a wider font") << 3 << some;
        // So many titles to shape that threads of their own shape them.
        QTest::addRow("titles to shape on several threads") << 0 << int(TaskRowDelegate::kParallelTitles / 5) + 1;
    }

    void aLongListMeasuredUpFrontLaysOutTheSameRows()
    {
        QFETCH(int, letterSpacing);
        QFETCH(int, copies);
        Window window(variedWorkspace(copies), letterSpacing);
        QVERIFY(QTest::qWaitForWindowExposed(&window.window));
        QVERIFY(window.pane->listView()->rowDelegate()->measuredTitleCount() >= kTitles.size() - 1);
        compareRowsWithRoles(window);
        // Narrower: titles that fitted now wrap, from the widths kept.
        window.window.resize(420, 720);
        QCoreApplication::processEvents();
        compareRowsWithRoles(window);
    }

    void anEditBeforeTheWidthsAreFiledLaysOutItsNewTitle()
    {
        const int copies = int(TaskRowDelegate::kParallelTitles / kTitles.size()) + 1;
        Window window(variedWorkspace(copies), 0, false);
        TaskListView *list = window.pane->listView();
        // The launch's first layout, before the event loop runs: widths found by task.
        list->doItemsLayout();
        QVERIFY(list->rowDelegate()->measuredTitleCount() >= copies * (kTitles.size() - 1));
        TaskListModel *model = window.pane->model();
        const int before = list->visualRect(model->index(model->rowOf(QStringLiteral("T1")))).height();
        QVERIFY(before > 0);
        // WHEN a short title becomes one that wraps, before the widths are filed by title
        Store &store = window.fixture.store();
        store.updateTask(true, QStringLiteral("T1"), [](TaskItem &task) { task.title = kTitles.at(4); });
        window.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.window));
        // THEN its row wraps, as every row is as tall as its title asks
        compareRowsWithRoles(window);
        QVERIFY(list->visualRect(model->index(model->rowOf(QStringLiteral("T1")))).height() > before);
        // and the widths were filed by title, one for each title, no longer holding the tasks
        QVERIFY(list->rowDelegate()->measuredTitleCount() < copies);
    }

    void aPaneDroppedBeforeItsLayoutStopsMeasuring()
    {
        // Its titles were being measured ahead of a layout that never comes.
        StoreFixture fixture;
        SampleWorkspace::open(fixture, variedWorkspace(int(TaskRowDelegate::kParallelTitles / kTitles.size()) + 1));
        UserDefaults defaults;
        auto pane = std::make_unique<TaskPane>(fixture.store(), defaults);
        pane.reset();
        // Measuring on threads goes on working for the next pane.
        Window window(variedWorkspace(1));
        QVERIFY(QTest::qWaitForWindowExposed(&window.window));
        compareRowsWithRoles(window);
    }
};

QTEST_MAIN(TaskRowDelegateTest)
#include "taskrowdelegatetest.moc"
