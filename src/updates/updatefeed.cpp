/*
 * Turns the bytes of an update feed into the releases usable on this machine and picks the newest
 * of them. parse reads the XML once as a stream and tracks element depth. An item is drafted at
 * depth three inside the channel, its child elements at depth four fill the draft, and finish
 * judges the draft when the item closes. A document that is too large, carries a document type,
 * has no rss root or is not well-formed throws UpdateFailure with FeedInvalid, while a bad item is
 * only left out.
 */
#include "updatefeed.h"

#include "updateconfiguration.h"
#include "updateengine.h"
#include "updatefailure.h"

#include <QXmlStreamReader>

namespace {

constexpr qsizetype kMaximumVersionLength = 64;
// Fifteen digits stay below 10^15, far under the 64-bit maximum of about 9.2 × 10^18, so value *
// 10 can never overflow.
constexpr qsizetype kMaximumNumberDigits = 15;

// ASCII digits only, short enough to stay far from any integer limit.
std::optional<qint64> parseCount(QStringView text)
{
    // Empty text and anything longer than 15 characters give none, and the loop then refuses any
    // sign, space or other non-digit; "007" reads as 7.
    if (text.isEmpty() || text.size() > kMaximumNumberDigits) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// A version is showable only with 1 to 64 characters and no control, format, line-separator or
// paragraph-separator character, since those could hide or reorder text where the version is
// shown.
bool isShowableVersion(const QString &text)
{
    if (text.isEmpty() || text.size() > kMaximumVersionLength) {
        return false;
    }
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            return false;
        }
    }
    return true;
}

// Holds the raw texts of one item, gathered while parsing and judged only when the item closes;
// enclosures counts enclosure elements so that an item with none or with several is refused.
struct ItemDraft
{
    QString version;
    QString shortVersion;
    QString architecture;
    bool hasArchitecture = false;
    QString url;
    QString length;
    QString signature;
    int enclosures = 0;
};

// Checks in this order: exactly one enclosure, the architecture when one is given, the build
// number and archive length as positive digit strings with the length at most 1 GiB, an https URL
// with a host and no user info, a signature that decodes to exactly 64 bytes, and a showable
// version. The signature is kept as its base64 text.
std::optional<UpdateFeedItem> finish(const ItemDraft &draft, const QString &architecture)
{
    if (draft.enclosures != 1) {
        return std::nullopt;
    }
    if (draft.hasArchitecture && draft.architecture != architecture) {
        return std::nullopt;
    }
    const std::optional<qint64> build = parseCount(draft.version);
    const std::optional<qint64> length = parseCount(draft.length);
    if (!build || *build <= 0 || !length || *length <= 0 || *length > UpdateFeed::kMaximumArchiveBytes) {
        return std::nullopt;
    }
    const QUrl url(draft.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QByteArray> signature = UpdateConfiguration::decodeStrictBase64(draft.signature);
    if (!signature || signature->size() != 64) {
        return std::nullopt;
    }
    // A shortVersionString element makes shortVersion non-null even when it is empty, so an empty
    // one is refused rather than replaced; only a missing element falls back to the build number
    // text.
    const QString shown = draft.shortVersion.isNull() ? draft.version : draft.shortVersion;
    if (!isShowableVersion(shown)) {
        return std::nullopt;
    }
    return UpdateFeedItem { *build, shown, url, *length, draft.signature };
}

[[noreturn]] void refuse(const QString &why)
{
    throw UpdateFailure(UpdateErrorCode::FeedInvalid, QStringLiteral("feed: ") + why);
}

} // namespace

UpdateFeed UpdateFeed::parse(const QByteArray &bytes, const QString &architecture)
{
    // Checked before any parsing, so a feed over 1 MiB is never read.
    if (bytes.size() > kMaximumFeedBytes) {
        refuse(QStringLiteral("too large"));
    }
    const QString ns = QString::fromLatin1(kNamespace);
    UpdateFeed feed;
    QXmlStreamReader xml(bytes);
    int depth = 0;
    bool sawRss = false;
    bool inChannel = false;
    std::optional<ItemDraft> item;
    QString *text = nullptr;

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // No document type, hence no entity declarations to expand.
            refuse(QStringLiteral("document type declarations are not accepted"));
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = xml.name();
            const QStringView elementNs = xml.namespaceUri();
            // The root must be an rss element with no namespace.
            if (depth == 1) {
                if (name != u"rss" || !elementNs.isEmpty()) {
                    refuse(QStringLiteral("not an RSS document"));
                }
                sawRss = true;
            } else if (depth == 2 && name == u"channel" && elementNs.isEmpty()) {
                inChannel = true;
            } else if (depth == 3 && inChannel && name == u"item" && elementNs.isEmpty()) {
                // Items count only directly inside a channel that sits directly under the root;
                // elements anywhere else are walked past.
                item = ItemDraft();
            } else if (depth == 4 && item) {
                if (elementNs == ns && name == u"version") {
                    text = &item->version;
                } else if (elementNs == ns && name == u"shortVersionString") {
                    text = &item->shortVersion;
                } else if (elementNs == ns && name == u"architecture") {
                    item->hasArchitecture = true;
                    text = &item->architecture;
                } else if (elementNs.isEmpty() && name == u"enclosure") {
                    ++item->enclosures;
                    const QXmlStreamAttributes attributes = xml.attributes();
                    item->url = attributes.value(QStringLiteral("url")).toString();
                    item->length = attributes.value(QStringLiteral("length")).toString();
                    item->signature = attributes.value(ns, QStringLiteral("edSignature")).toString();
                }
                // Resetting to an empty, non-null string makes a repeated element replace the
                // earlier text, so the last one wins, and it also records that the element was
                // present.
                if (text) {
                    *text = QStringLiteral("");
                }
            }
            break;
        }
        case QXmlStreamReader::Characters:
            // Only text directly inside the depth-four element counts; text inside deeper children
            // is ignored.
            if (text && depth == 4) {
                text->append(xml.text());
                // Cut to 65 characters, which bounds memory while keeping the text too long, so
                // the version and number checks still refuse it.
                if (text->size() > kMaximumVersionLength) {
                    text->truncate(kMaximumVersionLength + 1);
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 4) {
                // Trimmed when the element closes, so whitespace and newlines around a value do
                // not matter.
                if (text) {
                    *text = text->trimmed();
                }
                // Cleared at every depth-four end, so an enclosure or an unknown element never
                // writes into the previous field.
                text = nullptr;
            } else if (depth == 3 && item) {
                // An item that fails any check is dropped here without failing the whole feed.
                if (std::optional<UpdateFeedItem> done = finish(*item, architecture)) {
                    feed.m_items.append(*done);
                }
                item.reset();
            } else if (depth == 2) {
                inChannel = false;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    // Empty or truncated input ends in a reader error and is refused as not well-formed.
    if (xml.hasError() || !sawRss) {
        refuse(QStringLiteral("not well-formed: ") + xml.errorString());
    }
    return feed;
}

std::optional<UpdateFeedItem> UpdateFeed::newest() const
{
    std::optional<UpdateFeedItem> best;
    for (const UpdateFeedItem &item : m_items) {
        // Only a strictly higher build number replaces the best so far, so among equal numbers the
        // first item in document order is kept; with no items the result is none.
        if (!best || item.buildNumber > best->buildNumber) {
            best = item;
        }
    }
    return best;
}
