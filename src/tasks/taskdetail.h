#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class NotesTextEditor;
class SymbolButton;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QShortcut;
class QVBoxLayout;
class ScheduleEditor;
class SeparatorLine;
class Store;
class SymbolLabel;
class TaskDateRow;
class TaskTitleField;
struct TaskItem;

// The panel beside the task list (and beside the calendar) that shows the task Store::selection
// names and edits it: completion, title, timing (through the schedule editor), folder,
// priority, notes and sub-tasks, with duplicate, trash, restore and permanent deletion. It
// keeps no copy of the task: every refresh reads the store, every action is one store call.
// Title, notes, folder and priority are written as the user changes them, without an undo
// step; showing or refreshing a task writes nothing. A trashed task is read-only. With no
// task to show the panel is blank and isPresent() is false; Escape clears the selection.
class TaskDetail : public QWidget
{
    Q_OBJECT
public:
    explicit TaskDetail(Store &store, QWidget *parent = nullptr);
    ~TaskDetail() override;

    // The id of the task shown; empty while there is none.
    [[nodiscard]] QString taskID() const { return m_taskID; }
    [[nodiscard]] bool isPresent() const { return !m_taskID.isEmpty(); }
    // The open schedule editor sheet, if any.
    [[nodiscard]] ScheduleEditor *scheduleEditor() const;
    [[nodiscard]] TaskTitleField *titleField() const { return m_titleField; }
    [[nodiscard]] NotesTextEditor *notesEditor() const { return m_notes; }
    // The header's "更多操作" menu.
    [[nodiscard]] QMenu *actionsMenu() const { return m_menu; }

public Q_SLOTS:
    // Clears the selection: the close button and Escape.
    void dismiss();
    // Opens the schedule editor over the window for the shown task (window-modal, not
    // blocking); returns the sheet already open, or none without a task or while trashed.
    ScheduleEditor *openScheduleEditor();

Q_SIGNALS:
    // A task appeared in or left the panel.
    void presentChanged(bool present);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Tint {
        Secondary,
        Tertiary,
        Red,
    };

    struct SubtaskRow
    {
        QWidget *row = nullptr;
        SymbolButton *toggle = nullptr;
        SymbolButton *title = nullptr;
        SymbolButton *trash = nullptr;
    };

    void buildHeader(QVBoxLayout *panel);
    void buildContent(QVBoxLayout *panel);
    void buildFooter(QVBoxLayout *panel);
    QWidget *buildPropertyCard();
    void buildSubtaskSection();
    // Fresh editors for another task: their text, composition and own undo belong to one task.
    void replaceEditors();
    void refresh();
    void refreshTask(const TaskItem &task);
    void refreshFolders();
    void refreshSubtasks(const TaskItem &task);
    SubtaskRow makeSubtaskRow();
    void closeSheet();
    // A fixed colour of the look, applied again when the look changes.
    void tint(QWidget *widget, Tint tint);
    static void applyTint(QWidget *widget, Tint tint);

    // The user's changes of the bound fields, each one edit without an undo step.
    void writeTitle(const QString &title);
    void writeNotes(const QString &notes);
    void writeFolder(int index);
    void writePriority(int index);

    void onCompletionClicked();
    void onParentLinkClicked();
    void onMenuButtonClicked();
    void duplicate();
    void moveToTrash();
    void restore();
    void requestDeletion();

    Store &m_store;
    QString m_taskID;
    std::optional<QString> m_parentID;
    QList<QPair<QString, QString>> m_folderItems;
    QList<QPair<QWidget *, Tint>> m_tints;

    QWidget *m_page = nullptr;
    QLabel *m_headerTitle = nullptr;
    SymbolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_duplicateAction = nullptr;
    QAction *m_trashAction = nullptr;
    QAction *m_restoreAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_trashSeparator = nullptr;
    QAction *m_restoreSeparator = nullptr;
    SymbolButton *m_closeButton = nullptr;
    QShortcut *m_escape = nullptr;

    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    SymbolButton *m_parentLink = nullptr;
    SymbolButton *m_completion = nullptr;
    QWidget *m_titleRow = nullptr;
    TaskTitleField *m_titleField = nullptr;
    TaskDateRow *m_dateRow = nullptr;
    QComboBox *m_folderPicker = nullptr;
    SymbolLabel *m_priorityFlag = nullptr;
    SymbolLabel *m_priorityFlagFill = nullptr;
    QComboBox *m_priorityPicker = nullptr;
    QWidget *m_notesBox = nullptr;
    NotesTextEditor *m_notes = nullptr;
    QWidget *m_subtaskSection = nullptr;
    QVBoxLayout *m_subtaskLayout = nullptr;
    QLabel *m_subtaskCount = nullptr;
    QList<SubtaskRow> m_subtaskRows;
    QWidget *m_completedAtRow = nullptr;
    QLabel *m_completedAt = nullptr;

    SymbolLabel *m_autosaveNote = nullptr;
    QWidget *m_trashFooter = nullptr;
    QPushButton *m_restoreButton = nullptr;
    QPushButton *m_deleteButton = nullptr;

    QPointer<ScheduleEditor> m_sheet;
};
