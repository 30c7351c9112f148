/*
 * Tests SystemText, which turns the English error strings Qt file operations report into Chinese,
 * and gives each QJsonParseError kind a Chinese text.
 */
#include "data/core/systemtext.h"

#include <QCoreApplication>
#include <QTest>

#include <cerrno>

class SystemTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileErrorsReadInChinese_data();
    void fileErrorsReadInChinese();
    void everyParseErrorHasAChineseText();
};

void SystemTextTest::fileErrorsReadInChinese_data()
{
    QTest::addColumn<QString>("qtText");
    QTest::addColumn<QString>("chinese");
    // What QFileDevice::errorString() says: qt_error_string(errno), or a text of Qt's own.
    QTest::newRow("permission denied") << qt_error_string(EACCES) << QStringLiteral("没有访问权限");
    QTest::newRow("disk full") << qt_error_string(ENOSPC) << QStringLiteral("磁盘空间不足");
    QTest::newRow("read-only file system") << qt_error_string(EROFS) << QStringLiteral("文件系统是只读的");
    // The errno text for EISDIR and Qt's own "Filename refers to a directory" must both give the
    // same Chinese text.
    QTest::newRow("is a directory") << qt_error_string(EISDIR) << QStringLiteral("这个名称已被一个文件夹占用");
    QTest::newRow("unknown error") << QStringLiteral("Unknown error") << QStringLiteral("未知错误");
    QTest::newRow("save file names a directory") << QStringLiteral("Filename refers to a directory") << QStringLiteral("这个名称已被一个文件夹占用");
    // The message embeds a path, so it must be recognised by its fixed parts, not by the whole
    // string.
    QTest::newRow("existing file not writable") << QStringLiteral("Existing file /home/u/workspace.json is not writable")
                                                << QStringLiteral("已有的文件不可写入");
    // Text that is already Chinese passes through unchanged, while English with no match falls
    // back to a generic text.
    QTest::newRow("already Chinese") << QStringLiteral("设备中已没有剩余空间") << QStringLiteral("设备中已没有剩余空间");
    QTest::newRow("unknown English") << QStringLiteral("Something odd happened") << QStringLiteral("文件读写失败");
}

void SystemTextTest::fileErrorsReadInChinese()
{
    QFETCH(QString, qtText);
    QFETCH(QString, chinese);
    QCOMPARE(SystemText::fileError(qtText), chinese);
}

void SystemTextTest::everyParseErrorHasAChineseText()
{
    // The loop relies on the enum values from UnterminatedObject to GarbageAtEnd being contiguous.
    for (int error = QJsonParseError::UnterminatedObject; error <= QJsonParseError::GarbageAtEnd; ++error) {
        const QString text = SystemText::parseError(QJsonParseError::ParseError(error));
        // A first character at or above U+4E00, the start of the CJK Unified Ideographs block,
        // serves as a cheap test that the text is Chinese; the error number is printed on failure.
        QVERIFY2(!text.isEmpty() && text.front().unicode() >= 0x4E00, qPrintable(QString::number(error)));
    }
}

QTEST_GUILESS_MAIN(SystemTextTest)
#include "systemtexttest.moc"
