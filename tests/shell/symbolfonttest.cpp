/*
 * Tests SymbolFont, which maps symbol names to codepoints in an icon font and draws them as
 * pixmaps, icons or straight into a QPainter through the shared instance. The whole class is
 * skipped when the shared font is unavailable. Checks: every name the views use maps to a
 * codepoint the font has a glyph for; unknown names and a missing font give null results and draw
 * nothing. The drawn glyph takes the requested colour, and unreasonable sizes or ratios give a
 * null pixmap.
 */
#include "shell/symbolfont.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QTest>

class SymbolFontTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QSKIP in initTestCase skips every test of the class.
        if (!SymbolFont::shared().isAvailable()) {
            QSKIP("fonts-material-design-icons-iconfont is not installed");
        }
    }

    void everySymbolTheViewsUseHasAGlyph_data()
    {
        QTest::addColumn<QString>("name");

        const char *const used[] = {
            "arrow.clockwise",
            "arrow.right",
            "arrow.triangle.2.circlepath",
            "arrow.turn.up.left",
            "arrow.up.arrow.down",
            "arrow.uturn.backward.circle",
            "bubble.left.and.text.bubble.right",
            "calendar",
            "checklist",
            "checkmark",
            "checkmark.circle",
            "checkmark.circle.fill",
            "checkmark.square.fill",
            "chevron.down",
            "chevron.left",
            "chevron.right",
            "circle",
            "clock",
            "doc.on.doc",
            "ellipsis",
            "exclamationmark",
            "exclamationmark.circle",
            "externaldrive",
            "flag",
            "flag.fill",
            "folder",
            "folder.badge.plus",
            "folder.fill",
            "gearshape",
            "hand.draw",
            "hand.raised",
            "icloud",
            "info.circle",
            "info.circle.fill",
            "line.3.horizontal.decrease",
            "line.3.horizontal.decrease.circle",
            "minus.circle",
            "moon",
            "pause.circle",
            "pencil",
            "plus",
            "plus.circle",
            "plus.circle.fill",
            "sparkles",
            "square",
            "square.and.arrow.up",
            "stop.fill",
            "sun.max",
            "sun.max.fill",
            "sunrise",
            "text.alignleft",
            "trash",
            "tray.full.fill",
            "waveform",
            "xmark",
            "xmark.circle.fill",
        };
        // Each row is named after its symbol, so a failing row names the symbol.
        for (const char *name : used) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void everySymbolTheViewsUseHasAGlyph()
    {
        QFETCH(QString, name);

        // The codepoint is a single UTF-16 unit, so it converts straight to the QChar the raw font
        // is asked about.
        const std::optional<char16_t> glyph = SymbolFont::codepoint(name);
        QVERIFY(glyph.has_value());
        // QRawFont asks the loaded font file itself, so a font-engine substitute cannot supply the
        // glyph.
        const QRawFont raw = QRawFont::fromFont(SymbolFont::shared().font(24));
        QVERIFY(raw.isValid());
        QVERIFY2(raw.supportsCharacter(QChar(*glyph)), qPrintable(name));
    }

    void unknownNameHasNoGlyph()
    {
        QVERIFY(!SymbolFont::codepoint(QStringLiteral("no.such.symbol")));
        // An unknown name gets no fallback glyph: no codepoint and a null pixmap.
        QVERIFY(SymbolFont::shared().pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
    }

    void paintsInThePenColour_data()
    {
        QTest::addColumn<QColor>("color");

        QTest::newRow("accent") << QColor(0x007AFF);
        QTest::newRow("orange") << QColor(0xFF9500);
    }

    void paintsInThePenColour()
    {
        QFETCH(QColor, color);

        // "stop.fill" is a filled square, so its centre is solid ink.
        const QImage image = SymbolFont::shared().pixmap(QStringLiteral("stop.fill"), 32, color).toImage();

        QCOMPARE(image.size(), QSize(32, 32));
        // The centre pixel must match the requested colour exactly, and the corner outside the
        // glyph must stay fully transparent.
        QCOMPARE(image.pixelColor(16, 16), color);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    void missingFontDrawsNothing()
    {
        // A font path that does not exist gives an instance with no font.
        const SymbolFont missing(QStringLiteral("/nonexistent/MaterialIcons-Regular.ttf"));
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);

        QVERIFY(!missing.isAvailable());
        // paint reports false, and the check below shows it left the image untouched.
        QVERIFY(!missing.paint(painter, QRectF(0, 0, 20, 20), QStringLiteral("folder.fill"), 20));
        QVERIFY(missing.pixmap(QStringLiteral("folder.fill"), 20, Qt::black).isNull());
        QVERIFY(missing.icon(QStringLiteral("folder.fill"), 20, Qt::black).isNull());
        painter.end();
        QCOMPARE(image.pixelColor(10, 10).alpha(), 0);
    }

    void refusesUnreasonableSizes_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<qreal>("ratio");

        QTest::newRow("zero size") << 0 << 1.0;
        QTest::newRow("negative size") << -4 << 1.0;
        // Size and ratio together would exceed the int range in device pixels; the NaN row fails
        // every comparison, so it must be rejected explicitly.
        QTest::newRow("huge size") << std::numeric_limits<int>::max() << 2.0;
        QTest::newRow("NaN ratio") << 16 << std::numeric_limits<qreal>::quiet_NaN();
    }

    void refusesUnreasonableSizes()
    {
        QFETCH(int, pixelSize);
        QFETCH(qreal, ratio);

        QVERIFY(SymbolFont::shared().pixmap(QStringLiteral("plus"), pixelSize, Qt::black, ratio).isNull());
    }
};

QTEST_MAIN(SymbolFontTest)
#include "symbolfonttest.moc"
