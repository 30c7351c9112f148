#pragma once

#include <QString>

// Where the chat-service key of voice input is kept (the desktop's Secret Service keyring).
class VoiceKeyStore
{
public:
    virtual ~VoiceKeyStore();

    // The stored key; the empty text when none is stored. Throws DataIssue when the keyring
    // fails or holds something that is not UTF-8 text. May block (a locked keyring prompts),
    // so callers that must not hang run it off the main thread: implementations are thread-safe.
    [[nodiscard]] virtual QString readKey() const = 0;
};

// The keyring as this build knows it. Voice input does not store keys yet, so there is nothing
// to read and the answer is always "no key".
class KeyringVoiceKeyStore final : public VoiceKeyStore
{
public:
    [[nodiscard]] QString readKey() const override;
};
