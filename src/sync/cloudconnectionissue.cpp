/*
 * Maps each connection-issue case to its message and keeps the case beside the Error built from
 * that message.
 */
#include "sync/cloudconnectionissue.h"

#include "sync/synctexts.h"

CloudConnectionIssue::CloudConnectionIssue(Case issueCase)
    : Error(messageFor(issueCase))
    , m_case(issueCase)
{
}

QString CloudConnectionIssue::messageFor(Case issueCase)
{
    switch (issueCase) {
    case Case::unavailableAccount:
        return SyncTexts::unavailableAccount();
    case Case::unavailableContainer:
        return SyncTexts::unavailableContainer();
    case Case::changedAccount:
        return SyncTexts::changedAccount();
    case Case::pendingMigration:
        return SyncTexts::pendingMigration();
    case Case::copiedDevice:
        // copiedDevice leaves the switch and falls through to the fixed text below, which is not
        // taken from SyncTexts.
        break;
    }
    return QStringLiteral("已停止同步：这台电脑的Tamsel数据目录是从另一台电脑复制来的，两台电脑在同步文件夹中共用一个设备文件，会互相覆盖更改。请只在一台电脑上"
                          "使用这份数据目录。");
}
