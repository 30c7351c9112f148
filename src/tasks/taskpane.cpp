/*
 * Builds the task pane around a TaskListView: a header with title, subtitle and the empty-trash,
 * sort and filter buttons, a priority filter chip, the composer row, a manual-order banner, a
 * stack that shows either the list or an empty state, and an optional voice strip. refresh()
 * recomputes all of these from the store, the list model and the user defaults, and runs on every
 * model refresh, on each filter change and when the voice setting changes. The drag state is reset
 * whenever the view, sort, grouping or filter changes or the pane hides. While a reorder drag
 * runs, a preview card follows the drag location over the pane.
 */
#include "taskpane.h"

#include "data/store/store.h"
#include "shell/emptyworkspace.h"
#include "shell/symbolbutton.h"
#include "shell/symbollabel.h"
#include "shell/themecolors.h"
#include "shell/themetint.h"
#include "shell/userdefaults.h"
#include "shell/viewcolors.h"
#include "taskcomposer.h"
#include "taskdragpreview.h"
#include "taskdragstate.h"
#include "tasklistmodel.h"
#include "tasklistview.h"
#include "tasksections.h"

#include <QActionGroup>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The defaults key that gates the voice strip, read as false when unset; a change to it re-runs
// refresh.
const QString kVoiceKey = QStringLiteral("voiceAIEnabled");
// Horizontal margin shared by the top row, chip row, composer row and banner so that their
// contents line up.
constexpr int kSide = 28;

// In these two views the composer and voice strip are hidden, and a create request first switches
// the view to "all".
bool isArchiveView(const QString &view)
{
    return view == QLatin1String("completed") || view == QLatin1String("trash");
}

// The filter chip's capsule of accent at 7 %.
class FilterChip : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // A corner radius of half the height makes both ends semicircles; a chip 24 px tall gets a
    // radius of 12.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = accentBlue();
        fill.setAlphaF(0.07f);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, fill);
    }
};

// The reorder drag's card over the pane, with its shadow; the pointer passes through it.
class DragPreviewCard : public QWidget
{
public:
    // Made transparent to the mouse so that moves and the release during a drag still reach the
    // list beneath it; it stays hidden until refreshDragPreview places and shows it.
    explicit DragPreviewCard(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("taskDragPreview"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        // The shadow's alpha is qRound(40.8), that is 41 of 255.
        shadow->setColor(QColor(0, 0, 0, qRound(0.16 * 255)));
        // A blur radius twice the shadow's radius looks alike.
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 5);
        setGraphicsEffect(shadow);
        hide();
    }

    // Renders the card again only when the title or the look changed.
    void setTitle(const QString &title)
    {
        const qreal ratio = devicePixelRatioF();
        // The pixmap is kept while title, device pixel ratio and font all match, so moving the
        // card on each pointer move does not render it again; a move to a screen with another
        // ratio does.
        if (!m_card.isNull() && title == m_title && ratio == m_card.devicePixelRatio() && font() == m_font) {
            return;
        }
        m_title = title;
        m_font = font();
        m_card = TaskDragPreview::render(title, m_font, ratio);
        setAccessibleName(title);
        // The widget takes the pixmap's size in device-independent pixels: a 400×96 pixmap at
        // ratio 2 gives a 200×48 card.
        resize((QSizeF(m_card.size()) / ratio).toSize());
        update();
    }

    // Drops the pixmap while no drag runs; the next setTitle renders again because the null check
    // fails.
    void invalidate() { m_card = QPixmap(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_card);
    }

private:
    QString m_title;
    QFont m_font;
    QPixmap m_card;
};

// Plain text format keeps markup characters in the text from being read as rich text; sizes are in
// pixels, not points.
QLabel *makeLabel(const QString &text, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// Wraps one widget in a holder that carries the margins, so hiding the holder also removes its
// spacing from the layout.
QWidget *padded(QWidget *content, const QMargins &margins, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(content);
    return holder;
}

} // namespace

QString TaskPane::newTaskShortcutText()
{
    // Formatted the platform's way, for the empty state's hint.
    return QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText);
}

// The list view is created without a parent and is reparented when it is added to the stack below.
TaskPane::TaskPane(Store &store, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_defaults(defaults)
    // The titles of a long list take a while to measure: other threads start on them while the
    // model and the window around the list are built.
    , m_titlePrefetch(TaskRowDelegate::prefetchTitles(QApplication::font(), store.data().tasks))
    , m_model(new TaskListModel(store, this))
    , m_drag(new TaskDragState(this))
    , m_list(new TaskListView(store, *m_model, *m_drag))
    , m_title(makeLabel(QString(), 26, QFont::Bold, this))
    , m_subtitle(makeLabel(QString(), 12, QFont::Normal, this))
    , m_emptyTrash(new QPushButton(QStringLiteral("清空垃圾桶"), this))
    , m_sortButton(new SymbolButton(QStringLiteral("arrow.up.arrow.down"), QString(), this))
    , m_filterButton(new SymbolButton(QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("筛选"), this))
    , m_sortMenu(new QMenu(this))
    , m_filterMenu(new QMenu(this))
    , m_sortGroup(new QActionGroup(this))
    , m_groupingGroup(new QActionGroup(this))
    , m_filterGroup(new QActionGroup(this))
    , m_chip(new FilterChip(this))
    , m_chipText(makeLabel(QString(), 11, QFont::Normal, m_chip))
    , m_composerRow(nullptr)
    , m_composer(new TaskComposer(store, this))
    , m_banner(new QWidget(this))
    , m_bannerText(makeLabel(QString(), 11, QFont::Normal, m_banner))
    , m_stack(new QStackedWidget(this))
    , m_emptyHolder(new QWidget(this))
    , m_voiceStrip(new QWidget(this))
    , m_dragPreview(new DragPreviewCard(this))
{
    setObjectName(QStringLiteral("taskPane"));
    // The delegate takes ownership of the prefetch; std::exchange leaves the pane's own pointer
    // null.
    m_list->rowDelegate()->adoptTitlePrefetch(std::exchange(m_titlePrefetch, nullptr));
    // A pane built hidden is not laid out soon: its prefetch is taken at the first turn of the
    // event loop all the same, so it holds the store's tasks no longer than that.
    QTimer::singleShot(0, m_list, [list = m_list] { list->rowDelegate()->takePrefetchedTitles(); });

    // Header and tools.
    m_title->setObjectName(QStringLiteral("paneTitle"));
    m_subtitle->setObjectName(QStringLiteral("paneSubtitle"));
    ThemeTint::apply(m_subtitle, QPalette::WindowText, &ThemeColors::secondaryText);
    auto *header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(m_title);
    header->addWidget(m_subtitle);

    m_emptyTrash->setObjectName(QStringLiteral("emptyTrashButton"));
    m_emptyTrash->setToolTip(QStringLiteral("彻底删除垃圾桶中的全部任务"));
    m_emptyTrash->setAutoDefault(false);
    QFont small = m_emptyTrash->font();
    small.setPixelSize(12);
    m_emptyTrash->setFont(small);
    ThemeTint::applyIcon(m_emptyTrash, QStringLiteral("trash"), 14, &ThemeColors::red);
    // The button is shown only in the trash view and enabled only while the trash holds tasks,
    // both set in refresh.
    connect(m_emptyTrash, &QPushButton::clicked, this, [this] { m_store.requestPermanentDeletion(std::nullopt); });

    m_sortButton->setObjectName(QStringLiteral("sortMenuButton"));
    m_sortButton->setToolTip(QStringLiteral("排序与分组"));
    m_sortButton->setAccessibleName(QStringLiteral("排序与分组"));
    m_sortButton->setPadding(QMargins(4, 4, 4, 4));
    // The menu pops up at the button's bottom-left corner in global coordinates, so it opens just
    // below the button.
    connect(m_sortButton, &SymbolButton::clicked, this, [this] { m_sortMenu->popup(m_sortButton->mapToGlobal(m_sortButton->rect().bottomLeft())); });

    m_filterButton->setObjectName(QStringLiteral("priorityFilterButton"));
    m_filterButton->setToolTip(QStringLiteral("筛选优先级"));
    m_filterButton->setAccessibleName(QStringLiteral("筛选优先级"));
    m_filterButton->setPadding(QMargins(4, 4, 4, 4));
    connect(m_filterButton, &SymbolButton::clicked, this, [this] { m_filterMenu->popup(m_filterButton->mapToGlobal(m_filterButton->rect().bottomLeft())); });

    auto *topRow = new QHBoxLayout;
    topRow->setContentsMargins(kSide, 28, kSide, 22);
    topRow->setSpacing(12);
    topRow->addLayout(header);
    topRow->addStretch();
    topRow->addWidget(m_emptyTrash);
    topRow->addWidget(m_sortButton);
    topRow->addWidget(m_filterButton);

    // Filter chip.
    m_chip->setObjectName(QStringLiteral("priorityFilterChip"));
    auto *chipLayout = new QHBoxLayout(m_chip);
    chipLayout->setContentsMargins(10, 6, 10, 6);
    chipLayout->setSpacing(7);
    auto *chipSymbol = new SymbolLabel(QStringLiteral("line.3.horizontal.decrease.circle"), QString(), m_chip);
    chipSymbol->setPixelSize(11);
    chipSymbol->setColor(&ThemeColors::accent);
    chipSymbol->setAccessibleName(QString());
    chipLayout->addWidget(chipSymbol);
    m_chipText->setObjectName(QStringLiteral("priorityFilterChipText"));
    ThemeTint::apply(m_chipText, QPalette::WindowText, &ThemeColors::accent);
    chipLayout->addWidget(m_chipText);
    auto *clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), QString(), m_chip);
    clear->setObjectName(QStringLiteral("clearPriorityFilter"));
    clear->setPixelSizes(11, 11);
    clear->setColor(&ThemeColors::accent);
    clear->setToolTip(QStringLiteral("清除优先级筛选"));
    clear->setAccessibleName(QStringLiteral("清除优先级筛选"));
    // A priority of -1 means no filter: refresh then hides the chip and tints the filter button
    // with the secondary color.
    connect(clear, &SymbolButton::clicked, this, [this] { setFilterPriority(-1); });
    chipLayout->addWidget(clear);
    // A fixed size keeps the chip at its size hint, and the stretch after it holds it at the left.
    m_chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(kSide, 0, kSide, 14);
    chipRow->addWidget(m_chip);
    chipRow->addStretch();

    // Hiding this holder in archive views hides the composer together with its margins.
    m_composerRow = padded(m_composer, QMargins(kSide, 0, kSide, 12), this);

    // Manual-order hint.
    m_banner->setObjectName(QStringLiteral("manualSortBanner"));
    auto *bannerLayout = new QHBoxLayout(m_banner);
    bannerLayout->setContentsMargins(kSide, 0, kSide, 8);
    bannerLayout->setSpacing(6);
    auto *bannerSymbol = new SymbolLabel(QStringLiteral("hand.draw"), QString(), m_banner);
    bannerSymbol->setPixelSize(11);
    bannerSymbol->setColor(&ThemeColors::secondaryText);
    bannerLayout->addWidget(bannerSymbol);
    ThemeTint::apply(m_bannerText, QPalette::WindowText, &ThemeColors::secondaryText);
    // The text takes all spare width, so the symbol keeps its own size.
    bannerLayout->addWidget(m_bannerText, 1);

    // List or empty state.
    auto *emptyLayout = new QVBoxLayout(m_emptyHolder);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    // refresh switches pages by widget rather than by index.
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_emptyHolder);

    // The voice strip: empty until a voice entry button is given.
    m_voiceStrip->setObjectName(QStringLiteral("voiceInputStrip"));
    auto *voiceLayout = new QHBoxLayout(m_voiceStrip);
    voiceLayout->setContentsMargins(0, 14, 0, 20);
    // Hidden until refresh finds a voice input, the setting on, and a view that is not an archive.
    m_voiceStrip->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(topRow);
    layout->addLayout(chipRow);
    layout->addWidget(m_composerRow);
    layout->addWidget(m_banner);
    // The stack takes all the extra height; the other rows keep their size hints.
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_voiceStrip);

    // The menus must exist before the first refresh, whose refreshMenus checks the current sort,
    // grouping and filter.
    buildMenus();

    connect(m_model, &TaskListModel::refreshed, this, &TaskPane::refresh);
    connect(m_model, &TaskListModel::filterPriorityChanged, this, &TaskPane::refresh);
    connect(&m_store, &Store::createSignalChanged, this, &TaskPane::handleCreateSignal);
    // Every other defaults key is ignored here.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == kVoiceKey) {
            refresh();
        }
    });
    // A drag never outlives the list it started in.
    connect(&m_store, &Store::viewChanged, m_drag, &TaskDragState::resetDrag);
    connect(&m_store, &Store::taskSortChanged, m_drag, &TaskDragState::resetDrag);
    connect(&m_store, &Store::taskGroupingChanged, m_drag, &TaskDragState::resetDrag);
    connect(m_model, &TaskListModel::filterPriorityChanged, m_drag, &TaskDragState::resetDrag);
    // The card follows the source task, the pointer and the data; if the source task is deleted,
    // task() returns null and the card hides.
    connect(m_drag, &TaskDragState::sourceIDChanged, this, &TaskPane::refreshDragPreview);
    connect(m_drag, &TaskDragState::locationChanged, this, &TaskPane::refreshDragPreview);
    connect(&m_store, &Store::dataChanged, this, &TaskPane::refreshDragPreview);
    refresh();
}

QString TaskPane::title() const
{
    return m_title->text();
}

QString TaskPane::subtitle() const
{
    return m_subtitle->text();
}

EmptyWorkspace *TaskPane::emptyState() const
{
    // Null while the list is showing, even if an empty-state widget from an earlier refresh still
    // exists.
    return m_stack->currentWidget() == m_emptyHolder ? m_empty.data() : nullptr;
}

int TaskPane::filterPriority() const
{
    return m_model->filterPriority();
}

void TaskPane::setFilterPriority(int priority)
{
    m_model->setFilterPriority(priority);
}

void TaskPane::setVoiceInput(QWidget *voiceInput)
{
    // The previous input is deleted first; deleting a null pointer does nothing.
    delete m_voiceInput;
    m_voiceInput = voiceInput;
    if (voiceInput != nullptr) {
        // The strip's layout is the QHBoxLayout made in the constructor, which the cast relies on.
        static_cast<QHBoxLayout *>(m_voiceStrip->layout())->addWidget(voiceInput, 0, Qt::AlignHCenter);
    }
    refresh();
}

void TaskPane::handleCreateSignal()
{
    // The composer is hidden in archive views, so the view switches to "all" before the title is
    // focused.
    if (isArchiveView(m_store.view())) {
        m_store.setView(QStringLiteral("all"));
    }
    m_composer->focusTitle();
}

void TaskPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A create signal of 1 or more is honoured on showing too, so a request made while the pane
    // was hidden is not lost.
    if (m_store.createSignal() >= 1) {
        handleCreateSignal();
    }
}

void TaskPane::hideEvent(QHideEvent *event)
{
    // A drag never outlives the pane being hidden; resetting it also hides the card through
    // sourceIDChanged.
    m_drag->resetDrag();
    QWidget::hideEvent(event);
}

void TaskPane::refreshDragPreview()
{
    // The cast holds because m_dragPreview is always the DragPreviewCard made in the constructor.
    auto *card = static_cast<DragPreviewCard *>(m_dragPreview);
    // No card unless a drag runs and its source task still exists in the store.
    const TaskItem *task = m_drag->isDragging() ? m_store.data().task(m_drag->sourceID()) : nullptr;
    if (task == nullptr) {
        card->hide();
        card->invalidate();
        return;
    }
    card->setTitle(task->title);
    // The pane's frame in window coordinates, the same space as the drag location, which the list
    // reports through windowPoint.
    const QRectF frame(QPointF(mapTo(window(), QPoint(0, 0))), QSizeF(size()));
    QWidget *viewport = m_list->viewport();
    const QPointF origin(viewport->mapTo(window(), QPoint(0, 0)));
    const QRectF list(origin, QSizeF(viewport->size()));
    // The pointer's coordinates come from mouse events and are finite.
    const QPointF location = m_drag->location();
    // Subtracting the viewport origin turns the window point into a viewport point: a location of
    // (300, 420) with the origin at (220, 140) gives (80, 280).
    const QModelIndex under = m_list->indexAt((location - origin).toPoint());
    // The row under the pointer in window coordinates, or an empty rect when the pointer is over
    // no row.
    const QRectF row = under.isValid() ? QRectF(m_list->visualRect(under)).translated(origin) : QRectF();
    const QRectF placed = TaskDragState::previewFrame(location, QSizeF(card->size()), frame, list, row);
    // Placed on whole pixels; raise keeps the card above its sibling widgets in the pane.
    card->move(qRound(placed.left()), qRound(placed.top()));
    card->raise();
    card->show();
}

void TaskPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Color::textBackground());
    // isVisibleTo checks the composer against this pane only, so the shadow follows the composer
    // row being hidden in archive views.
    if (m_composer->isVisibleTo(this)) {
        TaskComposer::paintShadow(painter, QRectF(m_composer->mapTo(this, QPoint(0, 0)), m_composer->size()));
    }
}

void TaskPane::refresh()
{
    const QString &view = m_store.view();
    // This count drives the subtitle, the banner and the choice between list and empty state.
    const qsizetype visible = m_model->visibleTasks().size();
    m_title->setText(TaskSections::paneTitle(m_store));
    m_subtitle->setText(TaskSections::paneSubtitle(m_store, visible));

    m_emptyTrash->setVisible(view == QLatin1String("trash"));
    m_emptyTrash->setEnabled(m_store.trashCount() > 0);

    const bool manual = m_store.taskSort() == TaskList::Sort::Manual;
    m_sortButton->setText(manual ? QStringLiteral("手动排序") : QStringLiteral("排序"));
    // The button's text changes its width, so the layout must ask for its size hint again.
    m_sortButton->updateGeometry();
    const int filter = m_model->filterPriority();
    m_filterButton->setColor(filter < 0 ? &ThemeColors::secondaryText : &ThemeColors::accent);

    // A filter of 0 or more names one priority; the chip shows that priority's title.
    m_chip->setVisible(filter >= 0);
    m_chipText->setText(filter >= 0 ? TaskSections::priorityTitle(filter) : QString());

    m_composerRow->setVisible(!isArchiveView(view));
    // The reorder hint shows only in manual order with at least one visible task; its wording
    // depends on whether grouping is off.
    m_banner->setVisible(manual && visible > 0);
    m_bannerText->setText(m_store.taskGrouping() == TaskList::Grouping::None ? QStringLiteral("拖动任务调整顺序，松开即可保存")
                                                                             : QStringLiteral("拖动调整组内顺序；自由排序可选择“不分组”"));

    // All three must hold: a voice input was given, the setting is on, and the view is not an
    // archive.
    m_voiceStrip->setVisible(m_voiceInput && m_defaults.boolValue(kVoiceKey, false) && !isArchiveView(view));

    if (visible > 0) {
        m_stack->setCurrentWidget(m_list);
    } else {
        // The empty state is brought up to date before its page is shown.
        refreshEmptyState();
        m_stack->setCurrentWidget(m_emptyHolder);
    }
    // The menus are synced last, from the same store and model values as the rest.
    refreshMenus();
}

void TaskPane::refreshEmptyState()
{
    QString symbol = QStringLiteral("checkmark.circle");
    QString title = QStringLiteral("给重要的事，留出空间");
    QString detail = QStringLiteral("写下第一件事，或按 ") + newTaskShortcutText() + QStringLiteral(" 快速添加。");
    if (m_model->filterPriority() >= 0) {
        symbol = QStringLiteral("line.3.horizontal.decrease.circle");
        title = QStringLiteral("没有符合条件的任务");
        detail = QStringLiteral("调整上方筛选，查看其他任务。");
    } else if (m_store.view() == QLatin1String("completed")) {
        title = QStringLiteral("完成的任务，会留在这里");
        detail = QStringLiteral("每一个完成，都是向前的一步。");
    } else if (m_store.view() == QLatin1String("trash")) {
        symbol = QStringLiteral("trash");
        title = QStringLiteral("垃圾桶是空的");
        detail = QStringLiteral("删除的任务可以在这里找回。");
    }
    // Matching content keeps the existing widget, so repeated refreshes do not rebuild it.
    if (m_empty && m_empty->symbol() == symbol && m_empty->title() == title && m_empty->detail() == detail) {
        return;
    }
    // The old widget is deleted and its replacement added to the holder's layout.
    delete m_empty;
    m_empty = new EmptyWorkspace(symbol, title, detail, m_emptyHolder);
    m_empty->setObjectName(QStringLiteral("taskPaneEmptyState"));
    m_emptyHolder->layout()->addWidget(m_empty);
}

void TaskPane::buildMenus()
{
    m_sortMenu->setObjectName(QStringLiteral("sortMenu"));
    m_sortMenu->addSection(QStringLiteral("排序"));
    const QList<std::pair<QString, TaskList::Sort>> sorts {
        { QStringLiteral("完成时间"), TaskList::Sort::Date },
        { QStringLiteral("优先级"), TaskList::Sort::Priority },
        { QStringLiteral("标题"), TaskList::Sort::Title },
        { QStringLiteral("手动（拖动调整）"), TaskList::Sort::Manual },
    };
    for (const auto &[text, key] : sorts) {
        QAction *action = m_sortMenu->addAction(text, this, [this, key] { m_store.setTaskSort(key); });
        action->setCheckable(true);
        // The enum in the action's data is what refreshMenus compares with the store's current
        // sort.
        action->setData(QVariant::fromValue(key));
        m_sortGroup->addAction(action);
    }
    m_sortMenu->addSection(QStringLiteral("分组"));
    const QList<std::pair<QString, TaskList::Grouping>> groupings {
        { QStringLiteral("完成时间"), TaskList::Grouping::Date },
        { QStringLiteral("优先级"), TaskList::Grouping::Priority },
        { QStringLiteral("文件夹"), TaskList::Grouping::Folder },
        { QStringLiteral("不分组"), TaskList::Grouping::None },
    };
    for (const auto &[text, key] : groupings) {
        QAction *action = m_sortMenu->addAction(text, this, [this, key] { m_store.setTaskGrouping(key); });
        action->setCheckable(true);
        action->setData(QVariant::fromValue(key));
        m_groupingGroup->addAction(action);
    }

    m_filterMenu->setObjectName(QStringLiteral("priorityFilterMenu"));
    m_filterMenu->addSection(QStringLiteral("优先级筛选"));
    // Five actions: -1 for all priorities, then priorities 0 to 3, each titled by TaskSections.
    for (int priority = -1; priority <= 3; ++priority) {
        const QString text = priority < 0 ? QStringLiteral("全部优先级") : TaskSections::priorityTitle(priority);
        QAction *action = m_filterMenu->addAction(text, this, [this, priority] { setFilterPriority(priority); });
        action->setCheckable(true);
        // An int, compared in refreshMenus with the model's filter priority.
        action->setData(priority);
        m_filterGroup->addAction(action);
    }
}

void TaskPane::refreshMenus()
{
    // Checking an action emits no `triggered`, so the store is never written back here.
    for (QAction *action : m_sortGroup->actions()) {
        // Each pass checks only the action whose data equals the current value, so the menus
        // mirror the store and model.
        action->setChecked(action->data().value<TaskList::Sort>() == m_store.taskSort());
    }
    for (QAction *action : m_groupingGroup->actions()) {
        action->setChecked(action->data().value<TaskList::Grouping>() == m_store.taskGrouping());
    }
    for (QAction *action : m_filterGroup->actions()) {
        action->setChecked(action->data().toInt() == m_model->filterPriority());
    }
}
