#pragma once

#include <QString>

#include <memory>

class VoiceKeyBackend;
struct VoiceKeyQuery;

// The chat-service key of voice input: one item of the user's keyring, never in the workspace,
// the backups, the settings files or the sync folder. The empty text stands for "no key".
//
// Thread-safe; each call may block until the keyring answers (bounded by the backend), so
// callers that must not stall the interface run it on a worker thread.
class VoiceKeyStore
{
public:
    explicit VoiceKeyStore(std::shared_ptr<VoiceKeyBackend> backend);

    // Service "local.velmo.voice-ai", account "deepseek": every operation starts from it.
    [[nodiscard]] static VoiceKeyQuery keychainQuery();

    // The stored key unchanged, or the empty text when none is stored. Throws DataIssue when
    // the keyring fails or holds something that is not UTF-8 text.
    [[nodiscard]] QString readKey() const;

    // Trims the typed key and stores it; an empty or all-white-space text clears the item.
    // Throws DataIssue for an invalid key or a keyring failure, which leave the keyring as it was.
    void saveKey(const QString &typed) const;

    // The vendor's fixed key prefix, for the key field's placeholder.
    [[nodiscard]] static QString keyPrefix();
    // Whether a trimmed key has the vendor's form: the prefix, at most 256 characters, no white space.
    [[nodiscard]] static bool isValidKey(const QString &trimmed);

private:
    std::shared_ptr<VoiceKeyBackend> m_backend;
};
