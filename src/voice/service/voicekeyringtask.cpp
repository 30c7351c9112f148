#include "voice/service/voicekeyringtask.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace VoiceKeyringTask {

QThreadPool &pool()
{
    // Owned by the application, so its thread is joined before the process ends.
    static QPointer<QThreadPool> shared;
    if (!shared) {
        shared = new QThreadPool(QCoreApplication::instance());
        shared->setObjectName(QStringLiteral("voiceKeyring"));
        shared->setMaxThreadCount(1);
    }
    return *shared;
}

void startOnPool(std::function<void()> job)
{
    pool().start(std::move(job));
}

} // namespace VoiceKeyringTask
