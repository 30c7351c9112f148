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
