/*
 * Tests AppStyle by asking it for scroll-bar geometry directly and by rendering real widgets into
 * images. The scroll-bar rows check that the arrow buttons have no area and that the handle's
 * position follows from the range and page step. The panel and check-box tests render under the
 * light and dark palettes and compare pixel colours with the palette's fill or ThemeColors'
 * accent.
 */
#include "shell/appstyle.h"

#include "shell/themecolors.h"
#include "shell/themeprovider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include <memory>

namespace {

// The image starts transparent, so any pixel the widget does not paint keeps no colour of its own.
QImage render(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

// The range is 0 to 200 with a page of 100, so the whole span covers 300 values over 300 px. That
// gives a 100 px handle whose top, in pixels, equals value × 200 / 200, which is simply the value.
QStyleOptionSlider verticalBar(int value)
{
    QStyleOptionSlider bar;
    bar.rect = QRect(0, 0, AppStyle::kScrollBarExtent, 300);
    bar.orientation = Qt::Vertical;
    bar.minimum = 0;
    bar.maximum = 200;
    bar.pageStep = 100;
    bar.sliderPosition = value;
    bar.sliderValue = value;
    bar.state = QStyle::State_Enabled;
    return bar;
}

} // namespace

class AppStyleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scrollBarsAreSlimWithoutArrowButtons_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("top");

        // A page of 100 in 300 values shows a third of the 300 px length.
        QTest::newRow("start") << 0 << 0;
        QTest::newRow("middle") << 100 << 100;
        // At the end of the range the handle occupies 200 to 300 px, leaving the add-page area
        // with a height of 0.
        QTest::newRow("end") << 200 << 200;
    }

    void scrollBarsAreSlimWithoutArrowButtons()
    {
        QFETCH(int, value);
        QFETCH(int, top);
        AppStyle style;
        const QStyleOptionSlider bar = verticalBar(value);

        QCOMPARE(style.pixelMetric(QStyle::PM_ScrollBarExtent), AppStyle::kScrollBarExtent);
        // With no arrow buttons, the groove is the whole bar, and the handle and pages must share
        // its full length.
        QVERIFY(style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSubLine).isEmpty());
        QVERIFY(style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarAddLine).isEmpty());
        QCOMPARE(style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarGroove), bar.rect);
        const QRect slider = style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider);
        QCOMPARE(slider, QRect(0, top, AppStyle::kScrollBarExtent, 100));
        // The pages fill the rest, so a click beside the handle still pages.
        QCOMPARE(style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSubPage).height(), top);
        QCOMPARE(style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarAddPage).height(), 300 - top - 100);
        // y = top + 50 lies in the middle of the handle. At y = 1, the point is on the handle only
        // when the handle starts at 0; otherwise it lands on the sub page.
        QCOMPARE(style.hitTestComplexControl(QStyle::CC_ScrollBar, &bar, QPoint(5, top + 50)), QStyle::SC_ScrollBarSlider);
        QCOMPARE(style.hitTestComplexControl(QStyle::CC_ScrollBar, &bar, QPoint(5, 1)), top == 0 ? QStyle::SC_ScrollBarSlider : QStyle::SC_ScrollBarSubPage);
    }

    // Six rows: each kind of control under both palettes.
    void buttonsAndPopUpsAreFlatPanels_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("kind");

        for (const bool dark : { false, true }) {
            for (const char *kind : { "button", "pop-up", "field" }) {
                QTest::addRow("%s, %s", kind, dark ? "dark" : "light") << dark << QString::fromLatin1(kind);
            }
        }
    }

    // Fusion's bevel is a gradient with a shadow beside the flat painted controls, and its field
    // frame vanished on the forms' rounded boxes.
    void buttonsAndPopUpsAreFlatPanels()
    {
        QFETCH(bool, dark);
        QFETCH(QString, kind);
        AppStyle style;
        std::unique_ptr<QWidget> control;
        // The combo box is given an item so it paints text, as it does in use.
        if (kind == QLatin1String("pop-up")) {
            auto *combo = new QComboBox;
            combo->addItem(QStringLiteral("深色"));
            control.reset(combo);
        } else if (kind == QLatin1String("field")) {
            control = std::make_unique<QLineEdit>();
        } else {
            control = std::make_unique<QPushButton>(QStringLiteral("取消"));
        }
        control->setStyle(&style);
        control->setPalette(dark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());
        control->resize(120, 30);

        const QImage image = render(control.get());

        // Left of the text, top and bottom rows of the panel are one colour.
        const QColor fill = control->palette().color(kind == QLatin1String("field") ? QPalette::Base : QPalette::Button);
        // At x = 6 in a 30 px tall widget, these rows sit near the top, at the middle, and near
        // the bottom of the panel. A gradient or a frame line would change at least one of them.
        for (const int y : { 4, 15, 25 }) {
            // Comparing name(), which is #rrggbb, ignores alpha and compares the colour alone.
            QCOMPARE(image.pixelColor(6, y).name(), fill.name());
        }
    }

    void checkedBoxesShowTheAccent_data()
    {
        QTest::addColumn<bool>("dark");

        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void checkedBoxesShowTheAccent()
    {
        QFETCH(bool, dark);
        AppStyle style;
        QCheckBox box(QStringLiteral("每天自动检查更新"));
        box.setStyle(&style);
        const QPalette palette = dark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette();
        box.setPalette(palette);
        // Sizing to the hint keeps the rendered area mostly the box and its label.
        box.resize(box.sizeHint());
        const QColor accent = ThemeColors::forPalette(palette).accent;
        // Counts pixels whose colour exactly matches the accent, so antialiased edges do not
        // count.
        const auto accentPixels = [&](const QImage &image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    count += image.pixelColor(x, y).name() == accent.name() ? 1 : 0;
                }
            }
            return count;
        };

        QCOMPARE(accentPixels(render(&box)), 0);
        box.setChecked(true);

        // The unchecked box draws no accent pixel at all, and once checked it must show more than
        // 40 of them.
        QVERIFY(accentPixels(render(&box)) > 40);
    }
};

QTEST_MAIN(AppStyleTest)
#include "appstyletest.moc"
