#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QColor;
class QIcon;
class QMenu;
class QPainter;
class QSystemTrayIcon;
class Store;
class UpdateController;

// The application's own commands outside the window: the tray icon and its menu with today's
// count, bringing the main window back, a new task from anywhere, and quitting. Closing the main
// window hides it while there is a tray to reopen it from.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // Asked when quitting after the last save failed and a second attempt failed too;
    // true quits anyway (the unsaved changes are lost).
    using QuitConfirmation = std::function<bool()>;

    AppDelegate(Store &store, UpdateController *updates, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The launch: the tray icon (when the desktop has a tray), the update controller's
    // save-before-relaunch hook and start, then the main window once the event loop runs.
    void applicationDidFinishLaunching();

    // Brings the top-level widget named "main" (or titled "Tamsel") forward.
    void showMain();
    // The task module, a request to create a task, and the window.
    void newTask();
    void showPreferences();
    // Quits unless the last save failed, saving again fails and the user chooses to stay.
    // Returns whether the application was asked to quit.
    bool quit();
    void setQuitConfirmation(QuitConfirmation confirmation) { m_confirmQuit = std::move(confirmation); }

    // "今天 N 项待办", counted at the store's current time.
    void refreshTodayCount();

    [[nodiscard]] bool hasStatusItem() const { return m_statusItem != nullptr; }
    [[nodiscard]] QSystemTrayIcon *statusItem() const { return m_statusItem; }
    [[nodiscard]] QMenu *statusMenu() const { return m_menu; }
    [[nodiscard]] QAction *todayCountItem() const { return m_todayCountItem; }
    [[nodiscard]] QAction *checkForUpdatesItem() const { return m_checkForUpdatesItem; }

    // The icon on an 18 × 18 canvas with y growing downwards: two list lines, the lower one
    // shorter, over a check mark.
    static void drawStatusIcon(QPainter &painter, const QColor &color);
    [[nodiscard]] static QIcon statusIcon(const QColor &color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installStatusItem();
    void updateStatusIcon();
    [[nodiscard]] bool confirmQuitAnyway();

    Store &m_store;
    QPointer<UpdateController> m_updates;
    QMenu *m_menu = nullptr;
    QAction *m_todayCountItem = nullptr;
    QAction *m_checkForUpdatesItem = nullptr;
    QSystemTrayIcon *m_statusItem = nullptr;
    QuitConfirmation m_confirmQuit;
};
