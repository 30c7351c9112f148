#pragma once

#include <QMetaType>

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// A permanent deletion waiting for the user's confirmation.
struct TrashDeletionRequest
{
    QUuid id; // new for every request: the dialog's identity
    QSet<QString> taskIDs;
    std::optional<QString> taskTitle; // the one task asked for; none when emptying the whole trash

    friend bool operator==(const TrashDeletionRequest &a, const TrashDeletionRequest &b) = default;

    // The confirmation text.
    [[nodiscard]] QString message() const;
};

Q_DECLARE_METATYPE(TrashDeletionRequest)
Q_DECLARE_METATYPE(std::optional<TrashDeletionRequest>)
