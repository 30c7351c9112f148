#include "voicesetting.h"

#include "userdefaults.h"

#include "shell/logging.h"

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
    struct Answer
    {
        bool hasKey = false;
        bool failed = false;
    };
    auto answer = std::make_shared<std::promise<Answer>>();
    std::future<Answer> hasKey = answer->get_future();
    std::thread([answer, readKey = std::move(readKey)] {
        try {
            answer->set_value({ readKey && !readKey().isEmpty(), false });
        } catch (...) {
            answer->set_value({ false, true });
        }
    }).detach();
    bool enabled = false;
    if (hasKey.wait_for(wait) != std::future_status::ready) {
        qCWarning(lcShell) << "keyring did not answer within" << wait.count() << "ms; voice input starts off";
    } else {
        const Answer read = hasKey.get();
        // The reason stays unlogged: it could quote the keyring's entry.
        if (read.failed) {
            qCWarning(lcShell) << "voice key not read; voice input starts off";
        }
        enabled = read.hasKey;
    }
    defaults.setValue(key, enabled);
}
