/*
 * Turns JSON parse errors, errno values and Qt's file error texts into fixed Chinese messages.
 * fromErrno and fileError share one errno table. fileError also tries Qt's own texts, both raw and
 * translated, with a matcher that treats %1 as a wildcard. After that it keeps a text that already
 * holds CJK characters and otherwise falls back to a general message.
 */
#include "data/core/systemtext.h"

#include <QCoreApplication>
#include <QList>

#include <cerrno>
#include <utility>

namespace {
// One errno value paired with the text to show; fromErrno and fileError scan the table in order
// and stop at the first match.
struct ErrnoText
{
    int error;
    const char16_t *text;
};

// errno values a save, a read or a launch copy meet in practice.
constexpr ErrnoText kErrnoTexts[] = {
    { EACCES, u"没有访问权限" },
    { EPERM, u"操作不被允许" },
    { ENOENT, u"文件或文件夹不存在" },
    { ENOSPC, u"磁盘空间不足" },
    { EDQUOT, u"超出磁盘配额" },
    { EROFS, u"文件系统是只读的" },
    { EISDIR, u"这个名称已被一个文件夹占用" },
    { ENOTDIR, u"路径中有一部分不是文件夹" },
    { EEXIST, u"文件已存在" },
    { EIO, u"磁盘读写出错" },
    { EMFILE, u"打开的文件过多" },
    { ENFILE, u"系统打开的文件过多" },
    { ENAMETOOLONG, u"文件名过长" },
    { ELOOP, u"符号链接层数过多" },
    { EBUSY, u"文件正被占用" },
    { ETXTBSY, u"文件正被占用" },
    { EFBIG, u"文件过大" },
    { EXDEV, u"不能跨文件系统移动文件" },
    { ENXIO, u"设备不存在" },
    { ENODEV, u"设备不存在" },
    { EINVAL, u"参数无效" },
    { EAGAIN, u"资源暂时不可用" },
    { EINTR, u"操作被中断" },
    { ESTALE, u"文件句柄已失效" },
};

// A Qt message given as its translation context and English source, with the text to show in its
// place; the pair lets fileError also recognise an installed translation of that message.
struct QtText
{
    const char *context;
    const char *source;
    const char16_t *text;
};

// Texts Qt builds itself rather than from errno. "%1" stands for a file name.
constexpr QtText kQtTexts[] = {
    { "QIODevice", "Unknown error", u"未知错误" },
    { "QIODevice", "file to open is a directory", u"这个名称已被一个文件夹占用" },
    { "QSaveFile", "Filename refers to a directory", u"这个名称已被一个文件夹占用" },
    { "QSaveFile", "Existing file %1 is not writable", u"已有的文件不可写入" },
    { "QSaveFile", "Writing canceled by application", u"写入已取消" },
    { "QSaveFile", "QSaveFile cannot open '%1' without direct write fallback enabled.", u"没有在这个文件夹中写入的权限" },
};

// A whole-text match, or, when the pattern holds %1, a prefix and suffix match with anything (even
// nothing) in between. Example: "Existing file a.txt is not writable" has head "Existing file "
// and tail " is not writable". The size check stops head and tail from overlapping in a text
// shorter than both. Only the first %1 is treated this way.
bool matches(const QString &text, const QString &pattern)
{
    const qsizetype placeholder = pattern.indexOf(QLatin1String("%1"));
    if (placeholder < 0) {
        return text == pattern;
    }
    const QStringView head = QStringView(pattern).left(placeholder);
    const QStringView tail = QStringView(pattern).mid(placeholder + 2);
    return text.size() >= head.size() + tail.size() && text.startsWith(head) && text.endsWith(tail);
}

// True on any code unit in the CJK Unified Ideographs block, U+4E00 to U+9FFF; punctuation or kana
// alone does not count.
bool isChinese(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) {
            return true;
        }
    }
    return false;
}
} // namespace

namespace SystemText {

// NoError gives an empty string; a value outside the listed enumerators falls out of the switch to
// a general message.
QString parseError(QJsonParseError::ParseError error)
{
    switch (error) {
    case QJsonParseError::NoError:
        return QString();
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("对象没有结束");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("键后缺少冒号");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("数组没有结束");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("值之间缺少逗号");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("非法值");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("文件在数字处意外结束");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("非法数字");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("非法转义序列");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("文本不是有效的 UTF-8 编码");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("字符串没有结束");
    case QJsonParseError::MissingObject:
        return QStringLiteral("逗号后缺少对象");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("嵌套层数过多");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("文件过大");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("文件末尾有多余内容");
    }
    return QStringLiteral("无法解析的 JSON");
}

QString fromErrno(int error)
{
    for (const ErrnoText &entry : kErrnoTexts) {
        if (entry.error == error) {
            return QString::fromUtf16(entry.text);
        }
    }
    // An unknown errno keeps its number in the message, so 1234 shows up as the code inside the
    // general text.
    return QStringLiteral("文件读写失败（错误码 %1）").arg(error);
}

QString fileError(const QString &qtText)
{
    // Surrounding white space is ignored for every comparison below and is not kept in a
    // passed-through text.
    const QString text = qtText.trimmed();
    // Qt describes most failures with qt_error_string(errno): compare with its text for each
    // errno, in whatever language the process produces it.
    for (const ErrnoText &entry : kErrnoTexts) {
        if (text == qt_error_string(entry.error)) {
            return QString::fromUtf16(entry.text);
        }
    }
    for (const QtText &entry : kQtTexts) {
        // translate() returns the source itself when no translation is installed, so the raw
        // English check covers that case and the translated check covers the installed case.
        if (matches(text, QString::fromLatin1(entry.source)) || matches(text, QCoreApplication::translate(entry.context, entry.source))) {
            return QString::fromUtf16(entry.text);
        }
    }
    // A text Qt already gave in Chinese is shown as it is rather than replaced by the general
    // message.
    if (isChinese(text)) {
        return text;
    }
    return QStringLiteral("文件读写失败");
}

} // namespace SystemText
