/*
 * Checks that each SyncIssue case maps to its fixed Chinese message, through both message() and
 * the exception text from what(), and that issues compare and hash by their case alone.
 */
#include "data/sync/syncissue.h"

#include <QSet>
#include <QTest>

class SyncIssueTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachIssueCaseHasItsChineseMessage_data();
    void eachIssueCaseHasItsChineseMessage();
    void issuesAreEqualExactlyWhenTheirCasesAre();
};

void SyncIssueTest::eachIssueCaseHasItsChineseMessage_data()
{
    QTest::addColumn<SyncIssue::Case>("issueCase");
    QTest::addColumn<QString>("expected");

    QTest::newRow("invalid data") << SyncIssue::Case::invalidData << QStringLiteral("收到的数据无法校验。");
    QTest::newRow("incompatible version") << SyncIssue::Case::incompatibleVersion << QStringLiteral("两端的同步版本不兼容，请更新Tamsel。");
    QTest::newRow("read-only") << SyncIssue::Case::readOnly << QStringLiteral("本机数据无法写入，请先从有效备份恢复。");
    QTest::newRow("unavailable") << SyncIssue::Case::unavailable << QStringLiteral("暂时无法访问所选的同步文件夹。");
    QTest::newRow("message too large") << SyncIssue::Case::messageTooLarge << QStringLiteral("同步数据超过大小限制。");
}

void SyncIssueTest::eachIssueCaseHasItsChineseMessage()
{
    QFETCH(SyncIssue::Case, issueCase);
    QFETCH(QString, expected);

    const SyncIssue issue(issueCase);
    QCOMPARE(issue.message(), expected);
    // what() holds the same text in UTF-8, so code that catches the issue as an exception reads
    // the same message.
    QCOMPARE(QString::fromUtf8(issue.what()), expected);
    QCOMPARE(issue.issueCase(), issueCase);
}

void SyncIssueTest::issuesAreEqualExactlyWhenTheirCasesAre()
{
    // QSet needs a hash for SyncIssue; the two invalidData issues collapse into one, leaving two
    // entries.
    const QSet<SyncIssue> issues { SyncIssue(SyncIssue::Case::invalidData), SyncIssue(SyncIssue::Case::invalidData), SyncIssue(SyncIssue::Case::readOnly) };
    QCOMPARE(issues.size(), 2);
    QVERIFY(SyncIssue(SyncIssue::Case::unavailable) == SyncIssue(SyncIssue::Case::unavailable));
    QVERIFY(!(SyncIssue(SyncIssue::Case::unavailable) == SyncIssue(SyncIssue::Case::messageTooLarge)));
}

QTEST_GUILESS_MAIN(SyncIssueTest)
#include "syncissuetest.moc"
