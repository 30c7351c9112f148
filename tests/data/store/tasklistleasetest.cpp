#include "data/store/tasklistlease.h"

#include "data/store/store.h"
#include "storecalls.h"
#include "storefixture.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class TaskListLeaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storageMovesOnlyWithANoticeAndStaysWithTheLease_data()
    {
        QTest::addColumn<int>("call");

        const QList<StoreCalls::Call> calls = StoreCalls::all();
        for (qsizetype i = 0; i < calls.size(); ++i) {
            QTest::addRow("%s", qPrintable(calls.at(i).name)) << int(i);
        }
    }

    // After a save the list is shared with what the save kept, so any write, and any read
    // through a non-const list, would copy it: whatever a call does, either the tasks keep their
    // storage or the store announces the change, and the storage that went stays readable with
    // the tasks it held until the lease is renewed.
    void storageMovesOnlyWithANoticeAndStaysWithTheLease()
    {
        QFETCH(int, call);
        StoreFixture fixture;
        Store &store = StoreCalls::openAfterASave(fixture);
        TaskListLease lease(store);
        (void)lease.renew();
        const QList<TaskItem> before(store.data().tasks.cbegin(), store.data().tasks.cend());
        const TaskItem *storage = store.data().tasks.constData();
        const quint64 version = store.dataVersion();
        QSignalSpy changes(&store, &Store::dataChanged);
        fixture.clock.advance(1);

        StoreCalls::all().at(call).run(store, fixture);

        if (store.data().tasks.constData() != storage) {
            QVERIFY(changes.count() > 0);
            QVERIFY(store.dataVersion() != version);
            QVERIFY(lease.hasKept());
        }
        if (changes.isEmpty()) {
            QCOMPARE(store.dataVersion(), version);
        }
        const QList<TaskItem> kept = lease.renew();
        if (!kept.isEmpty()) {
            QCOMPARE(kept.constData(), storage);
            QCOMPARE(kept.size(), before.size());
            // A one-task edit in place shows through until the storage goes; nothing else does.
            for (qsizetype i = 0; i < kept.size(); ++i) {
                const TaskItem *now = store.data().task(kept.at(i).id);
                QVERIFY2(kept.at(i) == before.at(i) || (now && kept.at(i) == *now), qPrintable(kept.at(i).id));
            }
        }
        QVERIFY(!lease.hasKept());
    }

    // What keeps the edits of a long list cheap: with a lease out, a one-task edit still changes
    // that task where it is, and the lease keeps nothing.
    void oneTaskEditKeepsTheStorage()
    {
        StoreFixture fixture;
        Store &store = StoreCalls::openAfterASave(fixture);
        TaskListLease lease(store);
        (void)lease.renew();
        const TaskItem *storage = store.data().tasks.constData();
        const TaskItem *task = store.data().task(QStringLiteral("L"));

        store.updateTask(true, QStringLiteral("L"), [](TaskItem &edited) { edited.title = QStringLiteral("买水果"); });

        QCOMPARE(store.data().tasks.constData(), storage);
        QCOMPARE(task->title, QStringLiteral("买水果"));
        QVERIFY(!lease.hasKept());
    }

    // A one-task edit while something else holds the list (a voice capture's copy of the
    // workspace) must copy it: the lease keeps the storage its pointers lead into.
    void oneTaskEditOfASharedListLeavesTheOldStorageWithTheLease()
    {
        StoreFixture fixture;
        Store &store = StoreCalls::openAfterASave(fixture);
        const Workspace held = store.data();
        TaskListLease lease(store);
        (void)lease.renew();
        const TaskItem *task = store.data().task(QStringLiteral("L"));

        store.updateTask(true, QStringLiteral("L"), [](TaskItem &edited) { edited.title = QStringLiteral("买水果"); });

        QVERIFY(store.data().tasks.constData() != held.tasks.constData());
        QVERIFY(lease.hasKept());
        QCOMPARE(task->title, QStringLiteral("买菜"));
    }

    void leaseOutlivesTheStore()
    {
        StoreFixture fixture;
        Store &store = StoreCalls::openAfterASave(fixture);
        auto lease = std::make_unique<TaskListLease>(store);
        (void)lease->renew();
        const TaskItem *task = store.data().task(QStringLiteral("N"));

        fixture.open();

        QVERIFY(lease->hasKept());
        QCOMPARE(task->id, QStringLiteral("N"));
        lease.reset();
    }
};

QTEST_GUILESS_MAIN(TaskListLeaseTest)
#include "tasklistleasetest.moc"
