/*
 * Tests EmptyWorkspace, the placeholder built from a symbol name, a title and a detail text: what
 * screen readers are told, that it expands to fill its space, and that its height for a given
 * width grows as a long detail wraps.
 */
#include "shell/emptyworkspace.h"

#include <QTest>

class EmptyWorkspaceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readersGetWhatItShows()
    {
        // The arguments are the symbol name, the title and the detail text. The title becomes the
        // accessible name and the detail the accessible description.
        EmptyWorkspace empty(QStringLiteral("checkmark.circle"), QStringLiteral("没有任务"), QStringLiteral("添加一个任务开始吧"));

        QCOMPARE(empty.accessibleName(), QStringLiteral("没有任务"));
        QCOMPARE(empty.accessibleDescription(), QStringLiteral("添加一个任务开始吧"));
    }

    void fillsTheSpaceItIsGiven()
    {
        EmptyWorkspace empty(QStringLiteral("tray.full.fill"), QStringLiteral("没有任务"), QString());

        QCOMPARE(empty.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(empty.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    }

    void longDetailWrapsWhenNarrow()
    {
        const QString detail = QStringLiteral("选择左侧的列表，或者在上方输入框中添加新的任务。任务会自动保存到本机，也可以导出备份。");
        EmptyWorkspace empty(QStringLiteral("tray.full.fill"), QStringLiteral("没有任务"), detail);

        // Padding 30 each side, the 74 tile, two gaps of 12, the title and at least one detail line.
        QVERIFY(empty.heightForWidth(2000) >= 60 + 74 + 24 + 17 + 12);
        // At 200 px wide, the long detail wraps onto more lines than at 2000 px, so the widget
        // must be taller.
        QVERIFY(empty.heightForWidth(200) > empty.heightForWidth(2000));
    }
};

QTEST_MAIN(EmptyWorkspaceTest)
#include "emptyworkspacetest.moc"
