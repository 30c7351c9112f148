/*
 * Checks UpdateFeed::parse and newest() against small feed documents built in memory. The helpers
 * put together an RSS channel of items, each with a build number, a display version, optional
 * extra elements and one signed enclosure. The first test expects the highest build among the
 * items that pass all checks, with 0 and an empty version meaning none qualifies. The second test
 * expects parse itself to throw UpdateFailure for documents that are not acceptable feeds.
 */
#include "updates/updatefeed.h"

#include "updates/updatefailure.h"

#include <QTest>

namespace {

// 64 bytes in base64.
const QByteArray kSignature = QByteArray(64, '\x07').toBase64();

QByteArray item(const QByteArray &inner)
{
    return "<item>" + inner + "</item>";
}

// Builds one item with a valid enclosure by default. The extra markup goes between the version
// elements and the enclosure, which lets a row add an architecture element.
QByteArray release(const QByteArray &build, const QByteArray &version, const QByteArray &url = "https://example.org/t.tar.gz", const QByteArray &length = "100",
                   const QByteArray &extra = {})
{
    return item("<tamsel:version>" + build + "</tamsel:version><tamsel:shortVersionString>" + version + "</tamsel:shortVersionString>" + extra
                + "<enclosure url=\"" + url + "\" length=\"" + length + "\" tamsel:edSignature=\"" + kSignature + "\"/>");
}

QByteArray feed(const QByteArray &items)
{
    // Wraps the items in an RSS 2.0 channel that declares the namespace prefix used by the item
    // elements.
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:tamsel=\"urn:tamsel:update:1\"><channel><title>T</title>" + items + "</channel></rss>";
}

} // namespace

class UpdateFeedTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newestApplicableRelease_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<qint64>("build"); // 0: none
        QTest::addColumn<QString>("version");

        // The builds are listed out of order, and newest() still picks 12, so it compares build
        // numbers rather than taking the first or last item.
        QTest::newRow("highest build wins, whatever the order")
            << feed(release("3", "0.3.0") + release("12", "1.2.0") + release("9", "0.9.0")) << qint64(12) << QStringLiteral("1.2.0");
        // The parser is told the host architecture is x86_64, so a riscv64 item is dropped and the
        // next valid build wins.
        QTest::newRow("other architecture left out") << feed(
            release("5", "0.5.0", "https://example.org/a", "100", "<tamsel:architecture>riscv64</tamsel:architecture>") + release("4", "0.4.0"))
                                                     << qint64(4) << QStringLiteral("0.4.0");
        QTest::newRow("own architecture kept") << feed(
            release("5", "0.5.0", "https://example.org/a", "100", "<tamsel:architecture>x86_64</tamsel:architecture>"))
                                               << qint64(5) << QStringLiteral("0.5.0");
        QTest::newRow("http enclosure left out") << feed(release("5", "0.5.0", "http://example.org/a") + release("4", "0.4.0")) << qint64(4)
                                                 << QStringLiteral("0.4.0");
        // When the only item is dropped, newest() returns nothing.
        QTest::newRow("enclosure with a user left out") << feed(release("5", "0.5.0", "https://me@example.org/a")) << qint64(0) << QString();
        // A leading '+' and full-width digits are both refused, so builds must be plain ASCII
        // digits.
        QTest::newRow("build with a sign left out") << feed(release("+5", "0.5.0")) << qint64(0) << QString();
        QTest::newRow("full-width build digits left out") << feed(release("５", "0.5.0")) << qint64(0) << QString();
        // A 19-digit build number is refused.
        QTest::newRow("build too long left out") << feed(release("1234567890123456789", "x")) << qint64(0) << QString();
        // The enclosure length must be above zero and below an upper bound, and 99999999999
        // exceeds it.
        QTest::newRow("length zero left out") << feed(release("5", "0.5.0", "https://example.org/a", "0")) << qint64(0) << QString();
        QTest::newRow("length beyond the bound left out") << feed(release("5", "0.5.0", "https://example.org/a", "99999999999")) << qint64(0) << QString();
        // The character reference decodes to a newline inside the version text, which makes the
        // item invalid.
        QTest::newRow("version with a line break left out") << feed(release("5", "0.5.0&#10;x")) << qint64(0) << QString();
        QTest::newRow("overlong version left out") << feed(release("5", QByteArray(200, 'a'))) << qint64(0) << QString();
        // An item with more than one enclosure is dropped as a whole rather than using either one.
        QTest::newRow("two enclosures left out") << feed(
            item("<tamsel:version>5</tamsel:version><enclosure url=\"https://e.org/a\" length=\"1\" tamsel:edSignature=\"" + kSignature
                 + "\"/><enclosure url=\"https://e.org/b\" length=\"1\" tamsel:edSignature=\"" + kSignature + "\"/>"))
                                                 << qint64(0) << QString();
        // Without a short version string, the display version falls back to the build number as
        // text.
        QTest::newRow("missing short version shows the build")
            << feed(item("<tamsel:version>7</tamsel:version><enclosure url=\"https://e.org/a\" length=\"1\" tamsel:edSignature=\"" + kSignature + "\"/>"))
            << qint64(7) << QStringLiteral("7");
        // A 32-byte signature has the wrong length and is refused.
        QTest::newRow("signature of another length left out")
            << feed(item("<tamsel:version>7</tamsel:version><enclosure url=\"https://e.org/a\" length=\"1\" tamsel:edSignature=\""
                         + QByteArray(32, 'x').toBase64() + "\"/>"))
            << qint64(0) << QString();
        QTest::newRow("empty channel") << feed({}) << qint64(0) << QString();
    }

    void newestApplicableRelease()
    {
        QFETCH(QByteArray, document);
        QFETCH(qint64, build);
        QFETCH(QString, version);

        const std::optional<UpdateFeedItem> newest = UpdateFeed::parse(document, QStringLiteral("x86_64")).newest();

        QCOMPARE(newest ? newest->buildNumber : 0, build);
        QCOMPARE(newest ? newest->displayVersion : QString(), version);
    }

    void documentsThatAreNoFeed_data()
    {
        QTest::addColumn<QByteArray>("document");

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("another root") << QByteArray("<feed/>");
        QTest::newRow("unclosed") << QByteArray("<rss><channel>");
        QTest::newRow("entity expansion") << QByteArray("<!DOCTYPE rss [<!ENTITY a \"x\">]><rss>&a;</rss>");
        QTest::newRow("external entity") << QByteArray("<!DOCTYPE rss [<!ENTITY a SYSTEM \"file:///etc/passwd\">]><rss>&a;</rss>");
        // The wrapper markup pushes the document past kMaximumFeedBytes.
        QTest::newRow("too large") << feed(QByteArray(UpdateFeed::kMaximumFeedBytes, ' '));
    }

    void documentsThatAreNoFeed()
    {
        QFETCH(QByteArray, document);

        // The (void) cast discards the parsed feed, because only the exception matters here.
        QVERIFY_THROWS_EXCEPTION(UpdateFailure, (void)UpdateFeed::parse(document, QStringLiteral("x86_64")));
    }
};

QTEST_GUILESS_MAIN(UpdateFeedTest)
#include "updatefeedtest.moc"
