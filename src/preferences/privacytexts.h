#pragma once

#include <QString>

// The fixed texts of the privacy page and of the sync pane's title. The sync and voice texts
// describe what this build really does: it syncs through a folder the user picks (no vendor
// cloud account), transcribes with the speech service the user configured, and keeps the key
// in the desktop's keyring. Each text lives here so it can be reviewed in one place.
namespace PrivacyTexts {

inline QString syncPaneTitle()
{
    return QStringLiteral("文件夹同步");
}

inline QString tasksHeader()
{
    return QStringLiteral("任务与备份");
}
inline QString tasksBody()
{
    return QStringLiteral("Tamsel在设备上保存你的任务、日程、备注、文件夹与设置。导入的备份由Tamsel在设备上读取。导出的 JSON "
                          "含任务正文，由你选择保存位置和分享方式。");
}

// The sync goes through a folder of the user's choice carried by their own file sync service.
inline QString syncHeader()
{
    return syncPaneTitle();
}
inline QString syncBody()
{
    return QStringLiteral("开启同步后，任务、备注、文件夹及其状态会写入你选择的同步文件夹，由你使用的文件同步服务在设备之间传送。"
                          "开发者无法通过Tamsel读取你的同步数据。暂停同步会保留已有的本机数据和同步文件夹中的数据。");
}

// Speech goes to the recognition service the user configured (or stays on this computer with a
// local one); the key lives in the Secret Service keyring.
inline QString voiceHeader()
{
    return QStringLiteral("AI语音输入（可选）");
}
inline QString voiceBody()
{
    return QStringLiteral("开启并配置自己的API Key后，可通过语音新增、修改或删除任务。录音会发送到你配置的语音识别服务转写；"
                          "使用本机运行的服务时，录音不离开本机。本次转写、当前时间和文件夹名称会发送到DeepSeek识别操作；"
                          "不会附带上传任务列表。已有任务在本机匹配，修改与删除先核对，删除只移入垃圾桶。"
                          "Key仅保存在此设备的密钥环，不随备份或同步文件夹同步。");
}

inline QString feedbackHeader()
{
    return QStringLiteral("意见反馈");
}
inline QString feedbackBody()
{
    return QStringLiteral("你可以使用自己的邮箱主动发送反馈。邮件地址、正文和主动附上的截图用于处理和回复反馈。"
                          "Tamsel没有广告、跨应用追踪或第三方统计 SDK。");
}

inline QString updatesHeader()
{
    return QStringLiteral("软件更新");
}
inline QString updatesBody()
{
    return QStringLiteral("官网版默认每天通过HTTPS向Quenra更新服务检查新版本，可在「关于」中关闭。请求包含应用版本等必要信息，"
                          "服务器可能记录IP地址、请求时间和浏览器标识；不会上传任务、备注、文件夹、录音或API "
                          "Key，也不启用系统画像收集。安装新版本前需要你确认。");
}

} // namespace PrivacyTexts
