#pragma once

#include "data/core/instant.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <optional>

class CalendarState;
class CalendarTaskEditor;
class EventCard;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// All events of one day as full-size cards, following the store while open. A click on a card
// selects its task and closes the agenda; "在这一天新建任务" opens the task editor for the day
// over it, in the agenda's folder.
class DayAgenda : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 520;
    static constexpr int kCardMinimumHeight = 54;

    DayAgenda(CalendarState &state, Instant date, std::optional<QString> folderID, QWidget *parent = nullptr);

    // The pane's agenda sheet: the state's agenda date and default folder.
    static QDialog *sheet(CalendarState &state, QWidget *parent);

    [[nodiscard]] Instant date() const { return m_date; }
    [[nodiscard]] const std::optional<QString> &folderID() const { return m_folderID; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }
    [[nodiscard]] QPushButton *createButton() const { return m_create; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] QList<EventCard *> cards() const { return m_cards; }
    // The editor opened from here while it is open.
    [[nodiscard]] CalendarTaskEditor *editor() const { return m_editor; }
    // Runs a pending rebuild now (tests; the timer does it otherwise).
    void refreshNow();

    void openCreate();

private:
    void scheduleRefresh();
    void rebuild();

    CalendarState &m_state;
    Instant m_date;
    std::optional<QString> m_folderID;
    QLabel *m_title;
    QPushButton *m_done;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QPushButton *m_create;
    QList<EventCard *> m_cards;
    QPointer<CalendarTaskEditor> m_editor;
    QTimer m_refreshTimer;
};
