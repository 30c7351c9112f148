#include "data/core/text.h"

#include <QStringView>
#include <QTextBoundaryFinder>

namespace Text {

// Below U+0300 every character is its own NFC form, so plain comparison is exact there.
bool needsNormalization(QStringView text)
{
    if (QtPrivate::isLatin1(text)) { // vectorised; the common case of generated ids
        return false;
    }
    for (const QChar c : text) {
        if (c.unicode() >= 0x300) {
            return true;
        }
    }
    return false;
}
} // namespace Text

namespace Text {

bool equivalent(const QString &a, const QString &b)
{
    if (a == b) {
        return true;
    }
    if (!needsNormalization(a) && !needsNormalization(b)) {
        return false;
    }
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool equivalent(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || equivalent(*a, *b);
}

QString key(const QString &text)
{
    return needsNormalization(text) ? text.normalized(QString::NormalizationForm_C) : text;
}

int compareScalar(const QString &a, const QString &b)
{
    // UTF-16 order matches scalar order except that surrogates (U+D800..DFFF) sort below
    // U+E000..U+FFFF while the scalars they encode sort above them.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x == y) {
            continue;
        }
        const auto rank = [](char16_t c) { return (c >= 0xD800 && c <= 0xDFFF) ? c + 0x2000 : (c >= 0xE000 ? c - 0x800 : c); };
        return rank(x) < rank(y) ? -1 : 1;
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

QString firstGraphemes(const QString &text, qsizetype count)
{
    if (count <= 0) {
        return {};
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    while ((position = finder.toNextBoundary()) > 0) {
        if (++seen == count) {
            return text.left(position);
        }
    }
    return text;
}

} // namespace Text
