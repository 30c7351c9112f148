/*
 * Checks that SidebarMaterial fills with the palette's window colour for its activation state: the
 * inactive colour before the window is shown and activated, the active colour afterwards, both in
 * fillColor() and in a grabbed pixel.
 */
#include "shell/sidebarmaterial.h"
#include "shell/themeprovider.h"

#include <QApplication>
#include <QTest>

class SidebarMaterialTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setPalette(ThemeProvider::lightPalette()); }

    void fillFollowsWindowActivation()
    {
        const QPalette palette = ThemeProvider::lightPalette();
        // Without distinct active and inactive colours, the comparisons below could not tell the
        // two states apart.
        QVERIFY(palette.color(QPalette::Active, QPalette::Window) != palette.color(QPalette::Inactive, QPalette::Window));
        SidebarMaterial sidebar;
        sidebar.resize(224, 300);

        QCOMPARE(sidebar.fillColor(), palette.color(QPalette::Inactive, QPalette::Window));
        QCOMPARE(sidebar.grab().toImage().pixelColor(100, 100), palette.color(QPalette::Inactive, QPalette::Window));

        sidebar.show();
        sidebar.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&sidebar));

        QCOMPARE(sidebar.fillColor(), palette.color(QPalette::Active, QPalette::Window));
        QCOMPARE(sidebar.grab().toImage().pixelColor(100, 100), palette.color(QPalette::Active, QPalette::Window));
    }
};

QTEST_MAIN(SidebarMaterialTest)
#include "sidebarmaterialtest.moc"
