#pragma once

#include "data/core/instant.h"
#include "data/model/taskitem.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class Store;
class SymbolLabel;
class TaskDateValues;

// The sheet that sets a task's timing: no date, a due date or a range, on whole days or with
// times of day. It edits its own state, set once from the task it is opened for; nothing
// reaches the store until "保存" (or "清除日期"), which writes the timing into the task as it is
// then stored, as one undoable edit. Escape cancels; Return saves unless the range is invalid.
class ScheduleEditor : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 440;

    ScheduleEditor(Store &store, const TaskItem &task, QWidget *parent = nullptr);

    [[nodiscard]] const TaskItem &task() const { return m_task; }
    // "none", "deadline" or "range".
    [[nodiscard]] QString mode() const { return m_mode; }
    [[nodiscard]] Instant start() const { return m_start; }
    [[nodiscard]] Instant end() const { return m_end; }
    [[nodiscard]] bool isAllDay() const { return m_allDay; }
    // A timed range whose end is not after its start.
    [[nodiscard]] bool isInvalidRange() const;
    // The timing the sheet would save now.
    [[nodiscard]] TaskTiming timing() const;

    [[nodiscard]] QComboBox *modePicker() const { return m_modePicker; }
    [[nodiscard]] QCheckBox *allDayBox() const { return m_allDayBox; }
    [[nodiscard]] TaskDateValues *dateValues() const { return m_values; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }

public Q_SLOTS:
    // Applies the timing to the stored task and closes; does nothing while the range is
    // invalid; stays open when the timing itself is refused (the store's alert says why).
    void save();
    // Saves the task without dates.
    void clearDates();

private:
    // What the user does; the reactions run only from here, never while the sheet opens.
    void chooseMode(const QString &mode);
    void chooseAllDay(bool allDay);
    void chooseStart(Instant start);
    void chooseEnd(Instant end);
    void startChanged();
    void allDayChanged();
    void refresh();

    Store &m_store;
    TaskItem m_task;
    QString m_mode;
    Instant m_start;
    Instant m_end;
    bool m_allDay;

    QComboBox *m_modePicker;
    QCheckBox *m_allDayBox;
    TaskDateValues *m_values;
    QLabel *m_noDate;
    SymbolLabel *m_warning;
    QPushButton *m_clear;
    QPushButton *m_cancel;
    QPushButton *m_save;
};
