#pragma once

#include "daychangemonitor.h"
#include "moduleviews.h"
#include "voicecontroller.h"

#include "data/core/instant.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DividedSplitter;
class QSplitter;
class Store;
class UpdateController;

// The main window's content: the module that Store::module names (the task module's sidebar,
// task pane and detail panel side by side, or the calendar pane), and what belongs to the whole
// window: its minimum size, keeping "today" current, the preferences sheet, the confirmation of
// permanent deletions, the error alert and the activity report the updater consults.
class RootView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSidebarMinimumWidth = 210;
    static constexpr int kSidebarIdealWidth = 224;
    static constexpr int kSidebarMaximumWidth = 240;
    static constexpr int kTaskPaneMinimumWidth = 420;
    static constexpr int kDetailMinimumWidth = 260;
    static constexpr int kDetailIdealWidth = 280;
    static constexpr int kDetailMaximumWidth = 300;
    static constexpr QSize kMinimumSize { 1000, 680 };

    struct Services
    {
        ModuleViews views = ModuleViews::placeholders();
        // Owned by the view for its whole life; none while voice input is not built in.
        std::unique_ptr<VoiceController> voice;
        // Whether a sync pass is running.
        std::function<bool()> syncIsBusy;
        // The current date.
        std::function<Instant()> now;
        // The process's update controller, if there is one.
        UpdateController *updates = nullptr;
        // The process's day-change sources; none in tests, which call refreshDateReference.
        DayChangeMonitor *dayChanges = nullptr;
    };

    RootView(Store &store, Services services, QWidget *parent = nullptr);
    ~RootView() override;

    // After a system event: a clock or zone change always moves Store::dateReference to now;
    // the others only when now lies on another day.
    void refreshDateReference(DayChangeMonitor::Reason reason);
    // Why an update must not be installed now, if anything.
    [[nodiscard]] std::optional<QString> currentActivityIssue() const;

    [[nodiscard]] VoiceController *voice() const { return m_voice.get(); }
    // The module content shown now: the task split or the calendar pane.
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] QWidget *detailPanel() const { return m_detail; }
    [[nodiscard]] QMessageBox *deletionDialog() const { return m_deletionDialog; }
    [[nodiscard]] QMessageBox *errorAlert() const { return m_errorAlert; }
    [[nodiscard]] QDialog *preferencesSheet() const { return m_preferences; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuildContent();
    void updateDetailPanel();
    void onModuleChanged();
    void onVoicePhaseChanged();
    void onShowPreferencesChanged();
    void onTrashDeletionRequestChanged();
    void onErrorChanged();
    void closeDeletionDialog();
    [[nodiscard]] QWidget *dialogParent();
    void release(QWidget *widget);

    Store &m_store;
    ModuleViews m_views;
    std::unique_ptr<VoiceController> m_voice;
    std::function<bool()> m_syncIsBusy;
    std::function<Instant()> m_now;
    QPointer<UpdateController> m_updates;

    QWidget *m_content = nullptr;
    DividedSplitter *m_split = nullptr;
    QWidget *m_detail = nullptr;
    bool m_voiceBusy = false;
    bool m_shown = false;
    QPointer<QMessageBox> m_deletionDialog;
    QUuid m_shownRequest;
    QPointer<QMessageBox> m_errorAlert;
    QPointer<QDialog> m_preferences;
};
