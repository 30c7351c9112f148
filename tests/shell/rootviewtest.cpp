/*
 * Tests RootView, which lays out the current module, the selected task's detail panel, the
 * preferences sheet and the deletion and error dialogs from Store state. It also answers the
 * update controller's question about running activity. makeView builds the view from services
 * holding placeholder module views, a fake voice controller, a sync-busy callback reading
 * m_syncBusy and the fixture clock. The tests then change the store or the fakes and read what the
 * view shows, finding dialog buttons by object name. Several checks poll with QTRY because old
 * widgets and dialogs only go away after the event loop runs.
 */
#include "shell/rootview.h"

#include "shell/messageboxes.h"

#include "builders.h"
#include "dates.h"
#include "fakeshellcontrollers.h"
#include "lookcomparison.h"
#include "storefixture.h"

#include "data/store/store.h"
#include "shell/themeprovider.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <memory>

using Reason = DayChangeMonitor::Reason;
// Lets Phase serve as a column type in the data table of updatesWaitWhileVoiceOrSyncIsBusy.
Q_DECLARE_METATYPE(VoiceController::Phase)

namespace {

QString informativeText(QMessageBox *box)
{
    // Prefers the label QMessageBox builds for its informative text, so tests read what is
    // displayed. It falls back to the property when that label is absent.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    return label ? label->text() : box->informativeText();
}

QStringList buttonTexts(QMessageBox *box)
{
    QStringList texts;
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons) {
        texts << button->text();
    }
    // Sorting removes the platform's button order from the comparison, so a cancel and a
    // destructive button compare as one fixed list.
    texts.sort();
    return texts;
}

// Takes the task by value and returns a copy with deletedAt set, which these tests use as a
// trashed task.
TaskItem trashed(TaskItem task)
{
    task.deletedAt = Instant::fromSecondsSinceReference(100);
    return task;
}

} // namespace

class RootViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_fixture;
    Store *m_store = nullptr;
    std::unique_ptr<RootView> m_view;
    // Borrowed from the voice controller that is moved into the view's services, so it is only
    // used while m_view exists.
    FakeVoiceController *m_voice = nullptr;
    std::unique_ptr<FakeUpdateController> m_updates;
    // Read through services.syncIsBusy each time it is asked, so flipping it changes the answer
    // without rebuilding the view. init resets it to false.
    bool m_syncBusy = false;

    void makeView(ModuleViews views = ModuleViews::placeholders())
    {
        RootView::Services services;
        services.views = std::move(views);
        auto voice = std::make_unique<FakeVoiceController>();
        m_voice = voice.get();
        services.voice = std::move(voice);
        services.syncIsBusy = [this] { return m_syncBusy; };
        services.now = [this] { return m_fixture->clock.now(); };
        services.updates = m_updates.get();
        m_view = std::make_unique<RootView>(*m_store, std::move(services));
        // Sized like the main window's default so the splitter widths match the real layout.
        m_view->resize(1200, 780);
    }

    void setTasks(const QList<TaskItem> &tasks)
    {
        m_store->mutate(false, [&tasks](Workspace &workspace) { workspace.tasks = tasks; });
        QVERIFY(m_store->error().isEmpty());
    }

    // Null whenever the content is not a QSplitter; the tasks module's content is one.
    [[nodiscard]] QSplitter *split() const { return qobject_cast<QSplitter *>(m_view->content()); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        m_store = &m_fixture->open();
        // Created for every test, so each view has an update controller to register its activity
        // hook with.
        m_updates = std::make_unique<FakeUpdateController>();
        m_syncBusy = false;
    }

    void cleanup()
    {
        m_view.reset();
        m_updates.reset();
        m_fixture.reset();
    }

    // Clock and time-zone changes move the reference to now in both rows. Day-change, activation
    // and wake only move it in the row at 00:01 on the 6th, not at 23:59 on the 5th.
    void refreshDateReference_data()
    {
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("moves");

        const QString sameDay = QStringLiteral("2025-03-05T23:59:00+08:00");
        const QString nextDay = QStringLiteral("2025-03-06T00:01:00+08:00");
        QTest::newRow("day changed, same day") << Reason::DayChanged << sameDay << false;
        QTest::newRow("day changed, next day") << Reason::DayChanged << nextDay << true;
        QTest::newRow("clock changed, same day") << Reason::ClockChanged << sameDay << true;
        QTest::newRow("clock changed, next day") << Reason::ClockChanged << nextDay << true;
        QTest::newRow("zone changed, same day") << Reason::TimeZoneChanged << sameDay << true;
        QTest::newRow("zone changed, next day") << Reason::TimeZoneChanged << nextDay << true;
        QTest::newRow("became active, same day") << Reason::BecameActive << sameDay << false;
        QTest::newRow("became active, next day") << Reason::BecameActive << nextDay << true;
        QTest::newRow("woke, same day") << Reason::Woke << sameDay << false;
        QTest::newRow("woke, next day") << Reason::Woke << nextDay << true;
    }

    void refreshDateReference()
    {
        QFETCH(Reason, reason);
        QFETCH(QString, now);
        QFETCH(bool, moves);
        makeView();
        const Instant before = m_store->dateReference();
        // The clock moves after the view is built, so only refreshDateReference can carry the new
        // time into the store.
        m_fixture->clock.set(Dates::iso(now));
        QSignalSpy spy(m_store, &Store::dateReferenceChanged);

        m_view->refreshDateReference(reason);

        QCOMPARE(spy.count(), moves ? 1 : 0);
        QCOMPARE(m_store->dateReference(), moves ? Dates::iso(now) : before);
    }

    void tasksModuleShowsSidebarAndPaneWithinTheirWidths()
    {
        makeView();

        QSplitter *taskSplit = split();
        QVERIFY(taskSplit);
        QCOMPARE(taskSplit->count(), 2);
        QCOMPARE(taskSplit->widget(0)->objectName(), QStringLiteral("sidebar"));
        // The sidebar is held between 210 and 240 and the task pane at no less than 420, well
        // inside the view's 1000 px minimum.
        QCOMPARE(taskSplit->widget(0)->minimumWidth(), 210);
        QCOMPARE(taskSplit->widget(0)->maximumWidth(), 240);
        QCOMPARE(taskSplit->widget(1)->objectName(), QStringLiteral("taskPane"));
        QCOMPARE(taskSplit->widget(1)->minimumWidth(), 420);
        QCOMPARE(m_view->minimumSize(), QSize(1000, 680));
    }

    void detailPanelFollowsTheSelectedTask_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("shown");

        QTest::newRow("none") << QString() << false;
        QTest::newRow("an open task") << QStringLiteral("A") << true;
        // The selected-task query has no trash test.
        QTest::newRow("a trashed task") << QStringLiteral("T") << true;
        QTest::newRow("an id naming no task") << QStringLiteral("GONE") << false;
    }

    void detailPanelFollowsTheSelectedTask()
    {
        QFETCH(QString, selection);
        QFETCH(bool, shown);
        setTasks({ Builders::makeTask(QStringLiteral("A")), trashed(Builders::makeTask(QStringLiteral("T"))) });
        makeView();
        m_view->show();

        // The view is already built, so the panel has to be added or left out in response to the
        // selection change alone.
        m_store->setSelection(selection);

        QCOMPARE(split()->count(), shown ? 3 : 2);
        QCOMPARE(m_view->detailPanel() != nullptr, shown);
        if (shown) {
            QCOMPARE(m_view->detailPanel()->objectName(), QStringLiteral("taskDetail"));
            QCOMPARE(m_view->detailPanel()->minimumWidth(), 260);
            QCOMPARE(m_view->detailPanel()->maximumWidth(), 300);
        }
    }

    void detailPanelClosesWhenItsTaskLeaves()
    {
        setTasks({ Builders::makeTask(QStringLiteral("A")) });
        makeView();
        m_store->setSelection(QStringLiteral("A"));
        QVERIFY(m_view->detailPanel());

        // Emptying the task list, without touching the selection, must remove the panel and bring
        // the splitter back to two widgets.
        setTasks({});

        QVERIFY(!m_view->detailPanel());
        QCOMPARE(split()->count(), 2);
    }

    void moduleSwitchClearsTheSelectionAndRebuilds()
    {
        setTasks({ Builders::makeTask(QStringLiteral("A")) });
        makeView();
        m_store->setSelection(QStringLiteral("A"));
        // QPointer turns null once the old tasks content is deleted, which is what QTRY waits for
        // below.
        QPointer<QWidget> tasksContent = m_view->content();

        m_store->setModule(QStringLiteral("calendar"));

        QCOMPARE(m_store->selection(), QString());
        QCOMPARE(m_view->content()->objectName(), QStringLiteral("calendarPane"));
        // The old module is released from the event loop, never from inside its own signal.
        QTRY_VERIFY(tasksContent.isNull());

        // The rebuilt tasks split starts without a detail panel, because the module switch cleared
        // the selection.
        m_store->setModule(QStringLiteral("tasks"));

        QCOMPARE(split()->count(), 2);
        QVERIFY(!m_view->detailPanel());
    }

    void preferencesWithoutASheetCloseAtOnce()
    {
        makeView();
        QSignalSpy spy(m_store, &Store::showPreferencesChanged);

        m_store->setShowPreferences(true);

        // The flag is set and then reset, giving two changes. The count is polled because the
        // reset may arrive through the event loop.
        QTRY_COMPARE(spy.count(), 2);
        QVERIFY(!m_store->showPreferences());
    }

    void preferencesSheetOpensAndItsClosingResetsTheFlag()
    {
        ModuleViews views = ModuleViews::placeholders();
        // The factory returns a plain QDialog parented to the view, so rejecting it exercises the
        // same path as a user closing the sheet.
        views.preferences = [](QWidget *parent) {
            auto *sheet = new QDialog(parent);
            sheet->setObjectName(QStringLiteral("preferences"));
            return sheet;
        };
        makeView(std::move(views));
        m_view->show();

        m_store->setShowPreferences(true);
        QVERIFY(m_view->preferencesSheet());
        QVERIFY(m_view->preferencesSheet()->isVisible());

        m_view->preferencesSheet()->reject();

        QVERIFY(!m_store->showPreferences());
    }

    void openingPreferencesCancelsAShownVoicePanel_data()
    {
        QTest::addColumn<bool>("presented");
        QTest::addColumn<int>("cancels");

        QTest::newRow("voice panel shown") << true << 1;
        QTest::newRow("voice idle and hidden") << false << 0;
    }

    void openingPreferencesCancelsAShownVoicePanel()
    {
        QFETCH(bool, presented);
        QFETCH(int, cancels);
        makeView();
        m_voice->setPresented(presented);

        m_store->setShowPreferences(true);

        // Only a presented voice panel is cancelled; an idle hidden one gets no cancel call.
        QCOMPARE(m_voice->cancelCount, cancels);
    }

    void updatesWaitWhileVoiceOrSyncIsBusy_data()
    {
        QTest::addColumn<VoiceController::Phase>("phase");
        QTest::addColumn<bool>("presented");
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<QString>("expected");

        const QString voice = QStringLiteral("请先完成或取消当前语音操作。");
        const QString sync = QStringLiteral("请等待同步文件夹同步完成。");
        QTest::newRow("nothing running") << VoiceController::Phase::Idle << false << false << QString();
        QTest::newRow("recording") << VoiceController::Phase::Recording << false << false << voice;
        QTest::newRow("panel shown while idle") << VoiceController::Phase::Idle << true << false << voice;
        QTest::newRow("sync running") << VoiceController::Phase::Idle << false << true << sync;
        // Voice counts as busy when its phase is not Idle or its panel is shown. Sync is only
        // asked after that, so when both are busy the voice message is returned.
        QTest::newRow("voice wins over sync") << VoiceController::Phase::Extracting << false << true << voice;
    }

    void updatesWaitWhileVoiceOrSyncIsBusy()
    {
        QFETCH(VoiceController::Phase, phase);
        QFETCH(bool, presented);
        QFETCH(bool, syncing);
        QFETCH(QString, expected);
        makeView();
        m_voice->setPhase(phase);
        m_voice->setPresented(presented);
        m_syncBusy = syncing;

        // The view registers the hook with the controller when it is built. The hook and the
        // view's own currentActivityIssue must give the same answer.
        QVERIFY(m_updates->activityIssue());
        QCOMPARE(m_updates->activityIssue()().value_or(QString()), expected);
        QCOMPARE(m_view->currentActivityIssue().value_or(QString()), expected);
    }

    void activityHookOutlivesTheView()
    {
        makeView();
        m_voice->setPhase(VoiceController::Phase::Recording);
        // The hook is copied out before the view is destroyed. Afterwards it no longer reports the
        // recording voice, but it still reads the sync callback.
        const UpdateController::ActivityIssue hook = m_updates->activityIssue();

        m_view.reset();

        QCOMPARE(hook(), std::nullopt);
        m_syncBusy = true;
        QCOMPARE(hook(), std::optional<QString>(QStringLiteral("请等待同步文件夹同步完成。")));
    }

    // Phase changes count only between idle and busy, while every change of the presented flag
    // counts. Recording gives 1, Extracting stays 1, presenting gives 2, Idle gives 3 and hiding
    // gives 4.
    void voiceActivityChangesResumeAWaitingUpdate()
    {
        makeView();

        m_voice->setPhase(VoiceController::Phase::Recording);
        QCOMPARE(m_updates->resumeCount, 1);
        // From one busy phase to another is no change of activity.
        m_voice->setPhase(VoiceController::Phase::Extracting);
        QCOMPARE(m_updates->resumeCount, 1);
        m_voice->setPresented(true);
        QCOMPARE(m_updates->resumeCount, 2);
        m_voice->setPhase(VoiceController::Phase::Idle);
        QCOMPARE(m_updates->resumeCount, 3);
        m_voice->setPresented(false);
        QCOMPARE(m_updates->resumeCount, 4);
    }

    void permanentDeletionRequestOpensItsConfirmationDialog_data()
    {
        QTest::addColumn<bool>("oneTask");
        QTest::addColumn<bool>("sync");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("destructive");

        QTest::newRow("whole trash") << false << false << QStringLiteral("清空垃圾桶？") << QStringLiteral("清空垃圾桶");
        QTest::newRow("whole trash, sync on") << false << true << QStringLiteral("清空垃圾桶？") << QStringLiteral("清空垃圾桶");
        QTest::newRow("one task") << true << false << QStringLiteral("彻底删除任务？") << QStringLiteral("彻底删除");
        QTest::newRow("one task, sync on") << true << true << QStringLiteral("彻底删除任务？") << QStringLiteral("彻底删除");
    }

    // Title and destructive button depend only on whether the request names one task. Sync changes
    // nothing but the informative text, which gains a trailing note.
    void permanentDeletionRequestOpensItsConfirmationDialog()
    {
        QFETCH(bool, oneTask);
        QFETCH(bool, sync);
        QFETCH(QString, title);
        QFETCH(QString, destructive);
        setTasks({ trashed(Builders::makeTask(QStringLiteral("T"), QStringLiteral("旧任务"))) });
        if (sync) {
            (void)m_store->ensureSyncReplica();
        }
        makeView();
        m_view->show();
        const TrashDeletionRequest request { QUuid::createUuid(),
                                             { QStringLiteral("T") },
                                             oneTask ? std::optional<QString>(QStringLiteral("旧任务")) : std::nullopt };

        m_store->setTrashDeletionRequest(request);

        QMessageBox *dialog = m_view->deletionDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->text(), title);
        const QString note = QStringLiteral("如果已开启同步，此删除也会同步到其他设备。");
        // The body is the request's own message with the sync note appended directly, with no
        // separator in between.
        QCOMPARE(informativeText(dialog), request.message() + (sync ? note : QString()));
        QCOMPARE(buttonTexts(dialog), (QStringList { QStringLiteral("取消"), destructive }));
        // Cancel is the default button, so pressing Enter in the dialog does not delete anything.
        QCOMPARE(dialog->defaultButton()->text(), QStringLiteral("取消"));
    }

    void cancellingDeletionClearsTheRequestOnly()
    {
        setTasks({ trashed(Builders::makeTask(QStringLiteral("T"))) });
        makeView();
        m_view->show();
        const Workspace before = m_store->data();
        m_store->setTrashDeletionRequest(TrashDeletionRequest { QUuid::createUuid(), { QStringLiteral("T") }, std::nullopt });

        m_view->deletionDialog()->findChild<QPushButton *>(QStringLiteral("cancelDeletionButton"))->click();

        QCOMPARE(m_store->trashDeletionRequest(), std::nullopt);
        // Cancelling only clears the request; the workspace must equal the snapshot taken before,
        // and the dialog goes away later.
        QCOMPARE(m_store->data(), before);
        QTRY_VERIFY(!m_view->deletionDialog());
    }

    void confirmingDeletionDeletesTheRequestedTasks()
    {
        setTasks({ trashed(Builders::makeTask(QStringLiteral("T"))), Builders::makeTask(QStringLiteral("A")) });
        makeView();
        m_view->show();
        m_store->setTrashDeletionRequest(TrashDeletionRequest { QUuid::createUuid(), { QStringLiteral("T") }, QStringLiteral("任务") });

        // Confirming deletes only T, the id in the request; A is outside the request and stays.
        m_view->deletionDialog()->findChild<QPushButton *>(QStringLiteral("confirmDeletionButton"))->click();

        QCOMPARE(m_store->trashDeletionRequest(), std::nullopt);
        QVERIFY(!m_store->data().task(QStringLiteral("T")));
        QVERIFY(m_store->data().task(QStringLiteral("A")));
    }

    void clearingTheRequestClosesTheDialog()
    {
        makeView();
        m_view->show();
        // A request with no ids still opens a dialog. Clearing the request in the store closes it:
        // the accessor drops it at once, while the object is deleted later.
        m_store->setTrashDeletionRequest(TrashDeletionRequest { QUuid::createUuid(), {}, std::nullopt });
        QPointer<QMessageBox> dialog = m_view->deletionDialog();

        m_store->setTrashDeletionRequest(std::nullopt);

        QVERIFY(!m_view->deletionDialog());
        QTRY_VERIFY(dialog.isNull());
    }

    void errorAlertShowsTheCurrentErrorUntilDismissed_data()
    {
        QTest::addColumn<bool>("byButton");

        QTest::newRow("知道了") << true;
        QTest::newRow("Escape") << false;
    }

    // Both the button and Escape must clear the store error. In between, a second error must reuse
    // the open alert instead of stacking a new one.
    void errorAlertShowsTheCurrentErrorUntilDismissed()
    {
        QFETCH(bool, byButton);
        makeView();
        m_view->show();

        m_store->setError(QStringLiteral("文件夹不存在，请重新选择。"));
        QMessageBox *alert = m_view->errorAlert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("操作未完成"));
        QCOMPARE(informativeText(alert), QStringLiteral("文件夹不存在，请重新选择。"));
        QCOMPARE(buttonTexts(alert), QStringList { QStringLiteral("知道了") });

        // A later error replaces the text of the alert already shown.
        m_store->setError(QStringLiteral("<b>结束时间必须晚于开始时间</b>"));
        QCOMPARE(m_view->errorAlert(), alert);
        QCOMPARE(informativeText(alert), QStringLiteral("<b>结束时间必须晚于开始时间</b>"));
        // Plain text shows the "<b>" tags as typed instead of rendering them bold.
        QCOMPARE(alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))->textFormat(), Qt::PlainText);

        if (byButton) {
            alert->findChild<QPushButton *>(QStringLiteral("errorAlertButton"))->click();
        } else {
            QTest::keyClick(alert, Qt::Key_Escape);
        }

        QCOMPARE(m_store->error(), QString());
        QTRY_VERIFY(!m_view->errorAlert());
    }

    // Qt sized the alert from its text: a Chinese message without spaces wrapped every ten or
    // so characters in a box about 240 px wide.
    void errorAlertIsWideEnoughToRead()
    {
        makeView();
        m_view->resize(900, 600);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        const QString message = QStringLiteral("无法保存到本机：磁盘已满或数据文件夹不可写。请释放空间后重试，或导出备份以免丢失更改。");

        m_store->setError(message);
        QMessageBox *alert = m_view->errorAlert();
        QVERIFY(alert);
        QTRY_VERIFY(alert->isVisible());

        QVERIFY(alert->width() >= MessageBoxes::kMinimumWidth);
        auto *label = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        // Measuring against line spacing keeps the check valid at any font size.
        const int lineHeight = label->fontMetrics().lineSpacing();
        // Forty-odd characters fit on two or three lines, not five or more.
        QVERIFY2(label->height() < 4 * lineHeight, qPrintable(QString::number(label->height())));
    }

    void everyColourFollowsAThemeSwitch_data()
    {
        QTest::addColumn<bool>("toDark");
        QTest::newRow("浅色 → 深色") << true;
        QTest::newRow("深色 → 浅色") << false;
    }

    // The sidebar, its folder rows, the brand and the footer, as one window sees a switch.
    void everyColourFollowsAThemeSwitch()
    {
        QFETCH(bool, toDark);
        const QPalette start = QApplication::palette();
        // Restores the starting palette on every exit, including a failed QVERIFY, so later tests
        // keep the theme they started with.
        const auto restore = qScopeGuard([&start] { LookComparison::switchTo(start); });
        // Two folders with different colours give the sidebar coloured rows that the switch has to
        // repaint.
        m_store->mutate(false, [](Workspace &workspace) {
            workspace.folders = { Builders::makeFolder(QStringLiteral("A"), QStringLiteral("工作"), QStringLiteral("green")),
                                  Builders::makeFolder(QStringLiteral("B"), QStringLiteral("家"), QStringLiteral("pink")) };
        });
        // Each call builds an independent view with its own fake voice and a sync that is never
        // busy. A view opened after a switch therefore shows the palette current at that moment.
        const auto open = [this] {
            RootView::Services services;
            services.views = ModuleViews::placeholders();
            services.voice = std::make_unique<FakeVoiceController>();
            services.syncIsBusy = [] { return false; };
            services.now = [this] { return m_fixture->clock.now(); };
            services.updates = m_updates.get();
            auto view = std::make_unique<RootView>(*m_store, std::move(services));
            view->resize(1200, 780);
            view->show();
            return view;
        };
        // The first view opens under the opposite palette and then lives through the switch, while
        // the second opens fresh under the target palette. LookComparison lists every place where
        // the two differ.
        LookComparison::switchTo(toDark ? ThemeProvider::lightPalette() : ThemeProvider::darkPalette());
        const std::unique_ptr<RootView> switched = open();

        LookComparison::switchTo(toDark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());

        const std::unique_ptr<RootView> fresh = open();
        const QStringList differences = LookComparison::differences(switched.get(), fresh.get());
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    void aLaunchErrorShowsOnceTheViewRuns()
    {
        // A file that is not valid JSON makes open() record an error before any view exists. The
        // view must still raise the alert once shown, hence the poll.
        m_fixture->writeFile(QStringLiteral("workspace.json"), QByteArrayLiteral("{ not json"));
        m_store = &m_fixture->open();
        QVERIFY(!m_store->error().isEmpty());

        makeView();
        m_view->show();

        QTRY_VERIFY(m_view->errorAlert());
        QVERIFY(informativeText(m_view->errorAlert()).startsWith(QStringLiteral("无法读取本地数据")));
    }
};

QTEST_MAIN(RootViewTest)
#include "rootviewtest.moc"
