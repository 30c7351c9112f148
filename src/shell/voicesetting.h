#pragma once

#include <QString>

#include <chrono>
#include <functional>

class UserDefaults;

// On a first launch ("voiceAIEnabled" absent) stores whether a voice key is stored: true for a
// non-empty key, false when there is none, the read fails, or it has not answered within `wait`
// (a keyring can hang or prompt; the launch must not). A stored value is left alone and the
// key is not read. `readKey` runs on a thread of its own and may outlive this call.
void seedVoiceAIEnabled(UserDefaults &defaults, std::function<QString()> readKey, std::chrono::milliseconds wait);
