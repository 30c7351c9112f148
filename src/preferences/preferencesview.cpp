/*
 * Builds the preferences dialog: a fixed-size sheet with a sidebar of pane rows and a detail
 * column whose title and content follow the chosen pane. A row click calls setSelection, which
 * refreshes every row's selected state. It rebuilds the content only when the shown pane changes,
 * deleting the old page and building a fresh one from the Store, update controller and Services.
 * Connections from the Store and update controller to a page use that page's widgets as receivers,
 * so they end with the page. Sidebar rows get an accessible interface that presents them as page
 * tabs.
 */
#include "preferencesview.h"

#include "feedbackcontactview.h"
#include "privacypolicyview.h"

#include "data/core/text.h"
#include "data/store/store.h"
#include "preferences/logging.h"
#include "shell/dialogframe.h"
#include "shell/formsection.h"
#include "shell/shortcuts.h"
#include "shell/symbolbutton.h"
#include "shell/symbolfont.h"
#include "shell/themecolors.h"
#include "shell/themepreferencepicker.h"
#include "updates/checkforupdatesbutton.h"
#include "updates/onlineupdatecontroller.h"
#include "updates/updatesettings.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Also sets each sidebar row's width hint: kSidebarWidth less the rows layout's 10-pixel margins
// on each side.
constexpr int kSidebarWidth = 174;

// A one-pixel line between the columns and under the header.
class Divider final : public QWidget
{
public:
    Divider(Qt::Orientation orientation, QWidget *parent)
        : QWidget(parent)
    {
        if (orientation == Qt::Vertical) {
            setFixedWidth(1);
        } else {
            setFixedHeight(1);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is taken from the application palette at every paint, so a theme change shows
        // on the next repaint.
        painter.fillRect(rect(), ThemeColors::forPalette(QApplication::palette()).separator);
    }
};

// Plain text at 13 pixels with an object name, for values the page fills in afterwards.
QLabel *valueLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    return label;
}

QString countText(qsizetype count, const QString &unit)
{
    // For example, countText(3, unit) gives "3", a space, then the unit, with no pluralising.
    return QString::number(count) + QLatin1Char(' ') + unit;
}

// The sidebar row as a page tab: selected while its pane shows, pressed to choose it.
class PaneRowAccessible final : public QAccessibleWidget
{
public:
    explicit PaneRowAccessible(PreferencePaneRow *row)
        : QAccessibleWidget(row, QAccessible::PageTab)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            // The name is the row's accessible name, which the constructor sets to the pane title.
            return row()->accessibleName();
        }
        return QAccessibleWidget::text(kind);
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // Read live from the row, so after setSelected's state-change event a reader that
        // re-queries gets the new value.
        state.selected = row()->isSelected();
        return state;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (row()->isEnabled()) {
            // Press comes first and is offered only while the row is enabled; doAction checks the
            // same rule again before clicking.
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && row()->isEnabled()) {
            // click() emits clicked, which the dialog connects to setSelection for this row's
            // pane.
            row()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    // The cast relies on the factory, which builds this interface only for objects whose class
    // name is PreferencePaneRow.
    [[nodiscard]] PreferencePaneRow *row() const { return static_cast<PreferencePaneRow *>(widget()); }
};

QAccessibleInterface *paneRowAccessible(const QString &className, QObject *object)
{
    // The factory is asked for every object. Only a widget whose class name is PreferencePaneRow
    // gets the tab interface; everything else gets nullptr and falls through to Qt's other
    // factories.
    if (className == QLatin1String("PreferencePaneRow") && object && object->isWidgetType()) {
        return new PaneRowAccessible(static_cast<PreferencePaneRow *>(object));
    }
    return nullptr;
}

void installAccessibility()
{
    // A function-local static runs the lambda once per process, so however many rows are built,
    // the factory is installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(paneRowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// Fills Services from the bundled update settings. openDirectory only logs a warning when no
// handler opens the folder.
PreferencesView::Services PreferencesView::Services::bundled(UserDefaults &defaults, BackupDialogs &backups, Panes panes)
{
    const UpdateSettings &settings = UpdateSettings::bundled();
    Services services;
    services.defaults = &defaults;
    services.backups = &backups;
    services.openDirectory = [](const QString &directory) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(directory))) {
            qCWarning(lcPreferences) << "data directory not opened: no file manager took" << directory;
        }
    };
    services.shortVersion = settings.shortVersion();
    services.buildVersion = settings.buildVersion();
    services.feedbackAddress = settings.feedbackAddress();
    services.panes = std::move(panes);
    return services;
}

QString PreferencesView::versionText(const QString &shortVersion, const QString &buildVersion)
{
    // A short version S and a build B give S（B）, with full-width parentheses.
    return shortVersion + QStringLiteral("（") + buildVersion + QStringLiteral("）");
}

PreferencesView::PreferencesView(Store &store, OnlineUpdateController &updates, Services services, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_updates(updates)
    , m_services(std::move(services))
    , m_title(new QLabel(this))
    , m_contentLayout(nullptr)
{
    DialogFrame::apply(this);
    setObjectName(QStringLiteral("preferencesSheet"));
    setWindowTitle(QStringLiteral("设置"));
    setAccessibleName(QStringLiteral("设置"));
    // Fixed at 760 by 560, so hosted panes taller than the detail column must scroll (see
    // buildHosted).
    setFixedSize(760, 560);

    // Sidebar.
    auto *sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("preferencesSidebar"));
    sidebar->setFixedWidth(kSidebarWidth);
    auto *sideLayout = new QVBoxLayout(sidebar);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);

    auto *heading = new QLabel(QStringLiteral("设置"), sidebar);
    heading->setObjectName(QStringLiteral("preferencesHeading"));
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(15);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    auto *headingBox = new QVBoxLayout;
    headingBox->setContentsMargins(20, 24, 20, 16);
    headingBox->addWidget(heading);
    sideLayout->addLayout(headingBox);

    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(10, 0, 10, 0);
    rows->setSpacing(2);
    for (PreferencePane pane : PreferencePanes::all()) {
        auto *row = new PreferencePaneRow(pane, sidebar);
        // Clicking the row of the pane already selected reaches setSelection with no change, so
        // the content is not rebuilt.
        connect(row, &QAbstractButton::clicked, this, [this, pane] { setSelection(pane); });
        rows->addWidget(row);
        // m_rows keeps the order of PreferencePanes::all(), which refreshRows walks.
        m_rows.append(row);
    }
    sideLayout->addLayout(rows);
    sideLayout->addStretch(1);

    auto *footer = new SecondaryLabel(QStringLiteral("Tamsel ") + m_services.shortVersion, 11, sidebar);
    footer->setObjectName(QStringLiteral("preferencesFooterVersion"));
    auto *footerBox = new QVBoxLayout;
    footerBox->setContentsMargins(20, 18, 20, 18);
    footerBox->addWidget(footer);
    sideLayout->addLayout(footerBox);

    // Detail column.
    auto *detail = new QWidget(this);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);

    auto *header = new QWidget(detail);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(24, 20, 24, 20);
    m_title->setObjectName(QStringLiteral("preferencesPaneTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    headerLayout->addWidget(m_title);
    headerLayout->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("完成"), header);
    done->setObjectName(QStringLiteral("preferencesDone"));
    done->setAutoDefault(false);
    // Escape closes the sheet as well (the dialog's own reject).
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    headerLayout->addWidget(done);
    detailLayout->addWidget(header);
    detailLayout->addWidget(new Divider(Qt::Horizontal, detail));

    auto *contentArea = new QWidget(detail);
    // The only child of this layout is the current page holder, which rebuildContent replaces.
    m_contentLayout = new QVBoxLayout(contentArea);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    detailLayout->addWidget(contentArea, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sidebar);
    layout->addWidget(new Divider(Qt::Vertical, this));
    layout->addWidget(detail, 1);

    // Rows first, then content: the first page is the one shownPane() gives for the current
    // m_selection.
    refreshRows();
    rebuildContent();
}

PreferencesView::~PreferencesView() = default;

void PreferencesView::setSelection(std::optional<PreferencePane> pane)
{
    // before is captured ahead of the assignment, so the rebuild test compares the pane shown
    // before and after it.
    const PreferencePane before = shownPane();
    const bool changed = pane != m_selection;
    m_selection = pane;
    refreshRows();
    // Both conditions must hold. A changed selection that still resolves to the same shownPane()
    // keeps the current page and its widget state.
    if (changed && shownPane() != before) {
        rebuildContent();
    }
}

void PreferencesView::refreshRows()
{
    for (PreferencePaneRow *row : std::as_const(m_rows)) {
        // This compares the optional with a pane, so no row is selected while m_selection is
        // empty.
        row->setSelected(m_selection == row->pane());
    }
}

void PreferencesView::rebuildContent()
{
    const PreferencePane pane = shownPane();
    m_title->setText(PreferencePanes::title(pane));
    m_title->setAccessibleName(PreferencePanes::title(pane));
    // The old page goes before the new one is added, so the content layout holds one holder at a
    // time. Deleting it also drops every connection made with its widgets as receivers.
    delete m_content;

    auto *holder = new QWidget;
    // For example, the Data pane's holder is named "settingsContent-data".
    holder->setObjectName(QStringLiteral("settingsContent-") + PreferencePanes::rawValue(pane));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget *inner = nullptr;
    switch (pane) {
    case PreferencePane::General:
        inner = buildGeneral(holder);
        break;
    case PreferencePane::Voice:
        inner = buildHosted(m_services.panes.voice, holder);
        break;
    case PreferencePane::Sync:
        inner = buildHosted(m_services.panes.sync, holder);
        break;
    case PreferencePane::Data:
        inner = buildData(holder);
        break;
    case PreferencePane::About:
        inner = buildAbout(holder);
        break;
    }
    // A hosted pane with no factory, or a factory that returns null, leaves an empty holder with a
    // stretch instead.
    if (inner) {
        layout->addWidget(inner, 1);
    } else {
        layout->addStretch(1);
    }
    // Stretch factor 1 lets the page fill the detail column beneath the divider.
    m_contentLayout->addWidget(holder, 1);
    // Shown now rather than on the layout's next pass, so the pane never appears empty.
    holder->show();
    m_content = holder;
}

QWidget *PreferencesView::buildGeneral(QWidget *parent)
{
    auto *page = new FormPage(parent);
    if (m_services.defaults) {
        // The appearance section exists only when Services carries UserDefaults.
        page->addSection(QStringLiteral("外观"))->addRow(new ThemePreferencePicker(*m_services.defaults));
    }
    FormSection *keys = page->addSection(QStringLiteral("快捷键"));
    const struct
    {
        QString title;
        QKeySequence shortcut;
    } shortcuts[] = {
        { QStringLiteral("添加任务"), Shortcuts::newTask() },
        { QStringLiteral("任务视图"), Shortcuts::tasksModule() },
        { QStringLiteral("日历视图"), Shortcuts::calendarModule() },
        { QStringLiteral("打开设置"), Shortcuts::preferences() },
    };
    // Each shortcut's accessible name joins its title and key text, so a screen reader gets both
    // from the value label alone.
    for (const auto &entry : shortcuts) {
        auto *value = new SecondaryLabel(Shortcuts::text(entry.shortcut), 13);
        value->setAccessibleName(entry.title + QStringLiteral(" ") + Shortcuts::text(entry.shortcut));
        keys->addLabeledRow(entry.title, value);
    }
    auto *note = new SecondaryLabel(QStringLiteral("新建任务默认仅日期。取消勾选「仅日期」可填写具体时刻，也可以设置起止时间。"), 12);
    note->setObjectName(QStringLiteral("newTaskNote"));
    note->setWordWrap(true);
    page->addSection()->addRow(note);
    return page;
}

QWidget *PreferencesView::buildHosted(const PaneFactory &factory, QWidget *parent)
{
    if (!factory) {
        return nullptr;
    }
    // A hosted pane can be taller than the sheet (the voice form is): it scrolls rather than
    // being squeezed until its rows overlap.
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("settingsHostedScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Widget-resizable with no horizontal scroll bar: the pane takes the viewport's width and
    // scrolls only vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    QWidget *pane = factory(scroll);
    // When a factory declines, no empty scroll area is kept: the scroll area is deleted and null
    // is returned, as for a missing factory.
    if (!pane) {
        delete scroll;
        return nullptr;
    }
    pane->setAutoFillBackground(false);
    scroll->setWidget(pane);
    return scroll;
}

QWidget *PreferencesView::buildData(QWidget *parent)
{
    auto *page = new FormPage(parent);

    FormSection *local = page->addSection(QStringLiteral("本机数据"));
    QLabel *tasks = valueLabel(QStringLiteral("dataTaskCount"));
    QLabel *folders = valueLabel(QStringLiteral("dataFolderCount"));
    local->addLabeledRow(QStringLiteral("任务"), tasks);
    local->addLabeledRow(QStringLiteral("文件夹"), folders);
    // Every task counts: open, completed, in the trash and sub-tasks alike.
    const auto refreshCounts = [this, tasks, folders] {
        tasks->setText(countText(m_store.data().tasks.size(), QStringLiteral("项")));
        tasks->setAccessibleName(QStringLiteral("任务 ") + tasks->text());
        // Counts are re-read from m_store.data() on each dataChanged.
        folders->setText(countText(m_store.data().folders.size(), QStringLiteral("个")));
        folders->setAccessibleName(QStringLiteral("文件夹 ") + folders->text());
    };
    refreshCounts();
    // The receiver is the tasks label, so the refresh stops when the page is deleted.
    connect(&m_store, &Store::dataChanged, tasks, refreshCounts);

    FormSection *backup = page->addSection(QStringLiteral("备份与恢复"));
    SymbolButton *exportButton
        = SymbolButton::makeFormButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("导出备份…"), QStringLiteral("exportBackup"));
    SymbolButton *restoreButton
        = SymbolButton::makeFormButton(QStringLiteral("arrow.clockwise"), QStringLiteral("从备份恢复…"), QStringLiteral("restoreBackup"));
    backup->addRow(exportButton);
    backup->addRow(restoreButton);
    backup->setFooter(QStringLiteral("恢复前自动备份现有数据。导出的JSON含任务正文，请妥善保管。"));
    // The panels run nested loops: start them once this click has been handled.
    connect(exportButton, &SymbolButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked when the queued call runs, not when the button was clicked.
                if (m_services.backups) {
                    m_store.exportBackup(*m_services.backups);
                }
            },
            Qt::QueuedConnection);
    });
    connect(restoreButton, &SymbolButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_services.backups) {
                    m_store.restoreBackup(*m_services.backups);
                }
            },
            Qt::QueuedConnection);
    });

    FormSection *location = page->addSection(QStringLiteral("存储位置"));
    auto *path = new SecondaryLabel(m_store.directory(), 11);
    path->setObjectName(QStringLiteral("dataDirectoryPath"));
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    location->addRow(path);
    SymbolButton *open = SymbolButton::makeFormButton(QStringLiteral("folder"), QStringLiteral("打开数据目录"), QStringLiteral("openDataDirectory"));
    location->addRow(open);
    connect(open, &SymbolButton::clicked, this, [this] {
        if (m_services.openDirectory) {
            // The directory is asked of the Store at click time, not captured when the page was
            // built.
            m_services.openDirectory(m_store.directory());
        }
    });

    SymbolButton *undo = SymbolButton::makeFormButton(QString(), QStringLiteral("撤销最近数据操作"), QStringLiteral("undoDataOperation"));
    page->addSection()->addRow(undo);
    // This sets the initial state; later changes come from canUndoChanged.
    undo->setEnabled(m_store.canUndo());
    connect(&m_store, &Store::canUndoChanged, undo, [this, undo] { undo->setEnabled(m_store.canUndo()); });
    connect(undo, &SymbolButton::clicked, this, [this] { m_store.undo(); });
    return page;
}

QWidget *PreferencesView::buildAbout(QWidget *parent)
{
    auto *page = new FormPage(parent);

    FormSection *product = page->addSection(QStringLiteral("Tamsel"));
    QLabel *version = valueLabel(QStringLiteral("appVersion"));
    version->setText(versionText(m_services.shortVersion, m_services.buildVersion));
    version->setAccessibleName(QStringLiteral("版本 ") + version->text());
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    product->addLabeledRow(QStringLiteral("版本"), version);
    product->addRow(new SecondaryLabel(QStringLiteral("把重要的事，安排妥当。"), 13));

    FormSection *updates = page->addSection(QStringLiteral("软件更新"));
    auto *check = new CheckForUpdatesButton(m_updates);
    check->setAutoDefault(false);
    auto *checkRow = new QWidget;
    auto *checkLayout = new QHBoxLayout(checkRow);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    check->setParent(checkRow);
    checkLayout->addWidget(check);
    checkLayout->addStretch(1);
    updates->addRow(checkRow);

    auto *automatic = new QCheckBox(QStringLiteral("每天自动检查更新"));
    automatic->setObjectName(QStringLiteral("automaticallyCheckForUpdates"));
    updates->addRow(automatic);
    const auto refreshAutomatic = [this, automatic] {
        // Blocking signals keeps this refresh from re-entering the toggled handler below, which
        // would write the flag back to the updater.
        const QSignalBlocker blocker(automatic);
        automatic->setChecked(m_updates.automaticallyChecksForUpdates());
        automatic->setEnabled(m_updates.isAvailable());
    };
    refreshAutomatic();
    // The switch shows the updater's own flag: write it, then read back what it reports.
    connect(automatic, &QCheckBox::toggled, this, [this, refreshAutomatic](bool enabled) {
        // When the updater is unavailable, the write is skipped and the refresh snaps the box back
        // to the reported flag.
        if (m_updates.isAvailable()) {
            m_updates.setAutomaticallyChecksForUpdates(enabled);
        }
        refreshAutomatic();
    });
    connect(&m_updates, &OnlineUpdateController::automaticallyChecksForUpdatesChanged, automatic, refreshAutomatic);
    connect(&m_updates, &OnlineUpdateController::availableChanged, automatic, refreshAutomatic);

    auto *status = new SecondaryLabel(m_updates.statusText(), 11);
    status->setObjectName(QStringLiteral("onlineUpdateStatus"));
    status->setWordWrap(true);
    status->setAccessibleName(m_updates.statusText());
    updates->addRow(status);
    // Text and accessible name are set together, so a screen reader hears the same status that is
    // shown.
    connect(&m_updates, &OnlineUpdateController::statusTextChanged, status, [this, status] {
        status->setText(m_updates.statusText());
        status->setAccessibleName(m_updates.statusText());
    });

    auto *resume = new QPushButton(QStringLiteral("继续安装更新"));
    resume->setObjectName(QStringLiteral("resumeUpdateInstallation"));
    resume->setAutoDefault(false);
    auto *resumeHolder = new QWidget;
    auto *resumeLayout = new QHBoxLayout(resumeHolder);
    resumeLayout->setContentsMargins(0, 0, 0, 0);
    resume->setParent(resumeHolder);
    resumeLayout->addWidget(resume);
    resumeLayout->addStretch(1);
    QWidget *resumeRow = updates->addRow(resumeHolder);
    // The resume row is shown only while an installation is paused, and follows
    // installationPausedChanged from then on.
    resumeRow->setVisible(m_updates.isInstallationPaused());
    connect(&m_updates, &OnlineUpdateController::installationPausedChanged, resumeRow,
            [this, resumeRow] { resumeRow->setVisible(m_updates.isInstallationPaused()); });
    connect(resume, &QPushButton::clicked, this, [this] { m_updates.resumePendingInstallation(); });
    updates->setFooter(QStringLiteral("发现新版本时会提示，安装前由你确认。任务与设置会保留。"));

    // A build without a feedback address has nothing to write to or copy: the block, whose note
    // points at the address below it, stays out.
    if (!Text::isBlank(m_services.feedbackAddress)) {
        page->addSection()->addRow(new FeedbackContactView(m_services.feedbackAddress));
    }

    SymbolButton *privacy = SymbolButton::makeFormButton(QStringLiteral("hand.raised"), QStringLiteral("隐私政策"), QStringLiteral("showPrivacyPolicy"));
    page->addSection()->addRow(privacy);
    connect(privacy, &SymbolButton::clicked, this, &PreferencesView::showPrivacy);
    return page;
}

void PreferencesView::showPrivacy()
{
    // A second click does nothing while m_privacy still refers to a page.
    if (m_privacy) {
        return;
    }
    auto *page = new PrivacyPolicyView(m_services.feedbackAddress, this);
    // Deleted on close, so each showing builds a new page. Window modality blocks this dialog and
    // its parent windows, not the whole application.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setWindowModality(Qt::WindowModal);
    m_privacy = page;
    page->open();
}

PreferencePaneRow::PreferencePaneRow(PreferencePane pane, QWidget *parent)
    : QAbstractButton(parent)
    , m_pane(pane)
{
    // Before anything can ask for the row's accessible interface.
    installAccessibility();
    setObjectName(PreferencePanes::identifier(pane));
    setText(PreferencePanes::title(pane));
    setAccessibleName(PreferencePanes::title(pane));
    // Strong focus lets keyboard users tab to the rows; paintEvent outlines a focused row that is
    // not selected.
    setFocusPolicy(Qt::StrongFocus);
    QFont rowFont = font();
    rowFont.setPixelSize(13);
    setFont(rowFont);
}

void PreferencePaneRow::setSelected(bool selected)
{
    // An unchanged state returns early, so refreshRows sends an accessibility event only for rows
    // whose state flips.
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    update();
    // Only the selected bit is set in the event, telling readers which state to re-query from
    // PaneRowAccessible::state().
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QSize PreferencePaneRow::sizeHint() const
{
    // For example, a font 17 pixels high gives 27 and a hint of 31; a 12-pixel font is raised to
    // 16, giving 30.
    const int height = std::max(QFontMetrics(font()).height(), 16) + 10;
    return { kSidebarWidth - 20, height + 4 };
}

void PreferencePaneRow::paintEvent(QPaintEvent *)
{
    const ThemeColors colours = ThemeColors::forPalette(QApplication::palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box loses one pixel at top and bottom, adding to the 2-pixel row spacing between
    // highlights.
    const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
    if (m_selected) {
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        painter.fillPath(path, colours.accent);
    } else if (hasFocus()) {
        painter.setPen(QPen(colours.accent, 1));
        // The half-pixel inset puts the 1-pixel antialiased outline on whole pixels inside the
        // box.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    const QColor ink = m_selected ? QColor(Qt::white) : colours.text;
    // The symbol is drawn in the accent colour on an unselected row and in white on the accent
    // fill when selected; the title then uses the ink colour.
    painter.setPen(m_selected ? ink : colours.accent);
    SymbolFont::shared().paint(painter, QRectF(box.left() + 8, box.top(), 18, box.height()), PreferencePanes::symbol(m_pane), 14);
    painter.setPen(ink);
    painter.setFont(font());
    // The text starts after 8 + 18 + 8 pixels: the symbol's left margin, its 18-pixel slot and a
    // gap.
    painter.drawText(box.adjusted(8 + 18 + 8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}
