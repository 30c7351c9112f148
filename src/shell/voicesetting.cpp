#include "voicesetting.h"

#include "userdefaults.h"

#include <future>
#include <memory>
#include <thread>

void seedVoiceAIEnabled(UserDefaults &defaults, std::function<QString()> readKey, std::chrono::milliseconds wait)
{
    const QString key = QStringLiteral("voiceAIEnabled");
    if (defaults.contains(key)) {
        return;
    }
    // A detached thread rather than std::async: the future of std::async would block in its
    // destructor until a hung read returns, which is exactly what the bound is for.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> hasKey = answer->get_future();
    std::thread([answer, readKey = std::move(readKey)] {
        try {
            answer->set_value(readKey && !readKey().isEmpty());
        } catch (...) {
            answer->set_value(false);
        }
    }).detach();
    const bool enabled = hasKey.wait_for(wait) == std::future_status::ready && hasKey.get();
    defaults.setValue(key, enabled);
}
