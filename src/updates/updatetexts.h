#pragma once

#include <QString>

// The status texts of the update controller.
namespace UpdateTexts {

inline QString notCheckedYet()
{
    return QStringLiteral("尚未检查更新");
}
inline QString serviceFailed()
{
    return QStringLiteral("更新服务未能启动，请重新打开Tamsel后再试。");
}
inline QString lastCheckPrefix()
{
    return QStringLiteral("上次检查：");
}
inline QString checking()
{
    return QStringLiteral("正在检查更新…");
}
inline QString foundPrefix()
{
    return QStringLiteral("发现新版本 ");
}
inline QString onLatestVersion()
{
    return QStringLiteral("当前已是最新版本");
}
// The original names another platform's computer ("此 Mac"); here it is this computer.
inline QString nothingApplicable()
{
    return QStringLiteral("暂无适用于此电脑的新版本");
}
inline QString checkFailed()
{
    return QStringLiteral("检查或下载失败，请检查网络后重试。");
}
inline QString cycleEnded()
{
    return QStringLiteral("本次检查已结束");
}
inline QString resumeLaterSuffix()
{
    return QStringLiteral("完成后将继续安装更新。");
}
inline QString saveFailedPause()
{
    return QStringLiteral("更新已暂停：任务未能保存，请先导出备份，再重试安装。");
}
inline QString installing()
{
    return QStringLiteral("正在安装更新，完成后将重新打开Tamsel…");
}

} // namespace UpdateTexts
