/*
 * Checks SelectionFollower on a three-row string model. The fixture gives it a function that maps
 * a state string to a model index, and a callback that records each chosen row and then, queued,
 * writes that row back into the state and calls follow() again. The tests change the state, the
 * model, the keyboard focus and accessibility toggles, then read the view's selection and the
 * chosen list. Clicks and keys cannot select here, so any selection seen came from the follower.
 */
#include "shell/selectionfollower.h"

#include "accessibility.h"

#include <QAccessible>
#include <QListView>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

namespace {

// A list whose clicks and keys never select: the follower alone does.
class FollowedList : public QListView
{
public:
    using QListView::QListView;

protected:
    // Returning NoUpdate for every index and event lets QAbstractItemView move the current index
    // but never lets it change the selection model.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &, const QEvent *) const override { return QItemSelectionModel::NoUpdate; }
};

struct Fixture
{
    QStringListModel model { QStringList { QStringLiteral("全部任务"), QStringLiteral("今天"), QStringLiteral("已完成") } };
    FollowedList view;
    QString state = QStringLiteral("今天");
    QStringList chosen;
    SelectionFollower *follower = nullptr;

    Fixture()
    {
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        follower = new SelectionFollower(
            view,
            [this] {
                // indexOf returns -1 for a string not in the list, and that maps to an invalid
                // index: state 已完成 gives row 2, while a string not in the list gives no row.
                const int row = static_cast<int>(model.stringList().indexOf(state));
                return row >= 0 ? model.index(row) : QModelIndex();
            },
            [this](const QModelIndex &index) {
                const QString text = index.data().toString();
                // Recorded synchronously, before the queued write-back runs.
                chosen.append(text);
                // Queued, as a store call that rebuilds the view must be.
                QMetaObject::invokeMethod(
                    &view,
                    [this, text] {
                        state = text;
                        follower->follow();
                    },
                    Qt::QueuedConnection);
            });
        view.resize(200, 200);
        view.show();
    }

    [[nodiscard]] QStringList selectedTexts() const
    {
        QStringList texts;
        const QModelIndexList rows = view.selectionModel()->selectedIndexes();
        for (const QModelIndex &index : rows) {
            texts.append(index.data().toString());
        }
        return texts;
    }

    [[nodiscard]] QAccessibleInterface *cell(const QString &name) { return Accessibility::find(&view, QAccessible::ListItem, name); }
};

} // namespace

class SelectionFollowerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectsTheRowOfTheState()
    {
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
        QCOMPARE(fixture.selectedTexts(), QStringList { QStringLiteral("今天") });
        QVERIFY(fixture.cell(QStringLiteral("今天"))->state().selected);
        QVERIFY(!fixture.cell(QStringLiteral("全部任务"))->state().selected);

        fixture.state = QStringLiteral("已完成");
        fixture.follower->follow();
        QCOMPARE(fixture.selectedTexts(), QStringList { QStringLiteral("已完成") });

        // A state with no row maps to an invalid index, so following it must clear the selection,
        // and changes the follower makes itself must never reach the chosen callback.
        fixture.state = QString();
        fixture.follower->follow();
        QVERIFY(fixture.selectedTexts().isEmpty());
        QVERIFY(fixture.chosen.isEmpty());
    }

    void followsModelChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("row inserted above") << QStringLiteral("insert");
        QTest::newRow("row removed above") << QStringLiteral("remove");
        QTest::newRow("reset") << QStringLiteral("reset");
    }

    void followsModelChanges()
    {
        QFETCH(QString, change);
        Fixture fixture;
        if (change == QLatin1String("insert")) {
            // Inserting at row 0 pushes 今天 from row 1 to row 2, removing row 0 pulls it to row 0,
            // and the reset puts it at row 0 of a new list; in each case the selection must land
            // on 今天 again with no choice reported.
            fixture.model.insertRows(0, 1);
            fixture.model.setData(fixture.model.index(0), QStringLiteral("文件夹"));
        } else if (change == QLatin1String("remove")) {
            fixture.model.removeRows(0, 1);
        } else {
            fixture.model.setStringList({ QStringLiteral("今天"), QStringLiteral("垃圾桶") });
        }
        QCOMPARE(fixture.selectedTexts(), QStringList { QStringLiteral("今天") });
        QVERIFY(fixture.chosen.isEmpty());
    }

    void clicksAndKeysMoveOnlyTheCurrentRow()
    {
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
        fixture.view.setFocus();
        // The current row starts on 今天, so one Down moves it to 已完成 while the selection stays put.
        QTest::keyClick(&fixture.view, Qt::Key_Down);
        QCOMPARE(fixture.view.currentIndex().data().toString(), QStringLiteral("已完成"));
        QVERIFY(fixture.cell(QStringLiteral("已完成"))->state().focused);
        QTest::mouseClick(fixture.view.viewport(), Qt::LeftButton, {}, fixture.view.visualRect(fixture.model.index(0)).center());
        QCOMPARE(fixture.selectedTexts(), QStringList { QStringLiteral("今天") });
        QVERIFY(fixture.chosen.isEmpty());
    }

    void accessibleSelectionChoosesTheRow()
    {
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
        QAccessibleInterface *cell = fixture.cell(QStringLiteral("已完成"));
        QVERIFY(cell != nullptr);

        // Toggling an unselected cell must reach the chosen callback at once, while state and
        // selection only change when the queued write-back runs, hence QTRY_COMPARE below.
        QVERIFY(Accessibility::doAction(cell, QAccessibleActionInterface::toggleAction()));

        QCOMPARE(fixture.chosen, QStringList { QStringLiteral("已完成") });
        QTRY_COMPARE(fixture.state, QStringLiteral("已完成"));
        QTRY_COMPARE(fixture.selectedTexts(), QStringList { QStringLiteral("已完成") });
    }

    void accessibleDeselectionKeepsTheState()
    {
        Fixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));

        // Toggling the selected row unselects it; the state still names it.
        QVERIFY(Accessibility::doAction(fixture.cell(QStringLiteral("今天")), QAccessibleActionInterface::toggleAction()));

        // The test expects 今天 to be selected again rather than left cleared by the toggle;
        // QTRY_COMPARE allows that restore to come from the event loop.
        QTRY_COMPARE(fixture.selectedTexts(), QStringList { QStringLiteral("今天") });
        QCOMPARE(fixture.state, QStringLiteral("今天"));
    }
};

QTEST_MAIN(SelectionFollowerTest)
#include "selectionfollowertest.moc"
