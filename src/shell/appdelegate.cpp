#include "appdelegate.h"

#include "dialogframe.h"
#include "messageboxes.h"
#include "updatecontroller.h"

#include "shell/logging.h"

#include "data/core/error.h"
#include "data/model/dataissue.h"
#include "data/store/store.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

const QString kMainWindowName = QStringLiteral("main");
const QString kAppTitle = QStringLiteral("Tamsel");

} // namespace

AppDelegate::AppDelegate(Store &store, UpdateController *updates, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_updates(updates)
{
    // A menu without a parent widget: the tray owns no QWidget, so the delegate deletes it.
    m_menu = new QMenu();
    m_menu->setObjectName(QStringLiteral("statusMenu"));
    QAction *open = m_menu->addAction(QStringLiteral("打开Tamsel"));
    connect(open, &QAction::triggered, this, &AppDelegate::showMain);
    QAction *create = m_menu->addAction(QStringLiteral("新建任务"));
    connect(create, &QAction::triggered, this, &AppDelegate::newTask);
    m_menu->addSeparator();
    m_todayCountItem = m_menu->addAction(QString());
    m_todayCountItem->setObjectName(QStringLiteral("todayCountItem"));
    m_todayCountItem->setEnabled(false);
    QAction *preferences = m_menu->addAction(QStringLiteral("设置与备份"));
    connect(preferences, &QAction::triggered, this, &AppDelegate::showPreferences);
    m_checkForUpdatesItem = m_menu->addAction(QStringLiteral("检查更新…"));
    m_checkForUpdatesItem->setObjectName(QStringLiteral("checkForUpdatesItem"));
    // The same state and the same check as the menu bar's command: a build that cannot check
    // offers it disabled, with the reason in "关于".
    UpdateController::bindCheckCommand(m_checkForUpdatesItem, updates);
    m_menu->addSeparator();
    QAction *quitItem = m_menu->addAction(QStringLiteral("退出Tamsel"));
    connect(quitItem, &QAction::triggered, this, [this] { quit(); });

    connect(m_menu, &QMenu::aboutToShow, this, &AppDelegate::refreshTodayCount);
    // Some tray hosts never say that the menu opens, so the count also follows the data.
    connect(&m_store, &Store::dataChanged, this, &AppDelegate::refreshTodayCount);
    connect(&m_store, &Store::dateReferenceChanged, this, &AppDelegate::refreshTodayCount);
    refreshTodayCount();
}

AppDelegate::~AppDelegate()
{
    delete m_statusItem;
    delete m_menu;
}

void AppDelegate::applicationDidFinishLaunching()
{
    installStatusItem();
    if (m_updates) {
        m_updates->setPrepareToRelaunch([store = &m_store] { store->save(); });
        m_updates->start();
    }
    QTimer::singleShot(0, this, &AppDelegate::showMain);
}

void AppDelegate::installStatusItem()
{
    if (m_statusItem || !QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    m_statusItem = new QSystemTrayIcon();
    m_statusItem->setObjectName(QStringLiteral("KorvoTasks"));
    m_statusItem->setToolTip(kAppTitle);
    m_statusItem->setContextMenu(m_menu);
    updateStatusIcon();
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            showMain();
        }
    });
    QCoreApplication::instance()->installEventFilter(this);
    m_statusItem->show();
}

// A template image that the menu bar tints has no equivalent in a tray, so the icon is drawn in
// the palette's text colour and redrawn when the palette changes.
void AppDelegate::updateStatusIcon()
{
    if (m_statusItem) {
        m_statusItem->setIcon(statusIcon(QGuiApplication::palette().color(QPalette::WindowText)));
    }
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        updateStatusIcon();
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::drawStatusIcon(QPainter &painter, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The drawing is given with y growing upwards from the bottom of the 18-point canvas.
    const auto at = [](qreal x, qreal y) { return QPointF(x, 18 - y); };

    QPen lines(color, 1.5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(lines);
    painter.drawLine(at(3, 14), at(15, 14));
    painter.drawLine(at(3, 10), at(10, 10));

    QPen check(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(check);
    QPainterPath mark;
    mark.moveTo(at(3, 5.5));
    mark.lineTo(at(7, 2.75));
    mark.lineTo(at(15, 9.5));
    painter.drawPath(mark);
    painter.restore();
}

QIcon AppDelegate::statusIcon(const QColor &color)
{
    QIcon icon;
    for (const int scale : { 1, 2 }) {
        QPixmap pixmap(18 * scale, 18 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        drawStatusIcon(painter, color);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void AppDelegate::showMain()
{
    QWidget *window = nullptr;
    const QList<QWidget *> widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        const bool titled = widget->isWindow() && widget->windowTitle() == kAppTitle && !(widget->windowFlags() & Qt::FramelessWindowHint);
        if (widget->objectName() == kMainWindowName || titled) {
            window = widget;
            break;
        }
    }
    if (!window) {
        return;
    }
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
}

void AppDelegate::newTask()
{
    m_store.setModule(QStringLiteral("tasks"));
    m_store.setCreateSignal(m_store.createSignal() + 1);
    showMain();
}

void AppDelegate::showPreferences()
{
    m_store.setShowPreferences(true);
    showMain();
}

void AppDelegate::refreshTodayCount()
{
    const qsizetype count = m_store.listCounts(m_store.now()).today;
    m_todayCountItem->setText(QStringLiteral("今天 ") + QString::number(count) + QStringLiteral(" 项待办"));
}

bool AppDelegate::quit()
{
    // Every change is written when it is made; only a failed save leaves memory ahead of the
    // file, and then quitting would lose it.
    if (m_store.hasUnsavedChanges()) {
        bool saved = false;
        try {
            m_store.save();
            saved = true;
        } catch (const std::exception &error) {
            const auto *ours = dynamic_cast<const Error *>(&error);
            qCWarning(lcShell) << "save before quitting failed:" << (ours ? ours->message() : QString::fromUtf8(error.what()));
        }
        if (!saved && !confirmQuitAnyway()) {
            return false;
        }
    }
    QCoreApplication::quit();
    return true;
}

bool AppDelegate::confirmQuitAnyway()
{
    if (m_confirmQuit) {
        return m_confirmQuit();
    }
    QMessageBox box(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow());
    DialogFrame::apply(&box);
    box.setObjectName(QStringLiteral("quitUnsavedAlert"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("更改尚未保存"));
    box.setTextFormat(Qt::PlainText);
    box.setText(QStringLiteral("最近的更改未能保存到本机。"));
    box.setInformativeText(QStringLiteral("退出后这些更改将丢失。请先导出备份，或取消退出。"));
    MessageBoxes::keepMinimumWidth(&box);
    QPushButton *quitAnyway = box.addButton(QStringLiteral("仍然退出"), QMessageBox::DestructiveRole);
    quitAnyway->setAutoDefault(false);
    QPushButton *stay = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(stay);
    box.setEscapeButton(stay);
    // Quitting needs the answer before it goes on, so this one alert runs its own loop; it
    // holds nothing that a timer firing meanwhile could pull away.
    box.exec();
    return box.clickedButton() == quitAnyway;
}
