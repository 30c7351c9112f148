#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The update feed: an RSS document whose items are releases, each with its build number, the
// version shown to people and one signed archive. Elements of the updater live in the
// namespace kNamespace:
//
//   <rss version="2.0" xmlns:tamsel="urn:tamsel:update:1"><channel>
//     <item>
//       <tamsel:version>12</tamsel:version>
//       <tamsel:shortVersionString>0.2.0</tamsel:shortVersionString>
//       <tamsel:architecture>x86_64</tamsel:architecture>          (optional)
//       <enclosure url="https://…/tamsel-0.2.0.tar.gz" length="…" tamsel:edSignature="…"/>
//     </item>
//   </channel></rss>
struct UpdateFeedItem
{
    qint64 buildNumber = 0;
    QString displayVersion;
    QUrl archiveUrl;
    qint64 archiveLength = 0;
    QString archiveSignature;
};

class UpdateFeed
{
public:
    static constexpr char kNamespace[] = "urn:tamsel:update:1";
    // Bounds of what a feed may hold.
    static constexpr qint64 kMaximumFeedBytes = 1024 * 1024;
    static constexpr qint64 kMaximumArchiveBytes = qint64(1024) * 1024 * 1024;

    // Reads a feed; throws UpdateFailure(FeedInvalid) when it is no such document. Items that
    // are incomplete, malformed, not https or built for another architecture are left out.
    [[nodiscard]] static UpdateFeed parse(const QByteArray &bytes, const QString &architecture);

    [[nodiscard]] const QList<UpdateFeedItem> &items() const { return m_items; }
    // The item with the highest build number, if any.
    [[nodiscard]] std::optional<UpdateFeedItem> newest() const;

private:
    QList<UpdateFeedItem> m_items;
};
