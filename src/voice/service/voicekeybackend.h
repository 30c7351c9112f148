#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The one secret item that holds the voice key, as the secret store names it.
struct VoiceKeyQuery
{
    QString service;
    QString account;

    bool operator==(const VoiceKeyQuery &) const = default;
};

// The four operations of a per-user secret store on one item. Outcomes are only the two that
// the key store tells apart (success, no such item) and everything else. Implementations are
// thread-safe and bounded: a store that never answers reports Failed.
class VoiceKeyBackend
{
public:
    enum class Status {
        Success,
        ItemNotFound,
        Failed,
    };

    struct Found
    {
        Status status = Status::Failed;
        // The secret's bytes; present only with Success, and absent when the store answered
        // success without data.
        std::optional<QByteArray> data;
    };

    virtual ~VoiceKeyBackend();

    [[nodiscard]] virtual Found find(const VoiceKeyQuery &query) = 0;
    // Replaces the data of an existing item; ItemNotFound when there is none (nothing is added).
    [[nodiscard]] virtual Status update(const VoiceKeyQuery &query, const QByteArray &data) = 0;
    // Adds the item, readable only while the user's session is unlocked and never synchronised.
    [[nodiscard]] virtual Status add(const VoiceKeyQuery &query, const QByteArray &data) = 0;
    [[nodiscard]] virtual Status remove(const VoiceKeyQuery &query) = 0;
};
