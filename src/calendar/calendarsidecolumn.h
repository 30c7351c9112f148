#pragma once

#include "calendarviews.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QWidget>

class CalendarState;
class MiniCalendar;
class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TextButton;
class WorkspaceFooter;
class WorkspaceModules;

// A row of the folder filter: a check-box symbol tinted in the folder's colour and the name.
// It toggles like a check box, so screen readers and clicks go through `toggled`.
class FolderFilterRow : public QAbstractButton
{
    Q_OBJECT

public:
    FolderFilterRow(const QString &entry, const QString &name, QWidget *parent = nullptr);

    [[nodiscard]] QString entry() const { return m_entry; }
    // A folder colour key, read when painting so it follows the look; empty: the secondary text
    // colour for symbol and name.
    void setTint(const QString &tint)
    {
        m_tint = tint;
        update();
    }
    void setName(const QString &name);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_entry;
    QString m_tint;
};

// An undated open task of the side column: a circle in the priority's colour and up to three
// lines of title on a rounded text-background card. A click selects the task. A press that
// travels 6 px under the implicit mouse grab is a drag instead: the row only turns the faint
// accent tint (it never moves), and the release reports its window position through dropped();
// Escape cancels the drag.
class UnscheduledRow : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr double kDragThreshold = 6;

    UnscheduledRow(CalendarState &state, const TaskItem &task, QWidget *parent = nullptr);
    ~UnscheduledRow() override;

    [[nodiscard]] QString taskID() const { return m_taskID; }
    [[nodiscard]] bool isMoving() const { return m_moving; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // A drag ended at this point, in window coordinates, wherever that is.
    void dropped(const QString &taskID, const QPointF &point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QFont titleFont() const;
    [[nodiscard]] QStringList lines(int width) const;
    void setMoving(bool moving);

    QString m_taskID;
    QString m_title;
    qint64 m_priority;
    bool m_pressed = false;
    bool m_moving = false;
    QPointF m_pressPoint;
};

// The calendar pane's left column on the sidebar background: brand, module switch, mini
// calendar, folder filter with "全部" and "无文件夹", "显示已完成", the undated list and the
// footer.
class CalendarSideColumn : public QWidget
{
    Q_OBJECT

public:
    // Undated rows are made this many at a time, as the list scrolls to its end.
    static constexpr qsizetype kRowChunk = 100;

    CalendarSideColumn(CalendarState &state, CalendarViews::Row unscheduledRow, QWidget *parent = nullptr);

    void refresh();

    [[nodiscard]] MiniCalendar *miniCalendar() const { return m_mini; }
    [[nodiscard]] WorkspaceModules *modules() const { return m_modules; }
    [[nodiscard]] WorkspaceFooter *footer() const { return m_footer; }
    [[nodiscard]] TextButton *showAllButton() const { return m_showAll; }
    [[nodiscard]] QList<FolderFilterRow *> filterRows() const;
    [[nodiscard]] QCheckBox *completedToggle() const { return m_completed; }
    [[nodiscard]] QLabel *unscheduledCount() const { return m_count; }
    [[nodiscard]] QLabel *unscheduledHint() const { return m_hint; }
    // The rows made so far: the first kRowChunk, more as the list scrolls to its end.
    [[nodiscard]] QList<QWidget *> unscheduledRows() const { return m_rows; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

private:
    void rebuildFolderRows();
    void rebuildUnscheduledRows();
    void appendUnscheduledRows();
    void onScrolled(int value);

    CalendarState &m_state;
    CalendarViews::Row m_rowFactory;
    WorkspaceModules *m_modules;
    MiniCalendar *m_mini;
    TextButton *m_showAll;
    FolderFilterRow *m_unfiled;
    QVBoxLayout *m_folderLayout;
    QList<FolderFilterRow *> m_folderRows;
    QList<QPair<QString, QString>> m_folderKeys;
    QCheckBox *m_completed;
    QLabel *m_count;
    QLabel *m_hint;
    QVBoxLayout *m_rowLayout;
    QList<QWidget *> m_rows;
    QStringList m_rowKeys;
    qsizetype m_rowLimit = kRowChunk;
    QScrollArea *m_scroll = nullptr;
    WorkspaceFooter *m_footer;
};
