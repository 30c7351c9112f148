#pragma once

#include "data/core/instant.h"

#include <QDialog>

#include <optional>

class CalendarState;
class QCheckBox;
class QLineEdit;
class QPushButton;
class ScheduleDateRow;
class Store;
class SymbolLabel;

// The calendar's small form for a new task on a day (an all-day due date) or at a time (a one-hour
// range). It only refuses an empty title; the store checks the folder, the range and read-only
// mode and reports through its error, and the form then stays open with everything as typed.
//
// Return in the title field reaches the dialog, which clicks "添加任务", the only default button;
// the field's returnPressed is left unconnected so one Return is one task.
class CalendarTaskEditor : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kWidth = 440;
    static constexpr double kDefaultLength = 3600;

    CalendarTaskEditor(Store &store, Instant initialDate, bool timed, std::optional<QString> folderID, QWidget *parent = nullptr);

    // The pane's create sheet: the state's draft date, timed flag and default folder.
    static QDialog *sheet(CalendarState &state, QWidget *parent);

    [[nodiscard]] Instant initialDate() const { return m_initialDate; }
    [[nodiscard]] bool isTimed() const { return m_timed; }
    [[nodiscard]] const std::optional<QString> &folderID() const { return m_folderID; }
    [[nodiscard]] Instant date() const { return m_date; }
    [[nodiscard]] Instant end() const { return m_end; }
    [[nodiscard]] bool isAllDay() const;
    [[nodiscard]] bool hasEnd() const;

    [[nodiscard]] QLineEdit *titleField() const { return m_titleField; }
    [[nodiscard]] QCheckBox *allDayBox() const { return m_allDayBox; }
    [[nodiscard]] QCheckBox *hasEndBox() const { return m_hasEndBox; }
    [[nodiscard]] ScheduleDateRow *dateRow() const { return m_dateRow; }
    // Present only while "设置起止时间" is ticked.
    [[nodiscard]] ScheduleDateRow *endRow() const { return m_endRow; }
    [[nodiscard]] SymbolLabel *folderLabel() const { return m_folderLabel; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *addButton() const { return m_add; }

    // The folder name of the footer, or "无文件夹" when there is none or it is gone.
    [[nodiscard]] static QString folderText(const Store &store, const std::optional<QString> &folderID);

    void setDate(Instant date);
    void setEnd(Instant end);
    void addTask();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateRows();
    void updateAddButton();
    void updateFolder();

    Store &m_store;
    Instant m_initialDate;
    bool m_timed;
    std::optional<QString> m_folderID;
    Instant m_date;
    Instant m_end;
    QLineEdit *m_titleField;
    QCheckBox *m_allDayBox;
    QCheckBox *m_hasEndBox;
    ScheduleDateRow *m_dateRow;
    ScheduleDateRow *m_endRow;
    SymbolLabel *m_folderLabel;
    QPushButton *m_cancel;
    QPushButton *m_add;
};
