#pragma once

// A secret store in memory for the key-store tests: one optional item, scripted outcomes per
// operation and a log of the operations asked for. Header-only so every voice test can use it.

#include "voice/service/voicekeybackend.h"

#include <QByteArray>
#include <QStringList>

#include <condition_variable>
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

    // A slow keyring: while held, every operation waits until release().
    void hold()
    {
        const std::lock_guard lock(m_gateMutex);
        m_held = true;
    }
    void release()
    {
        {
            const std::lock_guard lock(m_gateMutex);
            m_held = false;
        }
        m_gateChanged.notify_all();
    }
    // Operations waiting at the gate.
    int waiting()
    {
        const std::lock_guard lock(m_gateMutex);
        return m_waiting;
    }

    Found find(const VoiceKeyQuery &query) override
    {
        pass();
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
        pass();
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
        pass();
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
        pass();
        const std::lock_guard lock(m_mutex);
        record(QStringLiteral("remove"), query);
        const Status status = removeStatus.value_or(item ? Status::Success : Status::ItemNotFound);
        if (status != Status::Failed) {
            item.reset();
        }
        return status;
    }

private:
    void pass()
    {
        std::unique_lock lock(m_gateMutex);
        ++m_waiting;
        m_gateChanged.wait(lock, [this] { return !m_held; });
        --m_waiting;
    }

    void record(const QString &operation, const VoiceKeyQuery &query)
    {
        operations.append(operation);
        queries.append(query);
    }

    std::mutex m_mutex;
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    bool m_held = false;
    int m_waiting = 0;
};
