#pragma once

#include <QWidget>

#include <functional>

class CloudSync;
class FolderSyncTransport;
class FormSection;
class QLabel;
class QPushButton;
class SymbolButton;
class SyncBusyIndicator;

// The sync pane of the preferences sheet: the controller's status and last sync, the chosen
// sync folder with "选择文件夹…", and the buttons that switch sync on, run a cycle now or pause.
// It holds no state of its own and redraws on every change the controller publishes.
class CloudSyncPanel : public QWidget
{
    Q_OBJECT

public:
    // The dialogs the panel opens; tests stub them.
    struct Dialogs
    {
        // The folder the user picked, empty when cancelled. `current` is the chosen one or empty.
        std::function<QString(QWidget *parent, const QString &current)> chooseFolder;
        // Whether the user confirms leaving the folder sync is connected to.
        std::function<bool(QWidget *parent)> confirmChange;
    };
    // QFileDialog::getExistingDirectory and a window-modal QMessageBox.
    [[nodiscard]] static Dialogs systemDialogs();

    CloudSyncPanel(CloudSync &sync, FolderSyncTransport &folder, Dialogs dialogs, QWidget *parent = nullptr);

    // The pane's navigation title, for the sheet that hosts it.
    [[nodiscard]] static QString title();

private:
    void refresh();
    void onChooseFolder();
    [[nodiscard]] bool canChooseFolder() const;

    CloudSync &m_sync;
    FolderSyncTransport &m_folder;
    Dialogs m_dialogs;

    SyncBusyIndicator *m_busy;
    QLabel *m_status;
    QWidget *m_lastSyncRow;
    QLabel *m_lastSync;
    QLabel *m_folderPath;
    QPushButton *m_chooseFolder;
    QLabel *m_folderError;
    SymbolButton *m_syncNow;
    SymbolButton *m_pause;
    SymbolButton *m_enable;
    FormSection *m_actions = nullptr;
    FormSection *m_enableSection = nullptr;
    QLabel *m_legacyFooter;
};
