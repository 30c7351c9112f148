/*
 * Tests CheckForUpdatesButton against a controller stub that counts checks and lets the test
 * switch whether checking is allowed. The button must follow the controller's
 * canCheckForUpdatesChanged signal for its enabled state and present itself to accessibility as a
 * named button. It must call checkForUpdates only while it is enabled.
 */
#include "updates/checkforupdatesbutton.h"

#include "shell/updatecontroller.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// A stub in which start and resume do nothing. setCanCheck stores the flag and emits the change
// signal so that listeners read canCheckForUpdates again.
class CountingController final : public UpdateController
{
public:
    [[nodiscard]] bool canCheckForUpdates() const override { return canCheck; }
    void start() override { }
    void checkForUpdates() override { ++checks; }
    void resumePendingInstallation() override { }

    void setCanCheck(bool value)
    {
        canCheck = value;
        Q_EMIT canCheckForUpdatesChanged();
    }

    bool canCheck = false;
    int checks = 0;
};

} // namespace

class CheckForUpdatesButtonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheControllerAndChecksThroughAccessibility()
    {
        CountingController updates;
        CheckForUpdatesButton button(updates);
        button.show();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&button);

        QCOMPARE(button.objectName(), QStringLiteral("checkForUpdates"));
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("检查更新…"));
        QVERIFY(!button.isEnabled());
        QVERIFY(accessible->state().disabled);

        // WHEN the controller can check
        updates.setCanCheck(true);
        // The press goes through the accessibility action interface, not through a mouse event.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

        QVERIFY(button.isEnabled());
        // The press is an animated click that lands a moment later.
        QTRY_COMPARE(updates.checks, 1);

        // WHEN it no longer can
        updates.setCanCheck(false);
        // A click on a disabled button must not reach the controller, so the count stays at 1.
        QTest::mouseClick(&button, Qt::LeftButton);

        QVERIFY(!button.isEnabled());
        QCOMPARE(updates.checks, 1);
    }
};

QTEST_MAIN(CheckForUpdatesButtonTest)
#include "checkforupdatesbuttontest.moc"
