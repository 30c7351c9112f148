/*
 * Builds the main window around a RootView and a menu bar whose actions drive the store and the
 * app delegate. Each action is recorded in Private::commands so command() can find it by its
 * visible text. The task commands follow store signals: complete and duplicate are enabled while a
 * task is selected, and undo while the store can undo. Closing the window hides it when the
 * delegate has a status item; otherwise it asks the delegate to quit and keeps the window if quit
 * returns false.
 */
#include "mainwindow.h"

#include "appdelegate.h"
#include "shortcuts.h"
#include "updatecontroller.h"

#include "data/store/backupdialogs.h"
#include "data/store/store.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>

// Holds the references given to the constructor, the root view and the actions whose enabled state
// changes later. The referenced store, delegate and backups must outlive the window.
struct MainWindow::Private
{
    Private(Store &store, AppDelegate &delegate, BackupDialogs &backups)
        : store(store)
        , delegate(delegate)
        , backups(backups)
    {
    }

    Store &store;
    AppDelegate &delegate;
    BackupDialogs &backups;
    RootView *root = nullptr;
    QList<QAction *> commands;
    QAction *checkForUpdates = nullptr;
    QAction *toggleCompletion = nullptr;
    QAction *duplicateTask = nullptr;
    QAction *undo = nullptr;
};

namespace {

// Adds the action to the menu, names it and records it in commands; an empty shortcut leaves it
// without one.
QAction *addCommand(QMenu *menu, QList<QAction *> &commands, const QString &name, const QString &text, const QKeySequence &shortcut = {})
{
    QAction *action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    commands.append(action);
    return action;
}

} // namespace

MainWindow::MainWindow(Store &store, AppDelegate &delegate, BackupDialogs &backups, RootView::Services services, QWidget *parent)
    : QMainWindow(parent)
    , d(std::make_unique<Private>(store, delegate, backups))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Tamsel"));
    // Read before services is moved into RootView on the next line, and kept as a QPointer, which
    // becomes null if the controller is destroyed.
    QPointer<UpdateController> updates = services.updates;
    d->root = new RootView(store, std::move(services), this);
    setCentralWidget(d->root);

    // Linux has no application menu: its commands open the menu bar under the app's name.
    QMenu *app = menuBar()->addMenu(QStringLiteral("Tamsel"));
    app->setObjectName(QStringLiteral("appMenu"));
    d->checkForUpdates = addCommand(app, d->commands, QStringLiteral("checkForUpdatesCommand"), QStringLiteral("检查更新…"));
    UpdateController::bindCheckCommand(d->checkForUpdates, updates);
    QAction *preferences = addCommand(app, d->commands, QStringLiteral("preferencesCommand"), QStringLiteral("设置与备份…"), Shortcuts::preferences());
    // Sets the store's preferences flag before calling showMain, so the flag is already set when
    // the window is shown.
    connect(preferences, &QAction::triggered, this, [this] {
        d->store.setShowPreferences(true);
        d->delegate.showMain();
    });
    app->addSeparator();
    QAction *quit = addCommand(app, d->commands, QStringLiteral("quitCommand"), QStringLiteral("退出Tamsel"), Shortcuts::quit());
    connect(quit, &QAction::triggered, this, [this] { d->delegate.quit(); });

    QMenu *file = menuBar()->addMenu(QStringLiteral("文件"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction *newTask = addCommand(file, d->commands, QStringLiteral("newTaskCommand"), QStringLiteral("新建任务"), Shortcuts::newTask());
    connect(newTask, &QAction::triggered, &delegate, &AppDelegate::newTask);
    file->addSeparator();
    // The file panels run nested loops; they start once the menu has closed.
    QAction *exportBackup = addCommand(file, d->commands, QStringLiteral("exportBackupCommand"), QStringLiteral("导出备份…"));
    connect(exportBackup, &QAction::triggered, this, [this] {
        // With this window as the context, the queued call runs after the triggered signal returns
        // and is dropped if the window is gone by then.
        QMetaObject::invokeMethod(
            this, [this] { d->store.exportBackup(d->backups); }, Qt::QueuedConnection);
    });
    QAction *restoreBackup = addCommand(file, d->commands, QStringLiteral("restoreBackupCommand"), QStringLiteral("恢复备份…"));
    connect(restoreBackup, &QAction::triggered, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { d->store.restoreBackup(d->backups); }, Qt::QueuedConnection);
    });

    QMenu *task = menuBar()->addMenu(QStringLiteral("任务"));
    task->setObjectName(QStringLiteral("taskMenu"));
    d->toggleCompletion
        = addCommand(task, d->commands, QStringLiteral("toggleCompletionCommand"), QStringLiteral("完成 / 重新打开"), Shortcuts::toggleCompletion());
    connect(d->toggleCompletion, &QAction::triggered, this, [this] {
        const QString id = d->store.selection();
        // An empty id means no task is selected, and the command does nothing.
        if (!id.isEmpty()) {
            d->store.toggleCompletion(id);
        }
    });
    d->duplicateTask = addCommand(task, d->commands, QStringLiteral("duplicateTaskCommand"), QStringLiteral("复制所选任务"), Shortcuts::duplicateTask());
    connect(d->duplicateTask, &QAction::triggered, this, [this] {
        const QString id = d->store.selection();
        // The id returned by duplicateTask is discarded.
        if (!id.isEmpty()) {
            (void)d->store.duplicateTask(id);
        }
    });
    d->undo = addCommand(task, d->commands, QStringLiteral("undoCommand"), QStringLiteral("撤销最近数据操作"), Shortcuts::undoDataOperation());
    connect(d->undo, &QAction::triggered, this, [this] { d->store.undo(); });

    QMenu *view = menuBar()->addMenu(QStringLiteral("视图"));
    view->setObjectName(QStringLiteral("viewMenu"));
    QAction *tasks = addCommand(view, d->commands, QStringLiteral("tasksModuleCommand"), QStringLiteral("任务"), Shortcuts::tasksModule());
    connect(tasks, &QAction::triggered, this, [this] { d->store.setModule(QStringLiteral("tasks")); });
    QAction *calendar = addCommand(view, d->commands, QStringLiteral("calendarModuleCommand"), QStringLiteral("日历"), Shortcuts::calendarModule());
    connect(calendar, &QAction::triggered, this, [this] { d->store.setModule(QStringLiteral("calendar")); });

    // The default size is the content's; here the menu bar sits inside the window.
    resize(kDefaultSize.width(), kDefaultSize.height() + menuBar()->sizeHint().height());

    // A selected task counts even in the trash: only its existence matters.
    const auto refreshTaskCommands = [this] {
        const bool selected = d->store.selectedTask().has_value();
        d->toggleCompletion->setEnabled(selected);
        d->duplicateTask->setEnabled(selected);
    };
    // Runs once for the initial state and then on every selection or data change. Data changes
    // matter because selectedTask() can stop finding the task while the selected id stays the
    // same.
    refreshTaskCommands();
    connect(&store, &Store::selectionChanged, this, refreshTaskCommands);
    connect(&store, &Store::dataChanged, this, refreshTaskCommands);
    // Undo starts from canUndo and then follows each canUndoChanged.
    d->undo->setEnabled(store.canUndo());
    connect(&store, &Store::canUndoChanged, this, [this] { d->undo->setEnabled(d->store.canUndo()); });
}

MainWindow::~MainWindow() = default;

RootView *MainWindow::rootView() const
{
    return d->root;
}

QAction *MainWindow::command(const QString &text) const
{
    // A linear search by visible text, not by object name, returning the first match or null:
    // "新建任务" finds the new-task action.
    for (QAction *action : d->commands) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // With a status item the close only hides the window; ignoring the event keeps Qt from closing
    // it.
    if (d->delegate.hasStatusItem()) {
        hide();
        event->ignore();
        return;
    }
    // Otherwise the delegate decides: when quit returns false, the event is ignored and the window
    // stays open.
    if (d->delegate.quit()) {
        event->accept();
    } else {
        event->ignore();
    }
}
