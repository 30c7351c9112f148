#pragma once

#include "rootview.h"

#include <QMainWindow>

#include <memory>

class AppDelegate;
class BackupDialogs;
class QAction;
class QMenu;
class Store;

// The one main window, "main": the root view under the menus "Tamsel", "文件", "任务" and
// "视图". It is kept for the life of the process; closing it only hides it while the tray can
// bring it back, and quits otherwise.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Of the content below the menu bar.
    static constexpr QSize kDefaultSize { 1200, 780 };

    MainWindow(Store &store, AppDelegate &delegate, BackupDialogs &backups, RootView::Services services, QWidget *parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] RootView *rootView() const;
    // The menu command with that text, for tests and accessibility checks; null when none.
    [[nodiscard]] QAction *command(const QString &text) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};
