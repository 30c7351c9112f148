#pragma once

#include <QWidget>

class Store;
class SymbolButton;

// The switch between the task and calendar modules. Pressing a button sets Store::module and
// nothing else; the root view clears the selection on a module change.
class WorkspaceModules : public QWidget
{
    Q_OBJECT

public:
    explicit WorkspaceModules(Store &store, QWidget *parent = nullptr);

    [[nodiscard]] SymbolButton *tasksButton() const { return m_tasks; }
    [[nodiscard]] SymbolButton *calendarButton() const { return m_calendar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    Store &m_store;
    SymbolButton *m_tasks;
    SymbolButton *m_calendar;
};
