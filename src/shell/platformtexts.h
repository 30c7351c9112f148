#pragma once

#include <QString>

// Texts whose original wording names another platform's service, rewritten for this desktop.
// Kept here so they are easy to find and review together.
namespace PlatformTexts {

// The activity report while a sync pass runs: the service is this build's sync folder.
inline QString syncBusyIssue()
{
    return QStringLiteral("请等待同步文件夹同步完成。");
}

// Every failure of the speech-to-text service: this build has no system recogniser, the user
// sets the service's address and key.
inline QString speechServiceUnavailable()
{
    return QStringLiteral("语音识别服务暂不可用，请检查网络、服务地址和Key后重试。");
}

} // namespace PlatformTexts
