#pragma once

#include "data/core/instant.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class Store;
class SymbolButton;

// One day of the mini calendar: its number on a circle (accent with white text when selected,
// a faint accent on today), dimmed outside the shown month.
class MiniDayButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit MiniDayButton(QWidget *parent = nullptr);

    void setDay(Instant day, const QString &number, bool selected, bool today, bool inMonth);
    [[nodiscard]] Instant day() const { return m_day; }
    [[nodiscard]] bool isSelectedDay() const { return m_selected; }
    [[nodiscard]] bool isToday() const { return m_today; }
    [[nodiscard]] bool isInShownMonth() const { return m_inMonth; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Instant m_day;
    bool m_selected = false;
    bool m_today = false;
    bool m_inMonth = true;
};

// The small month picker of the calendar's side column. It shows the month of `date` (the pane's
// anchor) until its arrows page to another month; a click on a day reports that day, and any
// new date brings the page back to the date's month.
class MiniCalendar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDayHeight = 23;
    static constexpr int kRowSpacing = 4;
    static constexpr int kWeekdayHeight = 20;

    explicit MiniCalendar(Store &store, QWidget *parent = nullptr);

    [[nodiscard]] Instant date() const { return m_date; }
    // The anchor moved (from here or elsewhere): shows its month again.
    void setDate(Instant date);
    // The page shown: `month` when paged, else the date's.
    [[nodiscard]] Instant shownDate() const { return m_month.value_or(m_date); }
    // The 42 days of the shown page, Monday first.
    [[nodiscard]] QList<Instant> pageDays() const;
    // -1 or +1 month; the date stays.
    void page(int direction);
    // Reads today and the days again (a store change of the reference date).
    void refresh();

    [[nodiscard]] QString headerText() const;
    [[nodiscard]] const QList<MiniDayButton *> &dayButtons() const { return m_days; }
    [[nodiscard]] SymbolButton *previousButton() const { return m_previous; }
    [[nodiscard]] SymbolButton *nextButton() const { return m_next; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A day was clicked: the new anchor, at the start of that day.
    void dateChosen(Instant day);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    [[nodiscard]] int gridTop() const;

    Store &m_store;
    Instant m_date;
    std::optional<Instant> m_month;
    QLabel *m_header;
    SymbolButton *m_previous;
    SymbolButton *m_next;
    QList<QWidget *> m_weekdays;
    QList<MiniDayButton *> m_days;
};
