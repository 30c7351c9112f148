/*
 * Drives the update install prompt as a user would. Each row opens the alert, checks its
 * plain-text message, and answers it in one of two ways: a button press through the accessibility
 * interface, or the Escape or Return key. It then expects the callback to receive the matching
 * choice and the box to be deleted. A second test runs only when a screenshot directory is given;
 * it draws the prompt with the Fusion style in the light and dark palettes and saves each picture.
 * Both tests find the box through openPrompt, which looks for a visible top-level widget with a
 * fixed object name.
 */
#include "updates/updateinstallprompt.h"

#include "shell/themeprovider.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>

#include <optional>

namespace {

// Asks about version 0.2.0, build 2, and returns the visible top-level alert, or null when ask has
// shown none by the time it returns. The callback captures the caller's optional by reference, so
// that optional must stay alive until the prompt answers.
QMessageBox *openPrompt(std::optional<bool> &answer)
{
    UpdateInstallPrompt::ask(UpdateItem { QStringLiteral("0.2.0"), 2 }, [&answer](bool install) { answer = install; });
    // Only visible widgets count, so an alert that is hidden but not yet deleted from an earlier
    // row is never picked.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("updateInstallAlert") && widget->isVisible()) {
            return qobject_cast<QMessageBox *>(widget);
        }
    }
    return nullptr;
}

// Matches the exact visible label and gives null when no button of the box carries it, which the
// caller turns into a failed check.
QPushButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            return qobject_cast<QPushButton *>(button);
        }
    }
    return nullptr;
}

} // namespace

class UpdateInstallPromptTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void promptAnswersByButtonKeyOrScreenReader_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("install");

        // Button rows hold the exact label to press. For the key rows the action column is only a
        // marker: Escape must give false, and Return must give true, the same answer as the
        // install button.
        QTest::newRow("install button") << QStringLiteral("安装更新") << true;
        QTest::newRow("later button") << QStringLiteral("以后再说") << false;
        QTest::newRow("escape") << QStringLiteral("Escape") << false;
        QTest::newRow("return") << QStringLiteral("Return") << true;
    }

    void promptAnswersByButtonKeyOrScreenReader()
    {
        QFETCH(QString, action);
        QFETCH(bool, install);
        std::optional<bool> answer;

        QMessageBox *box = openPrompt(answer);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Tamsel 0.2.0 已可安装。"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // The QPointer turns null once the box is deleted, which is how the last check sees that
        // answering also destroyed the prompt.
        QPointer<QMessageBox> alive(box);
        if (action == QLatin1String("Escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (action == QLatin1String("Return")) {
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            // Through the accessibility tree, as a screen reader presses it.
            QPushButton *button = buttonNamed(box, action);
            QVERIFY(button);
            // The role and name checks make sure a screen reader would announce the button by its
            // label before the press action is sent.
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
            QCOMPARE(accessible->role(), QAccessible::Button);
            QCOMPARE(accessible->text(QAccessible::Name), action);
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }

        // QTRY_ keeps the event loop running while it waits, since the answer and the deletion can
        // come only after queued events run.
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, install);
        QTRY_VERIFY(!alive);
    }

    // Pictures for checking the look by eye under Xvfb: TAMSEL_SCREENSHOT_DIR=<dir>.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        const QString directory = qEnvironmentVariable("TAMSEL_SCREENSHOT_DIR");
        if (directory.isEmpty()) {
            QSKIP("TAMSEL_SCREENSHOT_DIR is not set");
        }
        QDir().mkpath(directory);
        // Style and palette are set before the prompt opens, so the box is drawn in the chosen
        // look from its first paint.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(dark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());
        std::optional<bool> answer;

        QMessageBox *box = openPrompt(answer);
        QVERIFY(box);
        // Lets the box lay out and paint before grab() takes its picture.
        QApplication::processEvents();
        QVERIFY(box->grab().save(directory + (dark ? QStringLiteral("/update-prompt-dark.png") : QStringLiteral("/update-prompt-light.png"))));
        // Rejecting answers the prompt, and the wait that follows keeps the callback from firing
        // after this row's optional is gone.
        box->reject();
        QTRY_VERIFY(answer.has_value());
    }
};

QTEST_MAIN(UpdateInstallPromptTest)
#include "updateinstallprompttest.moc"
