/*
 * Hosts the current module's content and the window-wide dialogs, all driven by Store signals.
 * rebuildContent swaps between the task split and the calendar pane when the module changes, and
 * updateDetailPanel adds or removes the detail panel as the selection changes. The preferences
 * sheet, deletion dialog and error alert open and close as the matching store state changes, and
 * each writes its reset back to the store when the user finishes it. The voice, sync and update
 * hooks feed the activity report that the update controller queries.
 */
#include "rootview.h"

#include "dialogframe.h"
#include "messageboxes.h"
#include "platformtexts.h"
#include "themecolors.h"
#include "updatecontroller.h"
#include "viewcolors.h"
#include "voicecontroller.h"

#include "data/store/store.h"
#include "shell/dividedsplitter.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kTasksModule = QStringLiteral("tasks");
const QString kSyncDeletionNote = QStringLiteral("如果已开启同步，此删除也会同步到其他设备。");

} // namespace

RootView::RootView(Store &store, Services services, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_views(std::move(services.views))
    , m_voice(std::move(services.voice))
    , m_syncIsBusy(std::move(services.syncIsBusy))
    , m_now(std::move(services.now))
    , m_updates(services.updates)
{
    setObjectName(QStringLiteral("rootView"));
    setMinimumSize(kMinimumSize);
    // Without a supplied clock, the store's own now() serves as the date source for both day
    // tracking and refreshDateReference.
    if (!m_now) {
        m_now = [&store] { return store.now(); };
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rebuildContent();

    connect(&m_store, &Store::moduleChanged, this, &RootView::onModuleChanged);
    connect(&m_store, &Store::selectionChanged, this, &RootView::updateDetailPanel);
    connect(&m_store, &Store::dataChanged, this, &RootView::updateDetailPanel);
    connect(&m_store, &Store::showPreferencesChanged, this, &RootView::onShowPreferencesChanged);
    connect(&m_store, &Store::trashDeletionRequestChanged, this, &RootView::onTrashDeletionRequestChanged);
    connect(&m_store, &Store::errorChanged, this, &RootView::onErrorChanged);

    if (services.dayChanges) {
        connect(services.dayChanges, &DayChangeMonitor::notified, this, &RootView::refreshDateReference);
    }
    // Runs while the view lives, hidden window included: the tray's count and the lists must
    // be right when the window comes back.
    m_store.trackDayChange(m_now);

    if (m_voice) {
        // Seeded from the current phase, so onVoicePhaseChanged reacts only to a real busy/idle
        // transition.
        m_voiceBusy = m_voice->phase() != VoiceController::Phase::Idle;
        connect(m_voice.get(), &VoiceController::phaseChanged, this, &RootView::onVoicePhaseChanged);
        // Opening or closing the voice UI can change currentActivityIssue, so a deferred
        // installation gets another chance.
        connect(m_voice.get(), &VoiceController::isPresentedChanged, this, [this] {
            if (m_updates) {
                m_updates->resumePendingInstallation();
            }
        });
    }
    if (m_updates) {
        // The controller keeps the hook after this view is gone; it then knows only the sync.
        m_updates->setActivityIssue([view = QPointer<RootView>(this), syncIsBusy = m_syncIsBusy]() -> std::optional<QString> {
            if (view) {
                return view->currentActivityIssue();
            }
            if (syncIsBusy && syncIsBusy()) {
                return PlatformTexts::syncBusyIssue();
            }
            return std::nullopt;
        });
    }
}

RootView::~RootView()
{
    // Ends the day tracking begun in the constructor with this view's clock.
    m_store.stopTrackingDayChange();
}

void RootView::refreshDateReference(DayChangeMonitor::Reason reason)
{
    // Any other reason moves dateReference only when isToday(now) is false, for example once
    // midnight has passed. A clock or zone change always moves it, even within the same day.
    const bool always = reason == DayChangeMonitor::Reason::ClockChanged || reason == DayChangeMonitor::Reason::TimeZoneChanged;
    const Instant now = m_now();
    if (always || !m_store.isToday(now)) {
        m_store.setDateReference(now);
    }
}

std::optional<QString> RootView::currentActivityIssue() const
{
    // A presented but idle voice panel also counts as busy, so its presence alone blocks
    // installation.
    if (m_voice && (m_voice->phase() != VoiceController::Phase::Idle || m_voice->isPresented())) {
        return QStringLiteral("请先完成或取消当前语音操作。");
    }
    if (m_syncIsBusy && m_syncIsBusy()) {
        return PlatformTexts::syncBusyIssue();
    }
    return std::nullopt;
}

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show schedules the pending dialogs; later shows do nothing more.
    if (m_shown) {
        return;
    }
    m_shown = true;
    // What the launch left behind (a failed load's error) shows over the window, once it is up:
    // a dialog opened before would end up beneath it.
    QTimer::singleShot(0, this, [this] {
        onErrorChanged();
        onTrashDeletionRequestChanged();
        // Preferences opens only if requested. The other two handlers do nothing when their store
        // state is empty and no dialog is open.
        if (m_store.showPreferences()) {
            onShowPreferencesChanged();
        }
    });
}

void RootView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Color::textBackground());
}

// A module's views may be the sender of the change that removes them (the sidebar's module
// switch), so they are deleted once control is back in the event loop.
void RootView::release(QWidget *widget)
{
    if (!widget) {
        return;
    }
    // Hidden and removed from the layout at once, so it stops taking space immediately; only the
    // deletion waits.
    widget->hide();
    layout()->removeWidget(widget);
    widget->deleteLater();
}

void RootView::rebuildContent()
{
    release(m_content);
    // Pointers are cleared before building, so updateDetailPanel starts with no detail panel in
    // the task branch and finds no split (returning early) in calendar mode.
    m_content = nullptr;
    m_split = nullptr;
    m_detail = nullptr;

    if (m_store.module() == kTasksModule) {
        m_split = new DividedSplitter(Qt::Horizontal, this);
        m_split->setObjectName(QStringLiteral("taskSplit"));
        m_split->setChildrenCollapsible(false);
        m_split->setHandleWidth(1);

        QWidget *sidebar = m_views.sidebar(m_split);
        sidebar->setMinimumWidth(kSidebarMinimumWidth);
        sidebar->setMaximumWidth(kSidebarMaximumWidth);
        m_split->addWidget(sidebar);

        QWidget *pane = m_views.taskPane(m_split);
        pane->setMinimumWidth(kTaskPaneMinimumWidth);
        m_split->addWidget(pane);

        m_split->setStretchFactor(0, 0);
        m_split->setStretchFactor(1, 1);
        // Example: at width 1000 the split starts at 224 and 776. At any width below 644, such as
        // 0 before the first layout, the pane still gets its 420 minimum.
        m_split->setSizes({ kSidebarIdealWidth, qMax(kTaskPaneMinimumWidth, width() - kSidebarIdealWidth) });
        m_content = m_split;
        layout()->addWidget(m_content);
        updateDetailPanel();
    } else {
        // Any module other than tasks, including an unknown name, gets the calendar pane.
        m_content = m_views.calendarPane(this);
        layout()->addWidget(m_content);
    }
    m_content->show();
}

void RootView::updateDetailPanel()
{
    if (!m_split) {
        return;
    }
    // Runs on every dataChanged as well as on selection changes, so the panel follows
    // selectedTask() whenever either moves. An existing panel is kept rather than rebuilt.
    const bool wanted = m_store.selectedTask().has_value();
    if (wanted && !m_detail) {
        // The panel takes its ideal width from the task pane, which keeps its minimum.
        m_detail = m_split->addSidePanel(
            [this](QSplitter *parent) {
                QWidget *detail = m_views.taskDetail(parent);
                detail->setMinimumWidth(kDetailMinimumWidth);
                detail->setMaximumWidth(kDetailMaximumWidth);
                return detail;
            },
            kTaskPaneMinimumWidth, kDetailIdealWidth);
    } else if (!wanted && m_detail) {
        m_split->removeSidePanel(m_detail);
        m_detail = nullptr;
    }
}

void RootView::onModuleChanged()
{
    // The selection is cleared before rebuilding, so the new task split starts without a detail
    // panel.
    m_store.setSelection(QString());
    rebuildContent();
}

void RootView::onVoicePhaseChanged()
{
    const bool busy = m_voice->phase() != VoiceController::Phase::Idle;
    // Only busy/idle transitions matter; moving between two non-idle phases does not retry the
    // installation.
    if (busy == m_voiceBusy) {
        return;
    }
    m_voiceBusy = busy;
    if (m_updates) {
        m_updates->resumePendingInstallation();
    }
}

void RootView::onShowPreferencesChanged()
{
    // When the store turns preferences off, an open sheet is closed. With WA_DeleteOnClose this
    // also deletes it, which nulls m_preferences.
    if (!m_store.showPreferences()) {
        if (m_preferences) {
            m_preferences->close();
        }
        return;
    }
    // The voice panel is cancelled even when the sheet is already open, so the two never show
    // together.
    if (m_voice && m_voice->isPresented()) {
        m_voice->cancel();
    }
    if (m_preferences) {
        return;
    }
    if (!m_views.preferences) {
        // No sheet to show: it closes at once, so the next request is a change again.
        QTimer::singleShot(0, this, [this] { m_store.setShowPreferences(false); });
        return;
    }
    // Parented to the top-level window, so the window-modal sheet blocks the whole main window
    // rather than just this view.
    QDialog *sheet = m_views.preferences(window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // Whichever way the sheet finishes, accepted or rejected, the store flag is reset so that the
    // next request is a change.
    connect(sheet, &QDialog::finished, this, [this] { m_store.setShowPreferences(false); });
    m_preferences = sheet;
    sheet->open();
}

QWidget *RootView::dialogParent()
{
    // An open modal dialog, such as the preferences sheet, becomes the parent, so a new alert
    // stacks above it instead of behind it.
    QWidget *modal = QApplication::activeModalWidget();
    return modal ? modal : window();
}

void RootView::closeDeletionDialog()
{
    if (!m_deletionDialog) {
        return;
    }
    QMessageBox *dialog = m_deletionDialog;
    m_deletionDialog = nullptr;
    // State is cleared and the dialog disconnected before close, so closing does not run its
    // finished handler. That handler would clear the store's request and could confirm a deletion.
    m_shownRequest = QUuid();
    dialog->disconnect(this);
    dialog->close();
    dialog->deleteLater();
}

void RootView::onTrashDeletionRequestChanged()
{
    const std::optional<TrashDeletionRequest> &request = m_store.trashDeletionRequest();
    if (!request) {
        closeDeletionDialog();
        return;
    }
    // The same request id emitted again keeps the open dialog; a new id replaces it.
    if (m_deletionDialog && m_shownRequest == request->id) {
        return;
    }
    closeDeletionDialog();

    // A request without a task title is treated as emptying the whole trash.
    const bool wholeTrash = !request->taskTitle.has_value();
    const QString title = wholeTrash ? QStringLiteral("清空垃圾桶？") : QStringLiteral("彻底删除任务？");
    QString message = request->message();
    if (m_store.isSyncActive()) {
        message += kSyncDeletionNote;
    }

    auto *dialog = new QMessageBox(dialogParent());
    DialogFrame::apply(dialog);
    dialog->setObjectName(QStringLiteral("trashDeletionDialog"));
    dialog->setIcon(QMessageBox::Warning);
    MessageBoxes::setTitle(dialog, title);
    MessageBoxes::setPlainInformativeText(dialog, message);
    QPushButton *destroy = dialog->addButton(wholeTrash ? QStringLiteral("清空垃圾桶") : QStringLiteral("彻底删除"), QMessageBox::DestructiveRole);
    destroy->setObjectName(QStringLiteral("confirmDeletionButton"));
    // Not auto-default, so keyboard focus on this button does not make Return delete.
    destroy->setAutoDefault(false);
    QPushButton *cancel = dialog->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeletionButton"));
    // Return must not delete for good: the harmless button is the default.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    dialog->setWindowModality(Qt::WindowModal);
    MessageBoxes::keepMinimumWidth(dialog);

    // The ids are copied into the handler because the store's request is cleared before the
    // deletion is confirmed.
    const QSet<QString> ids = request->taskIDs;
    connect(dialog, &QMessageBox::finished, this, [this, ids, dialog = QPointer<QMessageBox>(dialog), destroy = QPointer<QPushButton>(destroy)] {
        // Only a click on the destructive button counts; Escape, Cancel or closing the window all
        // finish without deleting.
        const bool confirmed = dialog && destroy && dialog->clickedButton() == destroy;
        if (dialog) {
            dialog->deleteLater();
        }
        m_deletionDialog = nullptr;
        m_shownRequest = QUuid();
        // The request is cleared before confirming, so the resulting change signal finds the
        // dialog state already reset.
        m_store.setTrashDeletionRequest(std::nullopt);
        if (confirmed) {
            m_store.confirmPermanentDeletion(ids);
        }
    });
    m_deletionDialog = dialog;
    m_shownRequest = request->id;
    dialog->open();
}

void RootView::onErrorChanged()
{
    const QString &error = m_store.error();
    // An empty error closes any open alert without running its finished handler, which would
    // otherwise write an empty error back.
    if (error.isEmpty()) {
        if (m_errorAlert) {
            QMessageBox *alert = m_errorAlert;
            m_errorAlert = nullptr;
            alert->disconnect(this);
            alert->close();
            alert->deleteLater();
        }
        return;
    }
    // A new error while the alert is up only replaces its text, so at most one alert stays open.
    if (m_errorAlert) {
        MessageBoxes::setPlainInformativeText(m_errorAlert, error);
        return;
    }
    auto *alert = new QMessageBox(dialogParent());
    DialogFrame::apply(alert);
    alert->setObjectName(QStringLiteral("errorAlert"));
    alert->setIcon(QMessageBox::Warning);
    MessageBoxes::setTitle(alert, QStringLiteral("操作未完成"));
    MessageBoxes::setPlainInformativeText(alert, error);
    QPushButton *ok = alert->addButton(QStringLiteral("知道了"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("errorAlertButton"));
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    alert->setWindowModality(Qt::WindowModal);
    MessageBoxes::keepMinimumWidth(alert);
    connect(alert, &QMessageBox::finished, this, [this, alert = QPointer<QMessageBox>(alert)] {
        if (alert) {
            alert->deleteLater();
        }
        m_errorAlert = nullptr;
        // Dismissing the alert clears the store's error, which re-enters onErrorChanged with
        // m_errorAlert already null.
        m_store.setError(QString());
    });
    m_errorAlert = alert;
    alert->open();
}
