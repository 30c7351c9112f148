#pragma once

#include "voice/capture/voicecaptureseams.h"

#include <functional>
#include <memory>

class QNetworkAccessManager;
class UserDefaults;
class VoiceKeyStore;

// The real effects of the voice capture controller: the keyring's chat key, the microphone with
// the configured speech service, the recording policy, and the chat-completions service.
struct VoiceCaptureWiring
{
    // Both keys are read on the keyring thread; they must be thread-safe.
    std::shared_ptr<VoiceKeyStore> chatKeys;
    // The speech service's optional key; "" when none. Throws DataIssue when unreadable.
    std::function<QString()> speechKey;
    UserDefaults *defaults = nullptr;
    // Shared by every chat request; must outlive the controller.
    QNetworkAccessManager *network = nullptr;
    const Clock *clock = nullptr;
};

[[nodiscard]] VoiceCaptureEffects makeVoiceCaptureEffects(const VoiceCaptureWiring &wiring);

// The chat model in use: "voiceAIModel", or "deepseek-chat" when it is absent or not text.
[[nodiscard]] QString voiceChatModel(const UserDefaults &defaults);
