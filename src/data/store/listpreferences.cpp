/*
 * Converts list preferences to and from JSON through two tables that pair each Sort and Grouping
 * value with its text. Encoding looks up text by value, and decoding looks up a value by text,
 * falling back to Date.
 */
#include "data/store/listpreferences.h"

#include "data/core/json.h"
#include "data/core/jsonwriter.h"

#include <QJsonObject>

#include <array>
#include <utility>

namespace {
// Each table serves both directions, so a value and its text are kept together in one place.
const std::array<std::pair<TaskList::Sort, QStringView>, 4> kSorts { {
    { TaskList::Sort::Date, u"date" },
    { TaskList::Sort::Priority, u"priority" },
    { TaskList::Sort::Title, u"title" },
    { TaskList::Sort::Manual, u"manual" },
} };
const std::array<std::pair<TaskList::Grouping, QStringView>, 4> kGroupings { {
    { TaskList::Grouping::Date, u"date" },
    { TaskList::Grouping::Priority, u"priority" },
    { TaskList::Grouping::Folder, u"folder" },
    { TaskList::Grouping::None, u"none" },
} };

// A linear scan is enough for four entries.
template<typename Value, size_t N>
QString textOf(const std::array<std::pair<Value, QStringView>, N> &table, Value value)
{
    for (const auto &[entry, text] : table) {
        if (entry == value) {
            return text.toString();
        }
    }
    // Reached only for a value missing from the table.
    Q_UNREACHABLE();
    return QString();
}

template<typename Value, size_t N>
std::optional<Value> valueNamed(const std::array<std::pair<Value, QStringView>, N> &table, QStringView name)
{
    // The match is exact, so "Date" finds nothing and yields nullopt.
    for (const auto &[entry, text] : table) {
        if (text == name) {
            return entry;
        }
    }
    return std::nullopt;
}
} // namespace

ListPreferences ListPreferences::decode(const QByteArray &bytes)
{
    const QJsonObject object = Json::parseObject(bytes);
    const QString sort = Json::requiredString(object, QLatin1StringView("sort"));
    const QString grouping = Json::requiredString(object, QLatin1StringView("grouping"));
    ListPreferences preferences;
    // For example, "Title" finds no sort and reads as Date, while a missing "sort" key has already
    // thrown in requiredString.
    preferences.sort = sortNamed(sort).value_or(TaskList::Sort::Date);
    preferences.grouping = groupingNamed(grouping).value_or(TaskList::Grouping::Date);
    return preferences;
}

QByteArray ListPreferences::encode() const
{
    JsonWriter writer(JsonWriter::Format::Compact);
    writer.beginObject();
    // Grouping is written before sort to keep the keys in alphabetical order.
    writer.key(u"grouping");
    writer.value(QStringView(text(grouping)));
    writer.key(u"sort");
    writer.value(QStringView(text(sort)));
    writer.endObject();
    return writer.take();
}

QString ListPreferences::text(TaskList::Sort sort)
{
    return textOf(kSorts, sort);
}

QString ListPreferences::text(TaskList::Grouping grouping)
{
    return textOf(kGroupings, grouping);
}

std::optional<TaskList::Sort> ListPreferences::sortNamed(QStringView text)
{
    return valueNamed(kSorts, text);
}

std::optional<TaskList::Grouping> ListPreferences::groupingNamed(QStringView text)
{
    return valueNamed(kGroupings, text);
}
