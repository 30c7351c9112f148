#pragma once

#include <QString>

#include <memory>

class VoiceKeyBackend;
struct VoiceKeyQuery;

// The optional key of the speech-to-text service: its own item of the keyring, beside the chat
// key. Any text is accepted (services choose their own key forms); the empty text means none.
class SpeechKeyStore
{
public:
    explicit SpeechKeyStore(std::shared_ptr<VoiceKeyBackend> backend);

    [[nodiscard]] static VoiceKeyQuery keychainQuery();
    // The stored key, or the empty text. Throws DataIssue when the keyring fails.
    [[nodiscard]] QString readKey() const;
    // Stores the trimmed text; an empty text removes the item. Throws DataIssue on failure.
    void saveKey(const QString &typed) const;

private:
    std::shared_ptr<VoiceKeyBackend> m_backend;
};
