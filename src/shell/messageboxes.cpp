#include "messageboxes.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>

namespace MessageBoxes {

void setTitle(QMessageBox *box, const QString &title)
{
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
}

void setPlainInformativeText(QMessageBox *box, const QString &text)
{
    box->setInformativeText(text);
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
}

void keepMinimumWidth(QMessageBox *box, int width)
{
    // QMessageBox fixes its own size from the text each time it is shown and overrides
    // setMinimumWidth; a spacer across its grid is a width the layout must give.
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (grid == nullptr) {
        box->setMinimumWidth(width);
        return;
    }
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace MessageBoxes
