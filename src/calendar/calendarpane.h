#pragma once

#include "calendarviews.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class DividedSplitter;
class CalendarSideColumn;
class CalendarState;
class Clock;
class MonthView;
class QAbstractButton;

class QLabel;
class QPushButton;
class QSplitter;
class Store;
class SymbolButton;
class TaskDetail;

// The calendar module: the side column, the main column (header with title, "新建任务", the
// day/week/month switch and the period buttons; the body of the mode; the footer hints) and,
// while a task is selected, its detail panel. The state lives and dies with the pane.
//
// Everything the pane shows is refreshed from the state by one coalesced zero-delay timer, so
// a burst of store and state changes costs one refresh, and a widget whose handler caused the
// change is never deleted under it (replaced widgets go through deleteLater).
class CalendarPane : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSideMinimumWidth = 210;
    static constexpr int kSideIdealWidth = 224;
    static constexpr int kSideMaximumWidth = 240;
    static constexpr int kMainMinimumWidth = 460;
    static constexpr int kDetailMinimumWidth = 260;
    static constexpr int kDetailIdealWidth = 280;
    static constexpr int kDetailMaximumWidth = 300;

    CalendarPane(Store &store, const Clock &clock, CalendarViews views = {}, QWidget *parent = nullptr);
    ~CalendarPane() override;

    [[nodiscard]] CalendarState &state() const { return *m_state; }
    // Runs a pending refresh now (tests and benchmarks; the timer does it otherwise).
    void refreshNow();
    [[nodiscard]] bool isRefreshPending() const { return m_refreshTimer.isActive(); }

    [[nodiscard]] CalendarSideColumn *sideColumn() const { return m_side; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QPushButton *newTaskButton() const { return m_newTask; }
    [[nodiscard]] QList<QAbstractButton *> modeButtons() const { return m_modeButtons; }
    [[nodiscard]] SymbolButton *previousButton() const { return m_previous; }
    [[nodiscard]] QPushButton *todayButton() const { return m_today; }
    [[nodiscard]] SymbolButton *nextButton() const { return m_next; }
    // The body shown now: the month view in month mode, the timeline body (or an empty area) else.
    [[nodiscard]] QWidget *body() const { return m_body; }
    [[nodiscard]] MonthView *monthView() const;
    [[nodiscard]] TaskDetail *detailPanel() const { return m_detail; }
    [[nodiscard]] QDialog *agendaSheet() const { return m_agenda; }
    [[nodiscard]] QDialog *createSheet() const { return m_editor; }

Q_SIGNALS:
    // A coalesced refresh ran: plugged-in bodies may read the state again.
    void refreshed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildMainColumn();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildFooter(QWidget *parent);
    void scheduleRefresh();
    void refresh();
    void refreshBody();
    void updateDetailPanel();
    void onAgendaDateChanged();
    void onShowCreateChanged();

    Store &m_store;
    CalendarViews m_views;
    CalendarState *m_state;
    QTimer m_refreshTimer;
    DividedSplitter *m_split = nullptr;
    CalendarSideColumn *m_side = nullptr;
    QWidget *m_main = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_newTask = nullptr;
    QList<QAbstractButton *> m_modeButtons;
    SymbolButton *m_previous = nullptr;
    QPushButton *m_today = nullptr;
    SymbolButton *m_next = nullptr;
    QWidget *m_bodyHolder = nullptr;
    QWidget *m_body = nullptr;
    bool m_bodyIsMonth = false;
    TaskDetail *m_detail = nullptr;
    QPointer<QDialog> m_agenda;
    QPointer<QDialog> m_editor;
};
