/*
 * Checks VoiceKeyStore against FakeVoiceKeyBackend, a fake keyring that records each operation
 * name and query and can be made to answer a call with a given status. Each test fills the fake's
 * item and statuses, builds a store around the shared backend, and calls readKey or saveKey. It
 * then compares the thrown DataIssue message, the item left in the fake and the ordered list of
 * keyring calls. Reading is expected to make a single find. Saving tries update first and adds
 * only when update did not take, while blank input becomes a single remove.
 */
#include "voice/service/voicekeystore.h"

#include "fakevoicekeybackend.h"

#include "data/model/dataissue.h"

#include <QTest>

#include <memory>

// Registered so that the optional item and status can be columns in QTest data tables, since
// QFETCH needs a metatype for each column type.
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<VoiceKeyBackend::Status>)

namespace {

using Status = VoiceKeyBackend::Status;
using MaybeStatus = std::optional<Status>;
using MaybeItem = std::optional<QByteArray>;

// Expected DataIssue texts. Comparing exact messages pins which path the store took, for example
// that a failed update and a failed add give different messages.
const QString kReadFailed = QStringLiteral("无法读取密钥环中的AI Key，请在设置中重新保存。");
const QString kInvalid = QStringLiteral("请填写有效的DeepSeek API Key。");
const QString kSaveFailed = QStringLiteral("AI Key保存失败，请重试。");
const QString kAddFailed = QStringLiteral("AI Key保存失败，请检查密钥环权限。");
const QString kClearFailed = QStringLiteral("无法清除AI Key，请重试。");

// Builds a key of exactly `characters` UTF-16 units: the three-character prefix followed by
// characters - 3 letters. For example, keyOfLength(256) is "sk-" plus 253 'a'. Needs characters >=
// 3.
QString keyOfLength(int characters)
{
    return QStringLiteral("sk-") + QString(characters - 3, QLatin1Char('a'));
}

} // namespace

class VoiceKeyStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The store must address one fixed service and account pair; later tests compare every query
    // recorded by the fake with this same value.
    void theItemIsTheVoiceServiceAndTheDeepseekAccount()
    {
        QCOMPARE(VoiceKeyStore::keychainQuery().service, QStringLiteral("local.velmo.voice-ai"));
        QCOMPARE(VoiceKeyStore::keychainQuery().account, QStringLiteral("deepseek"));
        QCOMPARE(VoiceKeyStore::keyPrefix(), QStringLiteral("sk-"));
    }

    // An empty MaybeStatus leaves the fake's find answer unforced. withoutData makes a find report
    // success but hand back no bytes, and that must still count as a read failure.
    void readingGivesTheStoredTextOrTheKeyringsFailure_data()
    {
        QTest::addColumn<MaybeStatus>("status");
        QTest::addColumn<MaybeItem>("item");
        QTest::addColumn<bool>("withoutData");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("failure");

        QTest::newRow("no item gives empty text") << MaybeStatus() << MaybeItem() << false << QString() << QString();
        QTest::newRow("stored key") << MaybeStatus() << MaybeItem("sk-abc") << false << QStringLiteral("sk-abc") << QString();
        // readKey hands stored text back exactly, so trimming and checking the key happen only
        // when saving.
        QTest::newRow("stored text comes back untrimmed and unchecked")
            << MaybeStatus() << MaybeItem(" sk abc\n") << false << QStringLiteral(" sk abc\n") << QString();
        QTest::newRow("Chinese text") << MaybeStatus() << MaybeItem(QStringLiteral("sk-密钥").toUtf8()) << false << QStringLiteral("sk-密钥") << QString();
        QTest::newRow("keyring failure") << MaybeStatus(Status::Failed) << MaybeItem("sk-abc") << false << QString() << kReadFailed;
        QTest::newRow("success without data") << MaybeStatus(Status::Success) << MaybeItem("sk-abc") << true << QString() << kReadFailed;
        // Malformed UTF-8 (stray bytes, a cut-off sequence, an encoded surrogate) must be refused
        // rather than decoded with replacement characters.
        QTest::newRow("bytes that are not UTF-8") << MaybeStatus() << MaybeItem("sk-\xff\xfe") << false << QString() << kReadFailed;
        QTest::newRow("a cut-off UTF-8 sequence") << MaybeStatus() << MaybeItem("sk-\xe5\xaf") << false << QString() << kReadFailed;
        QTest::newRow("an encoded surrogate") << MaybeStatus() << MaybeItem("sk-\xed\xa0\x80") << false << QString() << kReadFailed;
    }

    void readingGivesTheStoredTextOrTheKeyringsFailure()
    {
        QFETCH(MaybeStatus, status);
        QFETCH(MaybeItem, item);
        QFETCH(bool, withoutData);
        QFETCH(QString, key);
        QFETCH(QString, failure);
        auto backend = std::make_shared<FakeVoiceKeyBackend>();
        backend->item = item;
        backend->findStatus = status;
        backend->findWithoutData = withoutData;
        // The store shares ownership of the backend, so the test keeps its own pointer to inspect
        // the fake afterwards.
        const VoiceKeyStore store(backend);

        QString read;
        QString refused;
        // Both strings are compared afterwards, so a row that expects a failure also proves that
        // nothing was read.
        try {
            read = store.readKey();
        } catch (const DataIssue &issue) {
            refused = issue.message();
        }

        QCOMPARE(refused, failure);
        QCOMPARE(read, key);
        // Exactly one find, even when it fails: reading must not retry or call any other
        // operation.
        QCOMPARE(backend->operations, QStringList { QStringLiteral("find") });
        QCOMPARE(backend->queries.first(), VoiceKeyStore::keychainQuery());
    }

    // update, add and remove preset the fake's answer to each operation; operations is the
    // expected sequence of keyring calls, in order.
    void savingTrimsTheKeyAndRefusesLongOrSpacedKeys_data()
    {
        QTest::addColumn<MaybeItem>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<MaybeStatus>("update");
        QTest::addColumn<MaybeStatus>("add");
        QTest::addColumn<MaybeStatus>("remove");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<MaybeItem>("after");
        QTest::addColumn<QStringList>("operations");

        const MaybeItem none;
        const MaybeItem old("sk-old");
        // An empty optional forces no status for that operation, so the fake behaves normally.
        const MaybeStatus real;
        const QStringList update { QStringLiteral("update") };
        const QStringList updateAdd { QStringLiteral("update"), QStringLiteral("add") };
        const QStringList remove { QStringLiteral("remove") };
        const QStringList nothing;

        // With nothing stored, the expected sequence is update then add; with an item already
        // present (the "existing key" row) only update runs.
        QTest::newRow("first key is added") << none << QStringLiteral("sk-new") << real << real << real << QString() << MaybeItem("sk-new") << updateAdd;
        QTest::newRow("surrounding space and line break are trimmed")
            << none << QStringLiteral(" sk-new\n") << real << real << real << QString() << MaybeItem("sk-new") << updateAdd;
        QTest::newRow("existing key is updated") << old << QStringLiteral("sk-new") << real << real << real << QString() << MaybeItem("sk-new") << update;
        QTest::newRow("256 characters") << none << keyOfLength(256) << real << real << real << QString() << MaybeItem(keyOfLength(256).toUtf8()) << updateAdd;
        // The limit is 256 characters. A refused key makes no keyring call at all and leaves the
        // old item in place.
        QTest::newRow("257 characters") << old << keyOfLength(257) << real << real << real << kInvalid << old << nothing;
        // The limit counts user-perceived characters: 255 units plus 'e' and a combining acute
        // accent are 257 code points but 256 characters, so this key is accepted.
        QTest::newRow("257 code points but 256 characters") << none << keyOfLength(255) + QStringLiteral("e\u0301") << real << real << real << QString()
                                                            << MaybeItem((keyOfLength(255) + QStringLiteral("e\u0301")).toUtf8()) << updateAdd;
        QTest::newRow("space inside") << old << QStringLiteral("sk-ab cd") << real << real << real << kInvalid << old << nothing;
        QTest::newRow("tab inside") << old << QStringLiteral("sk-ab\tcd") << real << real << real << kInvalid << old << nothing;
        QTest::newRow("ideographic space inside") << old << QStringLiteral("sk-ab\u3000cd") << real << real << real << kInvalid << old << nothing;
        QTest::newRow("no prefix") << old << QStringLiteral("abcdef") << real << real << real << kInvalid << old << nothing;
        // The prefix check is case-sensitive, and the bare prefix with nothing after it passes.
        QTest::newRow("prefix in capitals") << old << QStringLiteral("SK-abcdef") << real << real << real << kInvalid << old << nothing;
        QTest::newRow("prefix alone is enough") << none << QStringLiteral("sk-") << real << real << real << QString() << MaybeItem("sk-") << updateAdd;
        // A failed update is reported with no fallback to add. A failed add, or an add answering
        // ItemNotFound, gets its own message and leaves nothing stored.
        QTest::newRow("update refused") << old << QStringLiteral("sk-new") << MaybeStatus(Status::Failed) << real << real << kSaveFailed << old << update;
        QTest::newRow("add refused") << none << QStringLiteral("sk-new") << real << MaybeStatus(Status::Failed) << real << kAddFailed << none << updateAdd;
        QTest::newRow("add answered item not found") << none << QStringLiteral("sk-new") << real << MaybeStatus(Status::ItemNotFound) << real << kAddFailed
                                                     << none << updateAdd;
        // Empty or whitespace-only input clears the item with one remove, and removing when
        // nothing is stored still succeeds.
        QTest::newRow("empty text clears") << old << QString() << real << real << real << QString() << none << remove;
        QTest::newRow("spaces only clear") << old << QStringLiteral("  \n ") << real << real << real << QString() << none << remove;
        QTest::newRow("clearing nothing succeeds") << none << QString() << real << real << real << QString() << none << remove;
        QTest::newRow("clear refused") << old << QString() << real << real << MaybeStatus(Status::Failed) << kClearFailed << old << remove;
    }

    void savingTrimsTheKeyAndRefusesLongOrSpacedKeys()
    {
        QFETCH(MaybeItem, before);
        QFETCH(QString, typed);
        QFETCH(MaybeStatus, update);
        QFETCH(MaybeStatus, add);
        QFETCH(MaybeStatus, remove);
        QFETCH(QString, failure);
        QFETCH(MaybeItem, after);
        QFETCH(QStringList, operations);
        auto backend = std::make_shared<FakeVoiceKeyBackend>();
        backend->item = before;
        backend->updateStatus = update;
        backend->addStatus = add;
        backend->removeStatus = remove;
        const VoiceKeyStore store(backend);

        QString refused;
        try {
            store.saveKey(typed);
        } catch (const DataIssue &issue) {
            refused = issue.message();
        }

        QCOMPARE(refused, failure);
        QCOMPARE(backend->item, after);
        QCOMPARE(backend->operations, operations);
        // Every keyring call, whatever its kind, must carry the same service and account query.
        for (const VoiceKeyQuery &query : std::as_const(backend->queries)) {
            QCOMPARE(query, VoiceKeyStore::keychainQuery());
        }
    }

    // The second save must update the item made by the first rather than add another, and the
    // fake's protectedOnAdd flag must be set by that single add.
    void savingTwiceKeepsOneItemAndItsProtection()
    {
        auto backend = std::make_shared<FakeVoiceKeyBackend>();
        const VoiceKeyStore store(backend);

        store.saveKey(QStringLiteral("sk-first"));
        store.saveKey(QStringLiteral("sk-second"));

        QCOMPARE(backend->adds, 1);
        QVERIFY(backend->protectedOnAdd);
        QCOMPARE(store.readKey(), QStringLiteral("sk-second"));
    }

    // Neither saveKey call may throw, although the second remove finds nothing left to clear.
    void clearingTwiceSucceedsBothTimes()
    {
        auto backend = std::make_shared<FakeVoiceKeyBackend>();
        backend->item = QByteArray("sk-old");
        const VoiceKeyStore store(backend);

        store.saveKey(QString());
        store.saveKey(QStringLiteral(" "));

        QCOMPARE(store.readKey(), QString());
    }
};

// Creates a QCoreApplication only, since nothing here needs widgets.
QTEST_GUILESS_MAIN(VoiceKeyStoreTest)
#include "voicekeystoretest.moc"
