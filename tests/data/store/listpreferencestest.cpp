/*
 * Checks that each list sort and grouping value maps to its file text and back, and how whole
 * preference files decode and encode. Each slot is fed rows by its `_data` partner. The text rows
 * check `ListPreferences::text` against `sortNamed`/`groupingNamed`, and the rejection rows show
 * that lookups are exact. The decode rows separate texts that fall back to Date from JSON shapes
 * that make decode throw. The last slot pins the exact encoded bytes for two cases and round-trips
 * all sixteen sort and grouping pairs.
 */
#include "data/store/listpreferences.h"

#include <QTest>

#include <exception>

// The one place sort and grouping are text: every value's text both ways, and what a damaged
// or foreign "list-preferences.json" reads as.
class ListPreferencesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortValuesReadAndWriteTheirFileText_data();
    void sortValuesReadAndWriteTheirFileText();
    void groupingValuesReadAndWriteTheirFileText_data();
    void groupingValuesReadAndWriteTheirFileText();
    void textsNamingNoValueReadAsNone_data();
    void textsNamingNoValueReadAsNone();
    void decodingReadsUnknownTextsAsDateAndRefusesWrongTypes_data();
    void decodingReadsUnknownTextsAsDateAndRefusesWrongTypes();
    void encodingWritesCompactSortedKeysThatDecodeBack();
};

void ListPreferencesTest::sortValuesReadAndWriteTheirFileText_data()
{
    QTest::addColumn<TaskList::Sort>("sort");
    QTest::addColumn<QString>("text");
    // Each row pairs a value with the exact lower-case text the file holds, and the same row is
    // checked in both directions.
    QTest::newRow("date") << TaskList::Sort::Date << QStringLiteral("date");
    QTest::newRow("priority") << TaskList::Sort::Priority << QStringLiteral("priority");
    QTest::newRow("title") << TaskList::Sort::Title << QStringLiteral("title");
    QTest::newRow("manual") << TaskList::Sort::Manual << QStringLiteral("manual");
}

void ListPreferencesTest::sortValuesReadAndWriteTheirFileText()
{
    QFETCH(TaskList::Sort, sort);
    QFETCH(QString, text);
    QCOMPARE(ListPreferences::text(sort), text);
    // `value_or(TaskList::Sort(-1))` turns a failed lookup into a value that no row expects, so a
    // miss fails the comparison instead of dereferencing an empty optional.
    QCOMPARE(ListPreferences::sortNamed(text).value_or(TaskList::Sort(-1)), sort);
}

void ListPreferencesTest::groupingValuesReadAndWriteTheirFileText_data()
{
    QTest::addColumn<TaskList::Grouping>("grouping");
    QTest::addColumn<QString>("text");
    QTest::newRow("date") << TaskList::Grouping::Date << QStringLiteral("date");
    QTest::newRow("priority") << TaskList::Grouping::Priority << QStringLiteral("priority");
    QTest::newRow("folder") << TaskList::Grouping::Folder << QStringLiteral("folder");
    QTest::newRow("none") << TaskList::Grouping::None << QStringLiteral("none");
}

void ListPreferencesTest::groupingValuesReadAndWriteTheirFileText()
{
    QFETCH(TaskList::Grouping, grouping);
    QFETCH(QString, text);
    QCOMPARE(ListPreferences::text(grouping), text);
    // Same guard as for sort: -1 matches no Grouping row.
    QCOMPARE(ListPreferences::groupingNamed(text).value_or(TaskList::Grouping(-1)), grouping);
}

void ListPreferencesTest::textsNamingNoValueReadAsNone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noSort");
    QTest::addColumn<bool>("noGrouping");
    // An empty string names nothing and neither lookup supplies a default; decode, by contrast,
    // turns unknown texts into Date.
    QTest::newRow("empty") << QString() << true << true;
    // Lookups are case-sensitive, so a capitalised form of a valid text still misses.
    QTest::newRow("other case") << QStringLiteral("Manual") << true << true;
    // Texts are not trimmed, so one leading space is enough to miss.
    QTest::newRow("padded") << QStringLiteral(" date") << true << true;
    // The enumerator's spelling "None" is not the file text "none", so enum key names are not
    // accepted.
    QTest::newRow("an enum key") << QStringLiteral("None") << true << true;
    // Full-width letters are not folded to ASCII before matching.
    QTest::newRow("full-width letters") << QStringLiteral("ｄａｔｅ") << true << true;
    // The two vocabularies are separate: "folder" exists only for grouping and "title" only for
    // sort, so each reads as none on the other side.
    QTest::newRow("a grouping is no sort") << QStringLiteral("folder") << true << false;
    QTest::newRow("a sort is no grouping") << QStringLiteral("title") << false << true;
}

void ListPreferencesTest::textsNamingNoValueReadAsNone()
{
    QFETCH(QString, text);
    QFETCH(bool, noSort);
    QFETCH(bool, noGrouping);
    // Negating `has_value` and comparing it to the flag checks both a hit and a miss with one line
    // per lookup.
    QCOMPARE(!ListPreferences::sortNamed(text).has_value(), noSort);
    QCOMPARE(!ListPreferences::groupingNamed(text).has_value(), noGrouping);
}

void ListPreferencesTest::decodingReadsUnknownTextsAsDateAndRefusesWrongTypes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<TaskList::Sort>("sort");
    QTest::addColumn<TaskList::Grouping>("grouping");

    // Key order inside the object does not matter: this row lists grouping first and the next row
    // lists sort first.
    QTest::newRow("title and folder") << QByteArray(R"({"grouping":"folder","sort":"title"})") << false << TaskList::Sort::Title << TaskList::Grouping::Folder;
    QTest::newRow("manual and none, other key order") << QByteArray(R"({"sort":"manual","grouping":"none"})") << false << TaskList::Sort::Manual
                                                      << TaskList::Grouping::None;
    // Unknown keys such as zoom are skipped without error.
    QTest::newRow("extra keys ignored") << QByteArray(R"({"sort":"priority","grouping":"priority","zoom":2})") << false << TaskList::Sort::Priority
                                        << TaskList::Grouping::Priority;
    // A string that names no value is not an error: decode falls back to Date for that field
    // alone, and the other field still reads normally.
    QTest::newRow("unknown sort reads as date") << QByteArray(R"({"sort":"size","grouping":"none"})") << false << TaskList::Sort::Date
                                                << TaskList::Grouping::None;
    QTest::newRow("unknown grouping reads as date") << QByteArray(R"({"sort":"title","grouping":"tag"})") << false << TaskList::Sort::Title
                                                    << TaskList::Grouping::Date;
    // Because lookup is case-sensitive, both "Title" and "NONE" miss and both fields become Date.
    QTest::newRow("other case reads as date") << QByteArray(R"({"sort":"Title","grouping":"NONE"})") << false << TaskList::Sort::Date
                                              << TaskList::Grouping::Date;
    QTest::newRow("empty texts read as date") << QByteArray(R"({"sort":"","grouping":""})") << false << TaskList::Sort::Date << TaskList::Grouping::Date;
    // A value of the wrong JSON type, unlike an unknown string, makes decode throw; the Date
    // columns in refused rows are never compared.
    QTest::newRow("sort a number") << QByteArray(R"({"sort":1,"grouping":"none"})") << true << TaskList::Sort::Date << TaskList::Grouping::Date;
    QTest::newRow("grouping null") << QByteArray(R"({"sort":"title","grouping":null})") << true << TaskList::Sort::Date << TaskList::Grouping::Date;
    QTest::newRow("grouping an array") << QByteArray(R"({"sort":"title","grouping":["none"]})") << true << TaskList::Sort::Date << TaskList::Grouping::Date;
    QTest::newRow("sort a boolean") << QByteArray(R"({"sort":true,"grouping":"none"})") << true << TaskList::Sort::Date << TaskList::Grouping::Date;
    // A missing key is refused as well, not defaulted.
    QTest::newRow("grouping missing") << QByteArray(R"({"sort":"title"})") << true << TaskList::Sort::Date << TaskList::Grouping::Date;
    // A top-level array, non-JSON text and an empty byte array are each refused as a whole.
    QTest::newRow("not an object") << QByteArray(R"(["title","none"])") << true << TaskList::Sort::Date << TaskList::Grouping::Date;
    QTest::newRow("not JSON") << QByteArray("sort=title") << true << TaskList::Sort::Date << TaskList::Grouping::Date;
    QTest::newRow("empty file") << QByteArray() << true << TaskList::Sort::Date << TaskList::Grouping::Date;
}

void ListPreferencesTest::decodingReadsUnknownTextsAsDateAndRefusesWrongTypes()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, refused);
    QFETCH(TaskList::Sort, sort);
    QFETCH(TaskList::Grouping, grouping);
    // Refused rows only check that some `std::exception` escapes; the exact exception type is not
    // pinned.
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(std::exception, (void)ListPreferences::decode(file));
        return;
    }
    const ListPreferences read = ListPreferences::decode(file);
    QCOMPARE(read.sort, sort);
    QCOMPARE(read.grouping, grouping);
}

void ListPreferencesTest::encodingWritesCompactSortedKeysThatDecodeBack()
{
    // A default ListPreferences encodes Date for both fields. The expected bytes are compact JSON
    // with keys in alphabetical order, grouping before sort, even though the brace initialiser
    // below lists sort first.
    QCOMPARE(ListPreferences().encode(), QByteArray(R"({"grouping":"date","sort":"date"})"));
    QCOMPARE((ListPreferences { TaskList::Sort::Manual, TaskList::Grouping::None }.encode()), QByteArray(R"({"grouping":"none","sort":"manual"})"));
    // Every one of the 4 × 4 combinations must survive encode and then decode unchanged, including
    // pairs that share a text such as date and date.
    for (const TaskList::Sort sort : { TaskList::Sort::Date, TaskList::Sort::Priority, TaskList::Sort::Title, TaskList::Sort::Manual }) {
        for (const TaskList::Grouping grouping :
             { TaskList::Grouping::Date, TaskList::Grouping::Priority, TaskList::Grouping::Folder, TaskList::Grouping::None }) {
            const ListPreferences preferences { sort, grouping };
            const ListPreferences read = ListPreferences::decode(preferences.encode());
            QCOMPARE(read.sort, sort);
            QCOMPARE(read.grouping, grouping);
        }
    }
}

// `QTEST_GUILESS_MAIN` runs the slots under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(ListPreferencesTest)
#include "listpreferencestest.moc"
