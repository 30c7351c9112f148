/*
 * Tests CheckBinding against three ways a checkable button can change: a mouse click, the space
 * key, and the accessibility toggle action. In bindChoice, a group of buttons acts as a set of
 * choices: every activation runs the handler, and the check marks then follow the current choice,
 * even when the current one is activated again. onToggled reports changes that the user makes,
 * while show sets the check state without reaching the handler.
 */
#include "shell/checkbinding.h"

#include "accessibility.h"

#include <QAccessible>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// The three input routes each data row exercises.
enum class Means {
    Click,
    Space,
    AccessibleToggle,
};

void activate(QAbstractButton *button, Means means)
{
    switch (means) {
    case Means::Click:
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    case Means::Space:
        // Focus is given first, as a keyboard user would have it, before Space presses the button.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        return;
    case Means::AccessibleToggle:
        // Goes through the accessibility layer rather than an input event.
        QVERIFY(Accessibility::doAction(QAccessible::queryAccessibleInterface(button), QAccessibleActionInterface::toggleAction()));
        return;
    }
}

} // namespace

// Registered so Means can be a QTest data column.
Q_DECLARE_METATYPE(Means)

class CheckBindingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void meansOfChange_data()
    {
        QTest::addColumn<Means>("means");
        QTest::newRow("mouse click") << Means::Click;
        QTest::newRow("space key") << Means::Space;
        QTest::newRow("accessibility toggle") << Means::AccessibleToggle;
    }

    // Both tests share the same three rows.
    void choiceFollowsEveryMeansOfChange_data() { meansOfChange_data(); }

    void choiceFollowsEveryMeansOfChange()
    {
        QFETCH(Means, means);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        QString current = QStringLiteral("tasks");
        int choices = 0;
        QList<QPushButton *> buttons;
        // Sets each button's check state from current, so exactly one button, the current choice,
        // is checked.
        const auto showAll = [&] {
            for (QPushButton *button : std::as_const(buttons)) {
                CheckBinding::show(button, button->objectName() == current);
            }
        };
        for (const QString &name : { QStringLiteral("tasks"), QStringLiteral("calendar") }) {
            auto *button = new QPushButton(name, &window);
            button->setObjectName(name);
            layout->addWidget(button);
            buttons.append(button);
            // Each button receives its own handler and its own is-current test. The name is
            // captured by value because the loop variable does not outlive the iteration.
            CheckBinding::bindChoice(
                button, &window,
                [&, name] {
                    ++choices;
                    current = name;
                    showAll();
                },
                [&, name] { return current == name; });
        }
        // Checks the initial choice, "tasks", before the window is shown.
        showAll();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(buttons.at(0)->isChecked());

        // WHEN the other choice is checked
        activate(buttons.at(1), means);
        QCOMPARE(current, QStringLiteral("calendar"));
        QCOMPARE(choices, 1);
        QVERIFY(!buttons.at(0)->isChecked());
        QVERIFY(buttons.at(1)->isChecked());
        QVERIFY(QAccessible::queryAccessibleInterface(buttons.at(1))->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(buttons.at(0))->state().checked);

        // WHEN the current choice is changed again: it stays current and checked
        activate(buttons.at(1), means);
        QCOMPARE(current, QStringLiteral("calendar"));
        QCOMPARE(choices, 2);
        QVERIFY(buttons.at(1)->isChecked());
        QVERIFY(!buttons.at(0)->isChecked());
    }

    void toggledReachesTheHandlerShowDoesNot_data() { meansOfChange_data(); }

    void toggledReachesTheHandlerShowDoesNot()
    {
        QFETCH(Means, means);
        QCheckBox box(QStringLiteral("仅日期"));
        QList<bool> changes;
        // Connects the handler before show is called, so a change that show makes would be
        // recorded if show reached the handler.
        CheckBinding::onToggled(&box, &box, [&changes](bool checked) { changes.append(checked); });
        // Sets the box checked without recording anything, as the empty changes list then proves.
        CheckBinding::show(&box, true);
        QVERIFY(box.isChecked());
        QVERIFY(changes.isEmpty());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        activate(&box, means);

        // One user action gives exactly one report, with the new state false.
        QCOMPARE(changes, QList<bool> { false });
        QVERIFY(!box.isChecked());
        QVERIFY(!QAccessible::queryAccessibleInterface(&box)->state().checked);
    }
};

QTEST_MAIN(CheckBindingTest)
#include "checkbindingtest.moc"
