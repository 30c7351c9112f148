#pragma once

#include "data/model/tasklist.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The content of "list-preferences.json": the task list's sort and grouping, the one place
// where they are text.
struct ListPreferences
{
    TaskList::Sort sort = TaskList::Sort::Date;
    TaskList::Grouping grouping = TaskList::Grouping::Date;

    // Throws the JSON error, or DecodingError when "sort" or "grouping" is missing or not a
    // text. A text that names no value reads as Date.
    [[nodiscard]] static ListPreferences decode(const QByteArray &bytes);
    // Compact JSON with sorted keys.
    [[nodiscard]] QByteArray encode() const;

    [[nodiscard]] static QString text(TaskList::Sort sort);
    [[nodiscard]] static QString text(TaskList::Grouping grouping);
    // None for any text other than the values' own.
    [[nodiscard]] static std::optional<TaskList::Sort> sortNamed(QStringView text);
    [[nodiscard]] static std::optional<TaskList::Grouping> groupingNamed(QStringView text);

    friend bool operator==(const ListPreferences &, const ListPreferences &) = default;
};
