#pragma once

#include "taskrowdelegate.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class EmptyWorkspace;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class Store;
class SymbolButton;
class TaskComposer;
class TaskDragState;
class TaskListModel;
class TaskListView;
class UserDefaults;

// The middle column of the task module: the list's title and subtitle, its tools (empty the
// trash, sort and grouping, priority filter), the filter chip, the quick-add composer's place,
// the manual-order hint, the sectioned task list or an empty state, and the voice entry strip.
// It reads the store and changes data only through store operations.
class TaskPane : public QWidget
{
    Q_OBJECT

public:
    // "⌘N" of the empty-state text, as this platform writes the new-task shortcut.
    [[nodiscard]] static QString newTaskShortcutText();

    TaskPane(Store &store, UserDefaults &defaults, QWidget *parent = nullptr);

    [[nodiscard]] TaskListModel *model() const { return m_model; }
    [[nodiscard]] TaskListView *listView() const { return m_list; }
    // The manual-reorder drag of the list.
    [[nodiscard]] TaskDragState *dragState() const { return m_drag; }
    // The card that follows the pointer during a reorder drag; hidden otherwise.
    [[nodiscard]] QWidget *dragPreview() const { return m_dragPreview; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    // The quick-add composer, shown outside "completed" and "trash".
    [[nodiscard]] TaskComposer *composer() const { return m_composer; }
    // The empty state while one is shown.
    [[nodiscard]] EmptyWorkspace *emptyState() const;
    [[nodiscard]] QMenu *sortMenu() const { return m_sortMenu; }
    [[nodiscard]] QMenu *filterMenu() const { return m_filterMenu; }

    [[nodiscard]] int filterPriority() const;
    void setFilterPriority(int priority);

    // The voice entry button (owned by the pane from now on). Shown only while "voiceAIEnabled"
    // is on and the list is neither "completed" nor "trash"; without one the strip stays empty.
    void setVoiceInput(QWidget *voiceInput);

    // The new-task command: leaves "completed" and "trash" for "all" and focuses the composer.
    void handleCreateSignal();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void refreshEmptyState();
    void refreshMenus();
    void buildMenus();
    void refreshDragPreview();

    Store &m_store;
    UserDefaults &m_defaults;
    // Started before the model is built, handed to the list's delegate once it exists.
    std::shared_ptr<TaskRowDelegate::TitlePrefetch> m_titlePrefetch;
    TaskListModel *m_model;
    TaskDragState *m_drag;
    TaskListView *m_list;
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_emptyTrash;
    SymbolButton *m_sortButton;
    SymbolButton *m_filterButton;
    QMenu *m_sortMenu;
    QMenu *m_filterMenu;
    QActionGroup *m_sortGroup;
    QActionGroup *m_groupingGroup;
    QActionGroup *m_filterGroup;
    QWidget *m_chip;
    QLabel *m_chipText;
    QWidget *m_composerRow;
    TaskComposer *m_composer;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QStackedWidget *m_stack;
    QWidget *m_emptyHolder;
    QPointer<EmptyWorkspace> m_empty;
    QWidget *m_voiceStrip;
    QPointer<QWidget> m_voiceInput;
    QWidget *m_dragPreview;
};
