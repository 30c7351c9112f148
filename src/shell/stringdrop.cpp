/*
 * Turns text drops into deferred handler calls and formats dropped text for log lines.
 * loadFirstStringItem reads the text at once and queues the handler on the context's event loop.
 * takeStringDrop and acceptTextDrag apply that check to drop events. logText first shortens the
 * text with cutForLog, then escapes it one code point at a time.
 */
#include "stringdrop.h"

#include "data/store/datadirectory.h"

#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QtGlobal>

#include <utility>

namespace {

constexpr qsizetype kLogCharacters = 200;
constexpr qsizetype kLogUnits = 1000;

QString cutForLog(const QString &text)
{
    // end tracks the last grapheme boundary within both limits. With 300 plain letters, the loop
    // stops once count reaches 200, so the first 200 letters are kept and "…" is added.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype end = 0;
    qsizetype position = 0;
    // toNextBoundary returns -1 when no boundary is left, which ends the loop.
    while ((position = finder.toNextBoundary()) > 0) {
        if (count == kLogCharacters || position > kLogUnits) {
            break;
        }
        end = position;
        ++count;
    }
    // Text within both limits comes back whole with no ellipsis; empty text does too, since end
    // and size are both 0.
    if (end == text.size()) {
        return text;
    }
    // end is still 0 only when the first grapheme alone runs past 1000 UTF-16 units.
    if (end == 0) {
        // One endless grapheme: cut between code points.
        end = qMin(kLogUnits, text.size());
        // Stepping back over a high surrogate keeps a surrogate pair from being split at the cut.
        if (end > 0 && text.at(end - 1).isHighSurrogate()) {
            --end;
        }
    }
    return text.left(end) + QStringLiteral("…");
}

bool needsEscape(char32_t code)
{
    // This covers C0 controls, DEL with the C1 controls, and U+2028 and U+2029.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

} // namespace

QString logText(const QString &text)
{
    const QString cut = cutForLog(text);
    QString result;
    result.reserve(cut.size());
    for (const char32_t code : cut.toUcs4()) {
        if (code == U'\\') {
            result += QStringLiteral("\\\\");
        } else if (code == U'\n') {
            result += QStringLiteral("\\n");
        } else if (code == U'\r') {
            result += QStringLiteral("\\r");
        } else if (code == U'\t') {
            result += QStringLiteral("\\t");
        } else if (needsEscape(code)) {
            result += QStringLiteral("\\u{%1}").arg(uint(code), 0, 16);
        } else {
            result += QString::fromUcs4(&code, 1);
        }
    }
    return result;
}

bool loadFirstStringItem(const QMimeData *mimeData, QObject *context, std::function<void(const QString &)> handler)
{
    if (mimeData == nullptr || context == nullptr || !handler || !mimeData->hasText()) {
        return false;
    }
    const QString text = mimeData->text();
    if (DataDirectory::isOverridden()) {
        qInfo("[QA] drop %s", qUtf8Printable(logText(text)));
    }
    QMetaObject::invokeMethod(
        context, [handler = std::move(handler), text] { handler(text); }, Qt::QueuedConnection);
    return true;
}

void takeStringDrop(QDropEvent *event, QObject *context, std::function<void(const QString &)> handler)
{
    if (loadFirstStringItem(event->mimeData(), context, std::move(handler))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void acceptTextDrag(QDropEvent *event)
{
    if (event->mimeData()->hasText()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}
