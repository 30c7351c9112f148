/*
 * Turns each SyncIssue case into the user-facing message given to the Error base, and keeps the
 * case so that callers can compare and hash issues by it.
 */
#include "data/sync/syncissue.h"

SyncIssue::SyncIssue(Case issueCase)
    : Error(messageFor(issueCase))
    , m_case(issueCase)
{
}

QString SyncIssue::messageFor(Case issueCase)
{
    switch (issueCase) {
    case Case::invalidData:
        return QStringLiteral("收到的数据无法校验。");
    case Case::incompatibleVersion:
        return QStringLiteral("两端的同步版本不兼容，请更新Tamsel。");
    case Case::readOnly:
        return QStringLiteral("本机数据无法写入，请先从有效备份恢复。");
    case Case::unavailable:
        return QStringLiteral("暂时无法访问所选的同步文件夹。");
    case Case::messageTooLarge:
        return QStringLiteral("同步数据超过大小限制。");
    }
    // Reached only for a value outside the enumerators, such as one produced by a cast; it falls
    // back to the invalid-data text.
    return QStringLiteral("收到的数据无法校验。");
}
