/*
 * Checks that a LocalSyncReplica, a device identifier together with a sync snapshot, survives
 * encode, JSON text and decode unchanged. It also checks that decode throws DecodingError when the
 * device is absent or not a UUID, or when the snapshot is absent or null.
 */
#include "data/sync/localsyncreplica.h"
#include "builders.h"
#include "data/core/decodingerror.h"
#include "data/sync/syncissue.h"
#include "syncbuilders.h"

#include <QJsonDocument>
#include <QTest>

using namespace SyncBuilders;

class LocalSyncReplicaTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replicaReadsBackAsWritten();
    void decodingRefusesMissingDevicesAndSnapshots_data();
    void decodingRefusesMissingDevicesAndSnapshots();
};

void LocalSyncReplicaTest::replicaReadsBackAsWritten()
{
    LocalSyncReplica replica;
    replica.device = deviceY();
    replica.snapshot
        = SyncSnapshot::seed(Builders::makeWorkspace({ Builders::makeFolder(QStringLiteral("F")) }, { Builders::makeTask(QStringLiteral("T")) }), deviceY());
    const QJsonObject object = replica.encode();
    // The device is written as upper-case UUID text.
    QCOMPARE(object.value(QStringLiteral("device")).toString(), QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002"));
    // Going through indented text rather than only the object also checks that nothing is lost in
    // printing and parsing.
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QCOMPARE(LocalSyncReplica::decode(QJsonDocument::fromJson(text).object()), replica);

    LocalSyncReplica other = replica;
    other.device = deviceX();
    // Equality includes the device, so a replica differing only there is unequal.
    QVERIFY(!(other == replica));
}

void LocalSyncReplicaTest::decodingRefusesMissingDevicesAndSnapshots_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");

    const QByteArray snapshot = R"({"version": 1, "clock": 0, "folders": {}, "tasks": {}})";
    // Lower-case text must decode to the same device as the upper-case form that encode writes.
    QTest::newRow("lower-case device") << QByteArray(R"({"device": "bbbbbbbb-0000-4000-8000-000000000002", "snapshot": )" + snapshot + "}") << true;
    QTest::newRow("device missing") << QByteArray(R"({"snapshot": )" + snapshot + "}") << false;
    QTest::newRow("device not a UUID") << QByteArray(R"({"device": "phone", "snapshot": )" + snapshot + "}") << false;
    QTest::newRow("snapshot missing") << QByteArray(R"({"device": "BBBBBBBB-0000-4000-8000-000000000002"})") << false;
    QTest::newRow("snapshot null") << QByteArray(R"({"device": "BBBBBBBB-0000-4000-8000-000000000002", "snapshot": null})") << false;
}

void LocalSyncReplicaTest::decodingRefusesMissingDevicesAndSnapshots()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);

    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // Guards the rows: malformed JSON would give an empty object and let a refusal row pass for
    // the wrong reason.
    QVERIFY(!object.isEmpty());
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)LocalSyncReplica::decode(object));
        return;
    }
    QCOMPARE(LocalSyncReplica::decode(object).device, deviceY());
}

QTEST_GUILESS_MAIN(LocalSyncReplicaTest)
#include "localsyncreplicatest.moc"
