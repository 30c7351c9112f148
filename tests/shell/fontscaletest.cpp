#include "shell/fontscale.h"

#include <QFont>
#include <QTest>

// Pixel-sized fonts (the whole app) used to be scaled through their point size, which is -1
// for them: the result was an invalid size and the label kept the default font.
class FontScaleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scalesPixelAndPointSizes_data()
    {
        QTest::addColumn<bool>("pixels");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("expected");
        QTest::newRow("pixels down") << true << 13.0 << 0.85 << 11.0;
        QTest::newRow("pixels up") << true << 15.0 << 1.2 << 18.0;
        QTest::newRow("pixels never below one") << true << 2.0 << 0.1 << 1.0;
        QTest::newRow("points") << false << 10.0 << 1.5 << 15.0;
    }

    void scalesPixelAndPointSizes()
    {
        QFETCH(bool, pixels);
        QFETCH(double, size);
        QFETCH(double, factor);
        QFETCH(double, expected);
        QFont font;
        if (pixels) {
            font.setPixelSize(int(size));
        } else {
            font.setPointSizeF(size);
        }
        scaleFont(font, factor);
        if (pixels) {
            QCOMPARE(font.pixelSize(), int(expected));
            QCOMPARE(font.pointSizeF(), -1.0);
        } else {
            QCOMPARE(font.pointSizeF(), expected);
        }
    }
};

QTEST_GUILESS_MAIN(FontScaleTest)
#include "fontscaletest.moc"
