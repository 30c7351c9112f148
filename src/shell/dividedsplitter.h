#pragma once

#include <QSplitter>

#include <functional>

// A splitter whose divider is a hairline of the separator colour, read at paint time so it
// follows the theme.
class DividedSplitter : public QSplitter
{
    Q_OBJECT

public:
    using QSplitter::QSplitter;

    // Adds a third column made by `make` at `idealWidth`, taken from the middle column, which
    // keeps `middleMinimum`. The sizes are read before `make` runs: a child created with this
    // splitter as its parent joins it at once.
    QWidget *addSidePanel(const std::function<QWidget *(QSplitter *parent)> &make, int middleMinimum, int idealWidth);
    // Removes that column and gives its width back to the middle one. The panel is deleted
    // later: its own close button may be what cleared the selection.
    void removeSidePanel(QWidget *panel);

protected:
    QSplitterHandle *createHandle() override;
};
