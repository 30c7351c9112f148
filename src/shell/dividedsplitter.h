#pragma once

#include <QSplitter>

// A splitter whose divider is a hairline of the separator colour, read at paint time so it
// follows the theme.
class DividedSplitter : public QSplitter
{
    Q_OBJECT

public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle *createHandle() override;
};
