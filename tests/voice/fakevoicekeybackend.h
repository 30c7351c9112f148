#pragma once

// A secret store in memory for the key-store tests: one optional item, scripted outcomes per
// operation and a log of the operations asked for. Header-only so every voice test can use it.

#include "voice/voicekeybackend.h"

#include <QByteArray>
#include <QStringList>

#include <mutex>
#include <optional>

class FakeVoiceKeyBackend final : public VoiceKeyBackend
{
public:
    // The stored item's data, absent when there is no item.
    std::optional<QByteArray> item;
    // Whether the item was created with the "unlocked session, this device only" protection.
    bool protectedOnAdd = false;
    int adds = 0;
    // Outcomes forced on the next operations; when unset the store behaves as a real one.
    std::optional<Status> findStatus;
    bool findWithoutData = false;
    std::optional<Status> updateStatus;
    std::optional<Status> addStatus;
    std::optional<Status> removeStatus;
    // The operations asked for, in order ("find", "update", "add", "remove").
    QStringList operations;
    // The query each operation named.
    QList<VoiceKeyQuery> queries;

    Found find(const VoiceKeyQuery &query) override
    {
        const std::lock_guard lock(m_mutex);
        record(QStringLiteral("find"), query);
        const Status status = findStatus.value_or(item ? Status::Success : Status::ItemNotFound);
        if (status != Status::Success) {
            return { status, std::nullopt };
        }
        if (findWithoutData) {
            return { Status::Success, std::nullopt };
        }
        return { Status::Success, item.value_or(QByteArray()) };
    }

    Status update(const VoiceKeyQuery &query, const QByteArray &data) override
    {
        const std::lock_guard lock(m_mutex);
        record(QStringLiteral("update"), query);
        const Status status = updateStatus.value_or(item ? Status::Success : Status::ItemNotFound);
        if (status == Status::Success) {
            item = data;
        }
        return status;
    }

    Status add(const VoiceKeyQuery &query, const QByteArray &data) override
    {
        const std::lock_guard lock(m_mutex);
        record(QStringLiteral("add"), query);
        const Status status = addStatus.value_or(Status::Success);
        if (status == Status::Success) {
            item = data;
            protectedOnAdd = true;
            ++adds;
        }
        return status;
    }

    Status remove(const VoiceKeyQuery &query) override
    {
        const std::lock_guard lock(m_mutex);
        record(QStringLiteral("remove"), query);
        const Status status = removeStatus.value_or(item ? Status::Success : Status::ItemNotFound);
        if (status != Status::Failed) {
            item.reset();
        }
        return status;
    }

private:
    void record(const QString &operation, const VoiceKeyQuery &query)
    {
        operations.append(operation);
        queries.append(query);
    }

    std::mutex m_mutex;
};
