/*
 * Builds the switch between the task and calendar modules and keeps it in step with the store.
 * Each button is bound through CheckBinding, so any change of its check state sets Store::module.
 * The store's moduleChanged signal runs refresh, which sets each button's selected look and check
 * state from Store::module. The painted rounded backdrop and the layout margins are both derived
 * from the same side, bottom and inset constants, so the buttons sit kInset inside the backdrop.
 */
#include "workspacemodules.h"

#include "checkbinding.h"
#include "data/store/store.h"
#include "symbolbutton.h"
#include "themecolors.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace {

// kSide and kBottom are the unpainted bands around the backdrop; kInset is the gap between the
// backdrop's edge and the buttons.
constexpr int kSide = 16;
constexpr int kBottom = 20;
constexpr int kInset = 3;

SymbolButton *makeModuleButton(const QString &symbol, const QString &title, const QKeySequence &shortcut, QWidget *parent)
{
    auto *button = new SymbolButton(symbol, title, parent);
    button->setPixelSizes(12, 12);
    button->setTextWeight(QFont::Medium);
    button->setFixedHeight(30);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setBackgroundOpacity(0, 7);
    // The shortcut is shown in the platform's own notation after the title and a " · " separator.
    button->setToolTip(title + QStringLiteral(" · ") + shortcut.toString(QKeySequence::NativeText));
    return button;
}

} // namespace

WorkspaceModules::WorkspaceModules(Store &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_tasks(makeModuleButton(QStringLiteral("checklist"), QStringLiteral("任务"), QKeySequence(Qt::CTRL | Qt::Key_1), this))
    , m_calendar(makeModuleButton(QStringLiteral("calendar"), QStringLiteral("日历"), QKeySequence(Qt::CTRL | Qt::Key_2), this))
{
    setObjectName(QStringLiteral("workspaceModules"));
    m_tasks->setObjectName(QStringLiteral("moduleTasks"));
    m_calendar->setObjectName(QStringLiteral("moduleCalendar"));
    auto *layout = new QHBoxLayout(this);
    // Each margin is the backdrop's margin plus kInset: with kSide 16 and kInset 3, the buttons
    // start 19 px from each side, 3 px below the top and 23 px above the bottom.
    layout->setContentsMargins(kSide + kInset, kInset, kSide + kInset, kBottom + kInset);
    layout->setSpacing(3);
    layout->addWidget(m_tasks);
    layout->addWidget(m_calendar);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Checked is the selected trait for screen readers. Their "Toggle" never clicks: the module
    // follows the check state, whatever changed it.
    for (const auto &[button, module] : { std::pair { m_tasks, QStringLiteral("tasks") }, std::pair { m_calendar, QStringLiteral("calendar") } }) {
        // Each lambda captures its own module name by value, so each binding sets and compares
        // only its own name.
        CheckBinding::bindChoice(
            button, this, [this, module] { m_store.setModule(module); }, [this, module] { return m_store.module() == module; });
    }
    connect(&m_store, &Store::moduleChanged, this, &WorkspaceModules::refresh);
    // Runs once so the buttons show the module the store already holds, before any moduleChanged
    // arrives.
    refresh();
}

void WorkspaceModules::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = ThemeColors::current().text;
    // Scales the theme's text alpha rather than replacing it, so a translucent text colour gives
    // an even fainter fill.
    fill.setAlphaF(0.045f * fill.alphaF());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect().adjusted(kSide, 0, -kSide, -kBottom)), 9, 9);
    painter.fillPath(shape, fill);
}

void WorkspaceModules::refresh()
{
    // A module other than these two leaves neither button selected.
    const bool tasks = m_store.module() == QLatin1String("tasks");
    const bool calendar = m_store.module() == QLatin1String("calendar");
    m_tasks->setSelectedLook(tasks);
    m_calendar->setSelectedLook(calendar);
    CheckBinding::show(m_tasks, tasks);
    CheckBinding::show(m_calendar, calendar);
}
