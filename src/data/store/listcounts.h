#pragma once

#include <QHash>
#include <QString>

// The number of tasks each sidebar row shows, a sub-task not counted where its parent is in the
// same list.
struct ListCounts
{
    qsizetype all = 0;
    qsizetype today = 0;
    qsizetype completed = 0;
    qsizetype trash = 0;
    // By folder id in its NFC form (Text::key); read through folder().
    QHash<QString, qsizetype> folders;

    // The count of the folder's list; 0 for a folder without tasks.
    [[nodiscard]] qsizetype folder(const QString &id) const;
    // The count of a list id as Store::tasksMatching takes it; 0 for an unknown id.
    [[nodiscard]] qsizetype list(const QString &id) const;

    friend bool operator==(const ListCounts &a, const ListCounts &b) = default;
};
