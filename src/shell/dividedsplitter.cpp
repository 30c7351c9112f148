/*
 * Draws the splitter's handles as flat fills of the current separator colour. It also adds and
 * removes an optional third column, which borrows width from the middle column and gives it back
 * when removed.
 */
#include "shell/dividedsplitter.h"

#include "shell/themecolors.h"

#include <QPainter>

namespace {
class Divider : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ThemeColors::current().separator);
    }
};
} // namespace

QSplitterHandle *DividedSplitter::createHandle()
{
    return new Divider(orientation(), this);
}

QWidget *DividedSplitter::addSidePanel(const std::function<QWidget *(QSplitter *parent)> &make, int middleMinimum, int idealWidth)
{
    const QList<int> before = sizes();
    QWidget *panel = make(this);
    addWidget(panel);
    // Index 2 is the panel just added; a stretch of 0 keeps it from taking a share when the window
    // grows.
    setStretchFactor(2, 0);
    // Example: sizes 200 and 800 before, handle 1 and ideal 300 give a middle of 499; with a
    // minimum of 600, the middle keeps 600.
    const int middle = qMax(middleMinimum, before.value(1) - idealWidth - handleWidth());
    setSizes({ before.value(0), middle, idealWidth });
    return panel;
}

void DividedSplitter::removeSidePanel(QWidget *panel)
{
    const QList<int> before = sizes();
    panel->hide();
    panel->setParent(nullptr);
    panel->deleteLater();
    setSizes({ before.value(0), before.value(1) + before.value(2) });
}
