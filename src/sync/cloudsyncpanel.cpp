/*
 * Builds the sync settings panel: a section with status, last sync and the folder, an error line,
 * the on or off buttons, and the footers. The buttons call CloudSync directly, and every change
 * signal of CloudSync and of the folder transport runs refresh. refresh rebuilds all shown text
 * and visibility from their current state. Choosing a folder goes through the replaceable Dialogs.
 * After each dialog the panel checks again that it still exists and that sync is still off, and
 * only then forgets the connection and sets the new root.
 */
#include "sync/cloudsyncpanel.h"

#include "sync/cloudsync.h"
#include "sync/foldersynctransport.h"
#include "sync/syncbusyindicator.h"
#include "sync/synctexts.h"

#include "shell/dateformat.h"
#include "shell/dialogframe.h"
#include "shell/formsection.h"
#include "shell/symbolbutton.h"

#include "data/core/error.h"
#include "data/store/store.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSyncing = QStringLiteral("正在同步…");
const QString kNoFolder = QStringLiteral("未选择");
const QString kFolderChangeFailedPrefix = QStringLiteral("无法更换同步文件夹。\n");
// Abbreviated month, day, hour with the day-period marker, minute: "3月5日 上午10:00".
const QString kLastSyncPattern = QStringLiteral("M月d日 ah:mm");

// Secondary values are plain text, wrapped, right-aligned and drawn in the placeholder colour.
QLabel *secondaryLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A labelled row: the title on the leading edge, `value` on the trailing edge.
QWidget *labelledRow(QWidget *parent, const QString &title, QWidget *value, QWidget *extra = nullptr, int valueStretch = 3)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *label = new QLabel(title, row);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // The stretch between title and value pushes extra and value to the trailing edge; a
    // valueStretch of 0 keeps the value at its natural width.
    layout->addStretch(1);
    if (extra) {
        layout->addWidget(extra, 0, Qt::AlignVCenter);
    }
    layout->addWidget(value, valueStretch, Qt::AlignVCenter);
    return row;
}

} // namespace

QString CloudSyncPanel::title()
{
    return SyncTexts::serviceTitle();
}

CloudSyncPanel::Dialogs CloudSyncPanel::systemDialogs()
{
    Dialogs dialogs;
    dialogs.chooseFolder = [](QWidget *parent, const QString &current) {
        // An empty current root starts the picker in the home directory. A cancelled picker
        // returns an empty string, which onChooseFolder treats as no choice.
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("选择同步文件夹"), current.isEmpty() ? QDir::homePath() : current);
    };
    dialogs.confirmChange = [](QWidget *parent) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("更换同步文件夹？"),
                        QStringLiteral("这台电脑与原同步文件夹的连接会被移除，之后需要重新开启同步。本机任务会保留，并与新文件夹中的数据合并。"),
                        QMessageBox::NoButton, parent);
        DialogFrame::apply(&box);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::WindowModal);
        // Cancel is the default button, so pressing Return keeps the folder; closing the box by
        // any way other than the change button returns false.
        QPushButton *change = box.addButton(QStringLiteral("更换"), QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.exec();
        return box.clickedButton() == change;
    };
    return dialogs;
}

CloudSyncPanel::CloudSyncPanel(CloudSync &sync, FolderSyncTransport &folder, Dialogs dialogs, QWidget *parent)
    : QWidget(parent)
    , m_sync(sync)
    , m_folder(folder)
    , m_dialogs(std::move(dialogs))
    , m_busy(new SyncBusyIndicator(this))
    , m_status(secondaryLabel(this, QStringLiteral("syncStatus")))
    , m_lastSyncRow(nullptr)
    , m_lastSync(secondaryLabel(this, QStringLiteral("syncLastSync")))
    , m_folderPath(secondaryLabel(this, QStringLiteral("syncFolderPath")))
    , m_chooseFolder(new QPushButton(QStringLiteral("选择文件夹…"), this))
    , m_folderError(new QLabel(this))
    , m_syncNow(SymbolButton::makeFormButton(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("立即同步"), QStringLiteral("syncNow"), this))
    , m_pause(SymbolButton::makeFormButton(QStringLiteral("pause.circle"), QStringLiteral("暂停同步"), QStringLiteral("pauseSync"), this))
    , m_enable(SymbolButton::makeFormButton(QStringLiteral("icloud"), SyncTexts::enableButton(), QStringLiteral("enable-cloud-sync"), this))
    , m_legacyFooter(new QLabel(SyncTexts::legacyFooter(), this))
{
    setObjectName(QStringLiteral("cloudSyncPanel"));
    setAccessibleName(title());

    // The sheet shows the pane's title above the panel, and its sections look as the other panes'
    // do: the same margins, spacing and rounded boxes.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(FormPage::kMargins);
    layout->setSpacing(FormPage::kSpacing);

    // First section: status, last sync, the sync folder.
    auto *first = new FormSection(QString(), this);
    m_busy->setAccessibleName(QString());
    m_status->setAccessibleDescription(QStringLiteral("状态"));
    // The status keeps its own width so the indicator sits right beside the text.
    first->addRow(labelledRow(first, QStringLiteral("状态"), m_status, m_busy, 0));
    m_lastSync->setAccessibleDescription(QStringLiteral("上次同步"));
    // The row widget is kept so refresh can hide the whole last-sync row, title included.
    m_lastSyncRow = first->addRow(labelledRow(first, QStringLiteral("上次同步"), m_lastSync));
    m_folderPath->setAccessibleDescription(QStringLiteral("同步文件夹"));
    m_folderPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_chooseFolder->setObjectName(QStringLiteral("chooseSyncFolder"));
    m_chooseFolder->setAccessibleName(QStringLiteral("选择文件夹…"));
    // Not auto-default, so it never becomes the default button of an enclosing dialog.
    m_chooseFolder->setAutoDefault(false);
    auto *folderValue = new QWidget(first);
    auto *folderLayout = new QVBoxLayout(folderValue);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(6);
    folderLayout->addWidget(m_folderPath);
    folderLayout->addWidget(m_chooseFolder, 0, Qt::AlignRight);
    first->addRow(labelledRow(first, QStringLiteral("同步文件夹"), folderValue));
    layout->addWidget(first);

    m_folderError->setObjectName(QStringLiteral("syncFolderError"));
    m_folderError->setTextFormat(Qt::PlainText);
    m_folderError->setWordWrap(true);
    // Hidden until a folder change fails; the next successful change hides it again.
    m_folderError->hide();
    layout->addWidget(m_folderError);

    // Then the buttons: one section while sync is on, another while it is off, so no row line is
    // left above a hidden row.
    m_actions = new FormSection(QString(), this);
    m_actions->addRow(m_syncNow);
    m_actions->addRow(m_pause);
    layout->addWidget(m_actions);
    m_enableSection = new FormSection(QString(), this);
    m_enableSection->addRow(m_enable);
    layout->addWidget(m_enableSection);

    auto *footer = new QWidget(this);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(4, 0, 4, 0);
    footerLayout->setSpacing(6);
    auto *footerText = new QLabel(SyncTexts::footer(), footer);
    footerText->setObjectName(QStringLiteral("syncFooter"));
    // Both footers get the same small placeholder style; only refresh decides whether the legacy
    // footer is shown.
    for (QLabel *label : { footerText, m_legacyFooter }) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setForegroundRole(QPalette::PlaceholderText);
        QFont small = label->font();
        small.setPixelSize(11);
        label->setFont(small);
        footerLayout->addWidget(label);
    }
    m_legacyFooter->setObjectName(QStringLiteral("syncLegacyFooter"));
    layout->addWidget(footer);
    layout->addStretch(1);

    // The clicks go straight to CloudSync; the panel itself learns of the outcome only through the
    // signals connected below.
    connect(m_syncNow, &QAbstractButton::clicked, &m_sync, &CloudSync::syncNow);
    connect(m_pause, &QAbstractButton::clicked, &m_sync, &CloudSync::pause);
    connect(m_enable, &QAbstractButton::clicked, &m_sync, &CloudSync::enable);
    connect(m_chooseFolder, &QPushButton::clicked, this, &CloudSyncPanel::onChooseFolder);
    // The signals declared by CloudSync, the two inherited from SyncController and a new identity
    // from the folder transport all end in refresh.
    for (auto signal : { &CloudSync::statusChanged, &CloudSync::lastSyncChanged, &CloudSync::connectingChanged, &CloudSync::connectionChanged }) {
        connect(&m_sync, signal, this, &CloudSyncPanel::refresh);
    }
    connect(&m_sync, &SyncController::isSyncingChanged, this, &CloudSyncPanel::refresh);
    connect(&m_sync, &SyncController::enabledChanged, this, &CloudSyncPanel::refresh);
    connect(&m_folder, &CloudSyncTransport::identityChanged, this, &CloudSyncPanel::refresh);
    // Fills the panel once, so it matches the current state before any signal arrives.
    refresh();
}

bool CloudSyncPanel::canChooseFolder() const
{
    // The folder may change only while sync is off, idle and not connecting. The same test guards
    // the button and every step of onChooseFolder.
    return !m_sync.isEnabled() && !m_sync.isSyncing() && !m_sync.isConnecting();
}

void CloudSyncPanel::refresh()
{
    const bool syncing = m_sync.isSyncing();
    m_busy->setVisible(syncing);
    // While a cycle runs, the fixed syncing text replaces the controller's status.
    const QString status = syncing ? kSyncing : m_sync.status();
    // Short texts keep their natural width beside the indicator; long errors wrap.
    m_status->setWordWrap(status.size() > 20 || status.contains(u'\n'));
    m_status->setText(status);

    const auto &lastSync = m_sync.lastSync();
    // The whole row hides while there is no last sync, for example after the connection has been
    // forgotten.
    m_lastSyncRow->setVisible(lastSync.has_value());
    m_lastSync->setText(lastSync ? formatDate(*lastSync, kLastSyncPattern, m_sync.store().calendar()) : QString());

    const QString root = m_folder.root();
    // An empty root shows the no-folder text; any other root is shown with the platform's path
    // separators.
    m_folderPath->setText(root.isEmpty() ? kNoFolder : QDir::toNativeSeparators(root));
    m_chooseFolder->setEnabled(canChooseFolder());

    const bool enabled = m_sync.isEnabled();
    // Exactly one of the two button sections is visible. While a cycle runs, "sync now" and
    // "enable" are disabled, but pause stays usable.
    m_actions->setVisible(enabled);
    m_syncNow->setEnabled(!syncing);
    m_enableSection->setVisible(!enabled);
    m_enable->setEnabled(!syncing);
    m_legacyFooter->setVisible(m_sync.hasLegacySettings());
}

void CloudSyncPanel::onChooseFolder()
{
    if (!canChooseFolder()) {
        return;
    }
    // self detects whether either dialog deleted the panel; members are used after a dialog only
    // once self has been checked.
    QPointer<CloudSyncPanel> self(this);
    const QString chosen = m_dialogs.chooseFolder(this, m_folder.root());
    // The dialog ran a nested event loop: the panel, or the state, may have changed.
    if (!self || chosen.isEmpty() || !canChooseFolder()) {
        return;
    }
    // The chosen path is cleaned first, so picking the current root again, even written
    // differently (for example with a trailing slash), changes nothing and asks nothing.
    if (QDir::cleanPath(chosen) == m_folder.root()) {
        return;
    }
    // Confirmation is asked only when a connection exists, because only then is something removed.
    if (m_sync.state()) {
        const bool confirmed = m_dialogs.confirmChange(this);
        if (!self || !confirmed || !canChooseFolder()) {
            return;
        }
    }
    try {
        if (m_sync.state()) {
            // Back to "not set up": without this the other folder would always read as another
            // account. The replica and the device identity stay.
            m_sync.forgetConnection();
        }
        m_folder.setRoot(chosen);
        m_folderError->hide();
    } catch (const Error &error) {
        m_folderError->setText(kFolderChangeFailedPrefix + error.message());
        m_folderError->show();
    }
    // Runs after success and after failure alike, so the panel shows whatever forgetConnection and
    // setRoot left behind.
    refresh();
}
