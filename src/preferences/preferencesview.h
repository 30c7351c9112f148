#pragma once

#include "preferencepane.h"
#include "privacypolicyview.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class BackupDialogs;
class OnlineUpdateController;
class PreferencePaneRow;
class QLabel;
class QVBoxLayout;
class Store;
class UserDefaults;

// The settings sheet over the main window, 760 × 560: a sidebar of five panes and the chosen
// pane's content, built afresh on every change of pane. The voice and sync panes show what
// their modules build; the sheet gives them their place and title.
class PreferencesView : public QDialog
{
    Q_OBJECT

public:
    using PaneFactory = std::function<QWidget *(QWidget *parent)>;

    // The content of the two panes other modules own. An empty factory leaves its pane empty.
    struct Panes
    {
        // The voice settings form with its feature switch.
        PaneFactory voice;
        // The sync settings panel.
        PaneFactory sync;
    };

    struct Services
    {
        // The appearance setting of the general pane.
        UserDefaults *defaults = nullptr;
        // The panels of exporting and restoring a backup.
        BackupDialogs *backups = nullptr;
        // Shows the data directory in the file manager.
        std::function<void(const QString &directory)> openDirectory;
        // "0.1.0", the build number, and the maker's feedback address.
        QString shortVersion;
        QString buildVersion;
        QString feedbackAddress;
        Panes panes;

        // This build's versions and feedback address, and the desktop's file manager.
        [[nodiscard]] static Services bundled(UserDefaults &defaults, BackupDialogs &backups, Panes panes);
    };

    PreferencesView(Store &store, OnlineUpdateController &updates, Services services, QWidget *parent = nullptr);
    ~PreferencesView() override;

    // None shows the general pane.
    [[nodiscard]] std::optional<PreferencePane> selection() const { return m_selection; }
    void setSelection(std::optional<PreferencePane> pane);
    [[nodiscard]] PreferencePane shownPane() const { return m_selection.value_or(PreferencePane::General); }
    // The current pane's content, named "settingsContent-" and the pane's raw value.
    [[nodiscard]] QWidget *content() const { return m_content; }

    // Opens the privacy page over the sheet.
    void showPrivacy();
    [[nodiscard]] PrivacyPolicyView *privacyPage() const { return m_privacy; }

    // "0.1.0（42）": the short version and the build in full-width parentheses.
    [[nodiscard]] static QString versionText(const QString &shortVersion, const QString &buildVersion);

private:
    void rebuildContent();
    [[nodiscard]] QWidget *buildGeneral(QWidget *parent);
    [[nodiscard]] QWidget *buildHosted(const PaneFactory &factory, QWidget *parent);
    [[nodiscard]] QWidget *buildData(QWidget *parent);
    [[nodiscard]] QWidget *buildAbout(QWidget *parent);
    void refreshRows();

    Store &m_store;
    OnlineUpdateController &m_updates;
    Services m_services;
    std::optional<PreferencePane> m_selection = PreferencePane::General;
    QList<PreferencePaneRow *> m_rows;
    QLabel *m_title;
    QVBoxLayout *m_contentLayout;
    QPointer<QWidget> m_content;
    QPointer<PrivacyPolicyView> m_privacy;
};

// A sidebar row of the sheet: the pane's symbol and title, the selection drawn in the accent.
// A screen reader sees a page tab, selected while its pane shows; pressing it chooses the pane.
class PreferencePaneRow : public QAbstractButton
{
    Q_OBJECT

public:
    PreferencePaneRow(PreferencePane pane, QWidget *parent = nullptr);

    [[nodiscard]] PreferencePane pane() const { return m_pane; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PreferencePane m_pane;
    bool m_selected = false;
};
