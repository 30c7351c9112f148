/*
 * Checks that ProminentButtonStyle fills a default push button with the theme accent whether its
 * window is active or not, in light and dark appearance, and that a disabled button does not show
 * that accent. Each row builds a window with one styled button plus a second window, then makes
 * one of the two active. It grabs the button and compares a pixel of its face with
 * ThemeColors::current().accent.
 */
#include "shell/prominentbuttonstyle.h"

#include "shell/themecolors.h"
#include "shell/themeprovider.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

namespace {

// Allows 3 per RGB channel, so (0,122,255) against (2,120,255) passes and rounding in the paint
// does not fail the test. Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

} // namespace

class ProminentButtonStyleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTheAccentInEveryWindowState_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("activeWindow");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("light, active window") << false << true << true;
        QTest::newRow("light, inactive window") << false << false << true;
        QTest::newRow("dark, inactive window") << true << false << true;
        QTest::newRow("disabled") << false << true << false;
    }

    // Fusion lightened and desaturated the accent into a pale blue behind white text (contrast
    // about 2:1) that read as disabled.
    void keepsTheAccentInEveryWindowState()
    {
        QFETCH(bool, dark);
        QFETCH(bool, activeWindow);
        QFETCH(bool, enabled);
        ThemeProvider theme;
        theme.setAppearance(dark ? AppTheme::Dark : AppTheme::Light);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *button = new QPushButton(QStringLiteral("确定"), &window);
        button->setDefault(true);
        button->setEnabled(enabled);
        ProminentButtonStyle::apply(button);
        layout->addWidget(button);
        window.show();
        // The second shown window gives the inactive rows somewhere to move activation, away from
        // the button's window.
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QApplication::setActiveWindow(activeWindow ? &window : &other);
        // Activation comes through the window system, so it is polled until it matches the row.
        QTRY_COMPARE(window.isActiveWindow(), activeWindow);

        const QImage image = button->grab().toImage();
        // x = 8 at half height samples the fill to the left of the label, away from the text and
        // the rounded edge.
        const QColor fill = image.pixelColor(8, image.height() / 2);

        const QColor accent = ThemeColors::current().accent;
        QCOMPARE(near(fill, accent), enabled);
        if (enabled) {
            // Only enabled rows check the label colour; the disabled row just has to differ from
            // the accent.
            QCOMPARE(button->palette().color(QPalette::ButtonText), QColor(Qt::white));
        }
    }
};

QTEST_MAIN(ProminentButtonStyleTest)
#include "prominentbuttonstyletest.moc"
