#include "shell/sidebarlistmodel.h"

#include "data/store/store.h"
#include "noticeprobe.h"
#include "storecalls.h"
#include "storefixture.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

QList<int> allRoles()
{
    QList<int> roles { Qt::DisplayRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole };
    for (int role = SidebarListModel::KindRole; role <= SidebarListModel::DividerAboveRole; ++role) {
        roles.append(role);
    }
    return roles;
}

} // namespace

class SidebarListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsFollowEveryStoreCallAfterASave_data() { StoreCalls::addRows({ QStringLiteral("all"), QStringLiteral("trash"), QStringLiteral("folder:F1") }); }

    // Counts, folders and the selected list after every kind of store call, including calls
    // that change nothing: the rows a fresh model shows, and inside each row notice the rows as
    // they were.
    void rowsFollowEveryStoreCallAfterASave()
    {
        QFETCH(QString, view);
        QFETCH(int, call);
        StoreFixture fixture;
        Store &store = StoreCalls::openAfterASave(fixture);
        store.setView(view);
        SidebarListModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        NoticeProbe probe(model, allRoles());
        fixture.clock.advance(1);

        StoreCalls::all().at(call).run(store, fixture);

        QVERIFY2(probe.failures().isEmpty(), qPrintable(probe.failures().join(QLatin1Char('\n'))));
        const SidebarListModel fresh(store);
        QCOMPARE(NoticeProbe::describeRows(model, allRoles()), NoticeProbe::describeRows(fresh, allRoles()));
    }
};

QTEST_MAIN(SidebarListModelTest)
#include "sidebarlistmodeltest.moc"
