#pragma once

#include <QString>

// Texts of the sync whose original wording names another platform's cloud service or account,
// rewritten for a sync folder the user chooses. Kept together so they are easy to review.
namespace SyncTexts {

// The name of the feature (the panel's title).
inline QString serviceTitle()
{
    return QStringLiteral("文件夹同步");
}

inline QString notSetUp()
{
    return QStringLiteral("未开启文件夹同步");
}

inline QString connecting()
{
    return QStringLiteral("正在连接同步文件夹…");
}

inline QString enableButton()
{
    return QStringLiteral("开启文件夹同步");
}

inline QString downloading()
{
    return QStringLiteral("正在从同步文件夹下载");
}

inline QString uploading()
{
    return QStringLiteral("正在上传到同步文件夹");
}

inline QString footer()
{
    return QStringLiteral("各设备选择同一个同步文件夹。打开Tamsel时会自动同步，离线修改先保存在本机。");
}

inline QString legacyFooter()
{
    return QStringLiteral("开启时会合并此前同步到旧版同步文件夹的Tamsel数据。");
}

inline QString unavailableAccount()
{
    return QStringLiteral("请在设置的「文件夹同步」中选择同步文件夹，并确认各设备使用同一个同步文件夹。");
}

inline QString unavailableContainer()
{
    return QStringLiteral("暂时无法访问所选的同步文件夹。请确认它存在、已挂载，且Tamsel可以读写。");
}

inline QString changedAccount()
{
    return QStringLiteral("当前同步文件夹与这台设备原先同步的文件夹不同。请选回原文件夹，或在设置中更换同步文件夹。");
}

inline QString pendingMigration()
{
    return QStringLiteral("正在下载旧版同步数据。下载后会自动继续。");
}

} // namespace SyncTexts
