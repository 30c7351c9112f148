/*
 * Runs each backup dialog modally with exec() over dialogParent(), styled by DialogFrame and given
 * an object name, and returns the choice or nullopt when none is made. Both file panels open in
 * startDirectory() and filter to JSON files. The export panel proposes a file name inside that
 * folder and adds a json suffix to a name typed without one.
 */
#include "widgetbackupdialogs.h"

#include "dialogframe.h"
#include "messageboxes.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

const QString kJsonFilter = QStringLiteral("JSON (*.json)");

std::optional<QString> chosenFile(QFileDialog &dialog)
{
    // A rejected dialog, or an accepted one with no selection, counts as no choice; otherwise the
    // first selected path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString WidgetBackupDialogs::startDirectory()
{
    // A file dialog given a folder that does not exist opens in the working directory instead.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when no documents location is reported or it is not an
    // existing folder.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QWidget *WidgetBackupDialogs::dialogParent()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Prefers an open modal dialog so the new one stacks above it; with neither a modal nor an
    // active window the parent is null.
    return modal ? modal : QApplication::activeWindow();
}

std::optional<QString> WidgetBackupDialogs::chooseExportLocation(const QString &proposedName)
{
    // The initial selection is proposedName joined onto the start folder.
    QFileDialog dialog(dialogParent(), QStringLiteral("导出备份"), QDir(startDirectory()).filePath(proposedName), kJsonFilter);
    DialogFrame::apply(&dialog);
    dialog.setObjectName(QStringLiteral("exportBackupPanel"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    return chosenFile(dialog);
}

std::optional<QString> WidgetBackupDialogs::chooseRestoreFile()
{
    QFileDialog dialog(dialogParent(), QStringLiteral("恢复备份"), startDirectory(), kJsonFilter);
    DialogFrame::apply(&dialog);
    dialog.setObjectName(QStringLiteral("restoreBackupPanel"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosenFile(dialog);
}

bool WidgetBackupDialogs::confirmRestore(const QString &message, const QString &informativeText)
{
    QMessageBox box(dialogParent());
    DialogFrame::apply(&box);
    box.setObjectName(QStringLiteral("restoreConfirmation"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(message);
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    MessageBoxes::setPlainInformativeText(&box, informativeText);
    MessageBoxes::keepMinimumWidth(&box);
    QPushButton *restore = box.addButton(QStringLiteral("恢复备份"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Stops Cancel from becoming the default when focused, so Enter keeps confirming the restore.
    cancel->setAutoDefault(false);
    box.setDefaultButton(restore);
    box.setEscapeButton(cancel);
    box.exec();
    // Escape or closing the box leaves Restore unclicked, so only an actual click on Restore
    // returns true.
    return box.clickedButton() == restore;
}
