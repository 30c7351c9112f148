#pragma once

#include "voice/service/voicekeybackend.h"

#include <chrono>

// The voice key in the desktop's Secret Service keyring (gnome-keyring, KeePassXC, KWallet),
// through QtKeychain. The item's service is the query's service and its user the query's
// account. There is never a plain-text fallback: without a keyring every operation fails.
//
// QtKeychain works asynchronously and a Secret Service can accept a call and never answer (a
// locked collection waits for an unlock prompt): every operation runs on one keyring thread
// of the process and waits at most `bound`. An operation still queued when its caller gave up
// is never started, so a late keyring cannot carry out a save that was reported as failed.
class VoiceKeyringBackend final : public VoiceKeyBackend
{
public:
    explicit VoiceKeyringBackend(std::chrono::milliseconds bound = std::chrono::seconds(5));

    [[nodiscard]] Found find(const VoiceKeyQuery &query) override;
    [[nodiscard]] Status update(const VoiceKeyQuery &query, const QByteArray &data) override;
    [[nodiscard]] Status add(const VoiceKeyQuery &query, const QByteArray &data) override;
    [[nodiscard]] Status remove(const VoiceKeyQuery &query) override;

private:
    std::chrono::milliseconds m_bound;
};
