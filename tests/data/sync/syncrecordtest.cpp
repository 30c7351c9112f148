/*
 * Exercises the per-record sync format for folder and task records. It covers decoding JSON, with
 * its split between refusal, noted flaws and accepted defaults, and encoding tombstones and live
 * values. It also covers stamping local edits with a revision and merging two copies of one
 * record. Each data-driven slot pairs a _data function, which builds rows from the shared
 * builders, with a body that fetches the columns and runs one call on them. Expected records are
 * built with the same helpers and compared whole, so the checks rest on the record types'
 * equality.
 */
#include "data/sync/syncrecord.h"
#include "builders.h"
#include "data/core/decodingerror.h"
#include "data/sync/syncissue.h"
#include "syncbuilders.h"

#include <QJsonDocument>
#include <QTest>

using namespace SyncBuilders;

// QtTest runs each row of a _data slot's table through the slot of the same name without the
// suffix.
class SyncRecordTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderRecordsReadMissingValuesAsTombstonesAndRefuseWrongShapes_data();
    void folderRecordsReadMissingValuesAsTombstonesAndRefuseWrongShapes();
    void taskRecordsNoteMissingDeterministicKeysAndRefuseWrongTypes_data();
    void taskRecordsNoteMissingDeterministicKeysAndRefuseWrongTypes();
    void tombstoneIsWrittenWithoutValue();
    void liveRecordRoundTrip();
    void equivalentEditNamesAreInvalid();
    void stampingGivesEveryChangedFieldTheNewRevision_data();
    void stampingGivesEveryChangedFieldTheNewRevision();
    void mergingTakesTheLaterPresenceThenMergesFieldByField_data();
    void mergingTakesTheLaterPresenceThenMergesFieldByField();
};

namespace {
// Spliced into every decoded record here; the folder test checks that it reads back as revision(5,
// deviceX()), so this device text must stay in step with deviceX.
const QByteArray presenceJson = R"("presence": {"tick": 5, "device": "AAAAAAAA-0000-4000-8000-000000000001"})";

// Returns an empty object when the text fails to parse or is not an object, which is why callers
// first check the result is non-empty, so a malformed literal cannot pass as a refusal.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Fixes the id and updatedAt so two calls build equal items; the stamp and merge rows compare
// whole records and would differ on any clock-derived field.
TaskItem task(const QString &title = QStringLiteral("任务"))
{
    TaskItem item = Builders::makeTask(QStringLiteral("T1"), title);
    item.updatedAt = Instant::fromSecondsSinceReference(100);
    return item;
}
} // namespace

void SyncRecordTest::folderRecordsReadMissingValuesAsTombstonesAndRefuseWrongShapes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("tombstone");

    // Each row gives the record text, whether decoding must succeed, and, if it does, whether it
    // yields a tombstone.
    QTest::newRow("live") << QByteArray("{\"value\": {\"id\": \"F\", \"name\": \"工作\", \"color\": \"blue\"}, " + presenceJson + ", \"edits\": {}}") << true
                          << false;
    // An absent and a null value both read as deleted; edits and presence stay mandatory, as the
    // next three rows show.
    QTest::newRow("missing value is a tombstone") << QByteArray("{" + presenceJson + ", \"edits\": {}}") << true << true;
    QTest::newRow("null value is a tombstone") << QByteArray("{\"value\": null, " + presenceJson + ", \"edits\": {}}") << true << true;
    QTest::newRow("edits missing") << QByteArray("{" + presenceJson + "}") << false << false;
    QTest::newRow("edits null") << QByteArray("{" + presenceJson + ", \"edits\": null}") << false << false;
    QTest::newRow("presence missing") << QByteArray(R"({"edits": {}})") << false << false;
    QTest::newRow("edit not an object") << QByteArray("{" + presenceJson + R"(, "edits": {"name": 5}})") << false << false;
    // A tick must be an integer: 1.5 is refused rather than truncated to 1, so no two readers can
    // take different revisions from one file.
    QTest::newRow("edit with fractional tick") << QByteArray("{" + presenceJson
                                                             + R"(, "edits": {"name": {"tick": 1.5, "device": "AAAAAAAA-0000-4000-8000-000000000001"}}})")
                                               << false << false;
    QTest::newRow("value not an object") << QByteArray("{\"value\": 3, " + presenceJson + ", \"edits\": {}}") << false << false;
    // A folder value must carry each of its fields; a missing color refuses the record instead of
    // taking a default.
    QTest::newRow("folder value without color") << QByteArray("{\"value\": {\"id\": \"F\", \"name\": \"工作\"}, " + presenceJson + ", \"edits\": {}}") << false
                                                << false;
}

void SyncRecordTest::folderRecordsReadMissingValuesAsTombstonesAndRefuseWrongShapes()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    QFETCH(bool, tombstone);

    const QJsonObject object = parse(json);
    // Guards against a typo in the literal making parse return an empty object that would throw
    // for the wrong reason.
    QVERIFY(!object.isEmpty());
    if (!valid) {
        // The (void) cast discards a value the check never uses; only the exception type matters.
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)SyncFolderRecord::decode(object));
        return;
    }
    const SyncFolderRecord record = SyncFolderRecord::decode(object);
    QCOMPARE(record.isTombstone(), tombstone);
    // Both valid rows share presenceJson, so live and tombstone records alike must keep tick 5
    // from deviceX.
    QCOMPARE(record.presence, revision(5, deviceX()));
}

// Read decodes with no flaw; Flawed decodes when a flag is passed but sets it for a missing key;
// Refused throws even with the flag.
enum class Reading { Read, Flawed, Refused };
Q_DECLARE_METATYPE(Reading)

void SyncRecordTest::taskRecordsNoteMissingDeterministicKeysAndRefuseWrongTypes_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<Reading>("reading");

    // Without these keys the model's reading defaults would read the clock or make a random id,
    // so two reads of one file would differ and devices would never converge. Reading notes
    // their absence (Flawed) and leaves the refusal to validation; a wrong type fails at once.
    QTest::newRow("complete") << QByteArray(
        R"({"id": "T", "title": "a", "notes": "", "priority": 0, "allDay": true, "createdAt": 1, "updatedAt": 2, "order": 3})")
                              << Reading::Read;
    // notes, priority and allDay may be omitted because their defaults do not depend on the clock
    // or on randomness.
    QTest::newRow("deterministic defaults may be absent")
        << QByteArray(R"({"id": "T", "title": "a", "createdAt": 1, "updatedAt": 2, "order": 3})") << Reading::Read;
    QTest::newRow("id missing") << QByteArray(R"({"title": "a", "createdAt": 1, "updatedAt": 2, "order": 3})") << Reading::Flawed;
    QTest::newRow("id null") << QByteArray(R"({"id": null, "title": "a", "createdAt": 1, "updatedAt": 2, "order": 3})") << Reading::Flawed;
    QTest::newRow("createdAt missing") << QByteArray(R"({"id": "T", "title": "a", "updatedAt": 2, "order": 3})") << Reading::Flawed;
    QTest::newRow("updatedAt missing") << QByteArray(R"({"id": "T", "title": "a", "createdAt": 1, "order": 3})") << Reading::Flawed;
    QTest::newRow("updatedAt null") << QByteArray(R"({"id": "T", "title": "a", "createdAt": 1, "updatedAt": null, "order": 3})") << Reading::Flawed;
    QTest::newRow("order missing") << QByteArray(R"({"id": "T", "title": "a", "createdAt": 1, "updatedAt": 2})") << Reading::Flawed;
    // title is not among the noted keys, so its absence refuses at once instead of being flagged.
    QTest::newRow("title missing") << QByteArray(R"({"id": "T", "createdAt": 1, "updatedAt": 2, "order": 3})") << Reading::Refused;
    QTest::newRow("priority as text") << QByteArray(R"({"id": "T", "title": "a", "priority": "1", "createdAt": 1, "updatedAt": 2, "order": 3})")
                                      << Reading::Refused;
    // A wrong type outranks a missing key: this row is refused although a missing order alone
    // would only be flawed.
    QTest::newRow("order missing and priority as text")
        << QByteArray(R"({"id": "T", "title": "a", "priority": "1", "createdAt": 1, "updatedAt": 2})") << Reading::Refused;
}

void SyncRecordTest::taskRecordsNoteMissingDeterministicKeysAndRefuseWrongTypes()
{
    QFETCH(QByteArray, value);
    QFETCH(Reading, reading);

    // Every value is wrapped in the same envelope, so only the value decides the outcome.
    const QJsonObject object = parse("{\"value\": " + value + ", " + presenceJson + ", \"edits\": {}}");
    QVERIFY(!object.isEmpty());
    if (reading == Reading::Refused) {
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)SyncTaskRecord::decode(object));
        bool flawed = false;
        // Passing a flag must not soften a type error into a noted flaw.
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)SyncTaskRecord::decode(object, &flawed));
        return;
    }
    bool flawed = false;
    (void)SyncTaskRecord::decode(object, &flawed);
    // flawed is set only for the noted keys; a complete value or one with omitted deterministic
    // defaults leaves it false.
    QCOMPARE(flawed, reading == Reading::Flawed);
    if (reading == Reading::Flawed) {
        // Read alone, with no validation to come, the record is refused with validation's message.
        try {
            (void)SyncTaskRecord::decode(object);
            // Reached only if decoding without a flag returns; any exception other than SyncIssue
            // escapes the catch and also fails the test.
            QFAIL("a record without a deterministic key was accepted");
        } catch (const SyncIssue &issue) {
            QCOMPARE(issue.issueCase(), SyncIssue::Case::invalidData);
        }
        return;
    }
    // Both Read rows expect an empty notes and allDay true, whether those keys were written or
    // omitted.
    const SyncTaskRecord first = SyncTaskRecord::decode(object);
    QVERIFY(first.value);
    QCOMPARE(first.value->notes, QString());
    QCOMPARE(first.value->allDay, true);
    QCOMPARE(first.value->updatedAt, Instant::fromSecondsSinceReference(2));
    // Decoding the same object twice must give equal records, the convergence the comment above
    // asks for.
    QCOMPARE(SyncTaskRecord::decode(object), first);
}

void SyncRecordTest::tombstoneIsWrittenWithoutValue()
{
    // A tombstone at tick 9 from deviceY, with no edits.
    const SyncTaskRecord record = tombstone<TaskItem>(revision(9, deviceY()));
    const QJsonObject object = record.encode();
    // The value key is left out entirely rather than written as null, though decoding accepts
    // both.
    QVERIFY(!object.contains(QStringLiteral("value")));
    QVERIFY(object.value(QStringLiteral("edits")).isObject());
    QVERIFY(object.value(QStringLiteral("edits")).toObject().isEmpty());
    // The round trip through encode keeps the tombstone state and its presence.
    QCOMPARE(SyncTaskRecord::decode(object), record);
}

void SyncRecordTest::liveRecordRoundTrip()
{
    TaskItem value = task();
    value.notes = QStringLiteral("备注");
    value.folderID = QStringLiteral("F");
    // Fractional seconds down to a microsecond, a half and a quarter must compare equal after
    // passing through JSON numbers.
    value.start = Instant::fromSecondsSinceReference(1000.000001);
    value.end = Instant::fromSecondsSinceReference(2000.5);
    value.allDay = false;
    value.completedAt = Instant::fromSecondsSinceReference(3000.25);
    const SyncTaskRecord record = taskRecord(value, revision(5, deviceX()), { { QStringLiteral("title"), revision(7, deviceY()) } });

    const QByteArray text = QJsonDocument(record.encode()).toJson(QJsonDocument::Compact);
    // deletedAt is unset on this item, and the compact text must not name it at all.
    QVERIFY(!text.contains("deletedAt"));
    QCOMPARE(SyncTaskRecord::decode(parse(text)), record);
}

void SyncRecordTest::equivalentEditNamesAreInvalid()
{
    // "é" precomposed and decomposed name the same field.
    const QByteArray json = "{" + presenceJson
        + ", \"edits\": {\"\xC3\xA9\": {\"tick\": 1, \"device\": \"AAAAAAAA-0000-4000-8000-000000000001\"}, \"e\xCC\x81\": {\"tick\": 2, \"device\": "
          "\"AAAAAAAA-0000-4000-8000-000000000001\"}}}";
    const QJsonObject object = parse(json);
    // QJsonObject keeps both spellings as distinct keys, so the refusal has to come from the
    // record's own comparison of edit names.
    QCOMPARE(object.value(QStringLiteral("edits")).toObject().size(), 2);
    try {
        (void)SyncFolderRecord::decode(object);
        QFAIL("equivalent edit names were accepted");
    } catch (const SyncIssue &issue) {
        QCOMPARE(issue.issueCase(), SyncIssue::Case::invalidData);
    }
}

// QFETCH of these column types needs them declared as metatypes.
Q_DECLARE_METATYPE(SyncTaskRecord)
Q_DECLARE_METATYPE(std::optional<TaskItem>)

void SyncRecordTest::stampingGivesEveryChangedFieldTheNewRevision_data()
{
    QTest::addColumn<SyncTaskRecord>("record");
    QTest::addColumn<std::optional<TaskItem>>("before");
    QTest::addColumn<std::optional<TaskItem>>("after");
    QTest::addColumn<SyncTaskRecord>("expected");

    // now matches the revision the test body passes to stamp: tick 20 on deviceY.
    const SyncRevision presence = revision(10, deviceX());
    const SyncRevision now = revision(20, deviceY());
    const TaskItem base = task();
    const SyncTaskRecord live = taskRecord(base, presence);

    TaskItem renamed = base;
    renamed.title = QStringLiteral("新标题");
    renamed.priority = 2;
    TaskItem renamedInRecord = base;
    renamedInRecord.title = QStringLiteral("新标题");
    renamedInRecord.priority = 2;
    // Both changed fields take now, while presence stays at 10 because the item stays alive.
    QTest::newRow("title and priority share the revision")
        << live << std::optional(base) << std::optional(renamed)
        << taskRecord(renamedInRecord, presence, { { QStringLiteral("title"), now }, { QStringLiteral("priority"), now } });

    TaskItem trashed = base;
    trashed.deletedAt = Instant::fromSecondsSinceReference(50);
    // Moving to trash is an edit of the trash unit, not a deletion: the value stays and presence
    // is unchanged.
    QTest::newRow("trash keeps the presence") << live << std::optional(base) << std::optional(trashed)
                                              << taskRecord(trashed, presence, { { QStringLiteral("trash"), now } });

    TaskItem scheduled = base;
    scheduled.start = Instant::fromSecondsSinceReference(500);
    scheduled.end = Instant::fromSecondsSinceReference(900);
    scheduled.allDay = false;
    TaskItem timedOnly = scheduled;
    timedOnly.allDay = true;
    // The record holds another device's newer range; flipping allDay here takes start and end
    // along from this edit, so the three never mix.
    TaskItem recordRange = base;
    recordRange.start = Instant::fromSecondsSinceReference(700);
    recordRange.allDay = false;
    // Only allDay differs between before and after, yet the timing unit is stamped and the
    // expected value comes whole from after, replacing the record's start of 700.
    QTest::newRow("allDay alone stamps the whole timing")
        << taskRecord(recordRange, presence, { { QStringLiteral("timing"), revision(15, deviceX()) } }) << std::optional(scheduled) << std::optional(timedOnly)
        << taskRecord(timedOnly, presence, { { QStringLiteral("timing"), now } });

    TaskItem recordTitle = base;
    recordTitle.title = QStringLiteral("另一台设备的标题");
    TaskItem withNotes = base;
    withNotes.notes = QStringLiteral("备注");
    TaskItem expectedNotes = recordTitle;
    expectedNotes.notes = QStringLiteral("备注");
    // Before and after differ only in notes, so the other device's title edit at tick 15 survives
    // and notes is added at now.
    QTest::newRow("untouched units keep the record's content")
        << taskRecord(recordTitle, presence, { { QStringLiteral("title"), revision(15, deviceX()) } }) << std::optional(base) << std::optional(withNotes)
        << taskRecord(expectedNotes, presence, { { QStringLiteral("title"), revision(15, deviceX()) }, { QStringLiteral("notes"), now } });

    TaskItem touched = base;
    touched.updatedAt = Instant::fromSecondsSinceReference(999);
    // updatedAt belongs to no field unit, so changing only it leaves the record, presence
    // included, as it was.
    QTest::newRow("updatedAt alone is no unit") << live << std::optional(base) << std::optional(touched) << live;

    // Going from present to absent drops the value and every edit, leaving a tombstone whose
    // presence is now.
    QTest::newRow("deletion leaves a tombstone") << taskRecord(base, presence, { { QStringLiteral("title"), revision(15, deviceX()) } }) << std::optional(base)
                                                 << std::optional<TaskItem>() << tombstone<TaskItem>(now);
    // A new item over a tombstone yields a live record at now with no edits; the old presence of
    // 10 is not kept.
    QTest::newRow("re-creation starts afresh") << tombstone<TaskItem>(presence) << std::optional<TaskItem>() << std::optional(renamed)
                                               << taskRecord(renamed, now);
    // before is present although the record is a tombstone; the result matches re-creation, so the
    // record's state decides, not before.
    QTest::newRow("an edit of a tombstoned item replaces it")
        << tombstone<TaskItem>(presence) << std::optional(base) << std::optional(renamed) << taskRecord(renamed, now);
    QTest::newRow("no change does nothing") << live << std::optional(base) << std::optional(base) << live;
    // With neither side present there is nothing to stamp, even though the record is live.
    QTest::newRow("both absent does nothing") << live << std::optional<TaskItem>() << std::optional<TaskItem>() << live;
}

void SyncRecordTest::stampingGivesEveryChangedFieldTheNewRevision()
{
    QFETCH(SyncTaskRecord, record);
    QFETCH(std::optional<TaskItem>, before);
    QFETCH(std::optional<TaskItem>, after);
    QFETCH(SyncTaskRecord, expected);

    // stamp changes the fetched record in place, so the comparison is against its new state.
    record.stamp(before, after, revision(20, deviceY()), SyncFields::taskFields());
    QCOMPARE(record, expected);
}

void SyncRecordTest::mergingTakesTheLaterPresenceThenMergesFieldByField_data()
{
    QTest::addColumn<SyncTaskRecord>("mine");
    QTest::addColumn<SyncTaskRecord>("theirs");
    QTest::addColumn<SyncTaskRecord>("expected");

    const QUuid x = deviceX();
    const QUuid y = deviceY();
    const TaskItem base = task();
    TaskItem titled = base;
    titled.title = QStringLiteral("X 的标题");

    // Presence 200 beats 100 despite the title edit at 500: the newer presence takes the whole
    // record before any field is compared.
    QTest::newRow("newer tombstone beats a later field edit") << taskRecord(titled, revision(100, x), { { QStringLiteral("title"), revision(500, x) } })
                                                              << tombstone<TaskItem>(revision(200, y)) << tombstone<TaskItem>(revision(200, y));
    // A live record at presence 300 replaces the tombstone at 200 entirely.
    QTest::newRow("re-creation beats the tombstone") << tombstone<TaskItem>(revision(200, y)) << taskRecord(base, revision(300, x))
                                                     << taskRecord(base, revision(300, x));

    TaskItem notes = base;
    notes.notes = QStringLiteral("Y 的备注");
    TaskItem both = titled;
    both.notes = notes.notes;
    // With equal presence each field goes to the side with the higher edit, so title from mine at
    // 10 and notes from theirs at 12 combine, and both edits are kept.
    QTest::newRow("equal presence merges field by field")
        << taskRecord(titled, revision(1, x), { { QStringLiteral("title"), revision(10, x) } })
        << taskRecord(notes, revision(1, x), { { QStringLiteral("notes"), revision(12, y) } })
        << taskRecord(both, revision(1, x), { { QStringLiteral("title"), revision(10, x) }, { QStringLiteral("notes"), revision(12, y) } });

    TaskItem yTitle = base;
    yTitle.title = QStringLiteral("Y 的标题");
    // Ties on tick break by device; this row and the next, run in both directions, require deviceY
    // to order above deviceX so the result is the same whichever side receives.
    QTest::newRow("equal ticks: greater device wins") << taskRecord(titled, revision(1, x), { { QStringLiteral("title"), revision(10, x) } })
                                                      << taskRecord(yTitle, revision(1, x), { { QStringLiteral("title"), revision(10, y) } })
                                                      << taskRecord(yTitle, revision(1, x), { { QStringLiteral("title"), revision(10, y) } });
    QTest::newRow("equal ticks: greater device keeps its own") << taskRecord(yTitle, revision(1, x), { { QStringLiteral("title"), revision(10, y) } })
                                                               << taskRecord(titled, revision(1, x), { { QStringLiteral("title"), revision(10, x) } })
                                                               << taskRecord(yTitle, revision(1, x), { { QStringLiteral("title"), revision(10, y) } });

    TaskItem urgent = base;
    urgent.priority = 3;
    // When neither side has any edit, mine's content stands even though theirs differs in
    // priority.
    QTest::newRow("no edits on either side: receiver keeps its content")
        << taskRecord(base, revision(1, x)) << taskRecord(urgent, revision(1, x)) << taskRecord(base, revision(1, x));
    // The expected result takes theirs' priority of 3 and keeps no edit, so mine's edit at tick 2,
    // below the presence, loses rather than being lifted to 5.
    QTest::newRow("an edit lower than the presence is used unchanged") << taskRecord(base, revision(5, x), { { QStringLiteral("priority"), revision(2, y) } })
                                                                       << taskRecord(urgent, revision(5, x)) << taskRecord(urgent, revision(5, x));
    QTest::newRow("equal presence, receiver tombstone wins")
        << tombstone<TaskItem>(revision(4, x)) << taskRecord(base, revision(4, x)) << tombstone<TaskItem>(revision(4, x));
    // At equal presence the receiver, mine, decides whether the record is live or a tombstone, in
    // both directions.
    QTest::newRow("equal presence, receiver live wins")
        << taskRecord(base, revision(4, x)) << tombstone<TaskItem>(revision(4, x)) << taskRecord(base, revision(4, x));
    TaskItem later = base;
    later.updatedAt = Instant::fromSecondsSinceReference(5000);
    // updatedAt is taken with the record rather than field by field, so mine's value stays at
    // equal presence even though theirs is later.
    QTest::newRow("updatedAt comes from the receiver at record level")
        << taskRecord(base, revision(4, x)) << taskRecord(later, revision(4, x)) << taskRecord(base, revision(4, x));
}

void SyncRecordTest::mergingTakesTheLaterPresenceThenMergesFieldByField()
{
    QFETCH(SyncTaskRecord, mine);
    QFETCH(SyncTaskRecord, theirs);
    QFETCH(SyncTaskRecord, expected);

    // mine is the receiver and theirs the incoming copy; merging returns the result for
    // comparison.
    QCOMPARE(mine.merging(theirs, SyncFields::taskFields()), expected);
}

QTEST_GUILESS_MAIN(SyncRecordTest)
#include "syncrecordtest.moc"
