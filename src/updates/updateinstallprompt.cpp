/*
 * Shows a window-modal question about installing a release and reports the choice later. The box
 * is parented to the active modal dialog, or else to the active window, and deletes itself when
 * closed. Its finished signal calls answer with true only when the install button was clicked; the
 * later button, Escape and closing the box all give false.
 */
#include "updateinstallprompt.h"

#include "shell/dialogframe.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace UpdateInstallPrompt {

void ask(const UpdateItem &item, std::function<void(bool install)> answer)
{
    QWidget *parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    auto *box = new QMessageBox(parent);
    DialogFrame::apply(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("updateInstallAlert"));
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("发现新版本"));
    // Plain text, so any markup in the feed's version is shown literally.
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Tamsel ") + item.displayVersion + QStringLiteral(" 已可安装。"));
    box->setInformativeText(QStringLiteral("下载并校验后，Tamsel会在保存任务后重新打开。任务与设置会保留。"));
    QPushButton *install = box->addButton(QStringLiteral("安装更新"), QMessageBox::AcceptRole);
    QPushButton *later = box->addButton(QStringLiteral("以后再说"), QMessageBox::RejectRole);
    later->setAutoDefault(false);
    box->setDefaultButton(install);
    box->setEscapeButton(later);
    QObject::connect(box, &QMessageBox::finished, box, [box, install, answer = std::move(answer)] { answer(box->clickedButton() == install); });
    box->open();
}

} // namespace UpdateInstallPrompt
