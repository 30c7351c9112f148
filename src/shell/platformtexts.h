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

} // namespace PlatformTexts
