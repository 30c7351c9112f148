#pragma once

#include "datecontext.h"

#include <QList>
#include <QWidget>

#include <optional>

class DatePanelButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The chooser a date button opens: quick picks, a 42-day month grid with a month/year jump
// mode and, for values with a time of day, a typed 24-hour time with "确定". It edits a private
// draft and hands a value back only through chosen(), at most once; closing it any other way
// writes nothing. A date-only value is chosen by picking a day.
class DateSelectionPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    DateSelectionPanel(const DateContext &context, Instant selection, bool includesTime, std::optional<Instant> minimum, const QString &title,
                       QWidget *parent = nullptr);

    [[nodiscard]] Instant draft() const { return m_draft; }
    // The first moment of the month the grid shows.
    [[nodiscard]] Instant month() const { return m_month; }
    [[nodiscard]] bool isJumping() const { return m_jumping; }
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] bool includesTime() const { return m_includesTime; }
    [[nodiscard]] std::optional<Instant> minimum() const { return m_minimum; }
    [[nodiscard]] QString title() const { return m_title; }

    // Date only: the draft. With a time of day: the draft's day at the typed time, nothing when the
    // text is not a valid time on that day.
    [[nodiscard]] std::optional<Instant> resolvedDate() const;
    // No valid time, or a result earlier than the minimum (equal is allowed).
    [[nodiscard]] bool isBlocked() const;
    // Why confirming is blocked; empty while it is not.
    [[nodiscard]] QString blockingMessage() const;
    // Whether a day (any moment of it) lies before the minimum's day.
    [[nodiscard]] bool isBeforeMinimumDay(Instant day) const;
    // Now plus `days` calendar days, at the same wall-clock time.
    [[nodiscard]] std::optional<Instant> quickPickTarget(int days) const;
    // The 42 days the grid shows, each at its start.
    [[nodiscard]] const QList<Instant> &gridDays() const { return m_gridDays; }

    // Moves the draft to the day, keeping its hour and minute; raises it to the minimum when the
    // result would be earlier; chooses at once when there is no time of day.
    void pickDay(Instant day);
    // Chooses the resolved date unless blocked.
    void confirm();
    // Back or forward by a month, or by a year while jumping.
    void showPreviousPage();
    void showNextPage();
    void setJumping(bool jumping);
    // Shows month 1…12 of the shown year and ends the jump mode.
    void pickMonth(int month);

Q_SIGNALS:
    // The committed value; the owner writes it and closes the panel.
    void chosen(Instant value);
    // The close button or Escape: close without committing.
    void dismissRequested();
    // The panel was hidden, whatever the reason (commit, dismissal, a click outside a popup).
    void closed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildHeader(QVBoxLayout *column);
    void buildQuickPicks(QVBoxLayout *column);
    void buildMonthHeader(QVBoxLayout *column);
    void buildGrid(QVBoxLayout *column);
    void buildTimeSection(QVBoxLayout *column);
    QWidget *addDivider(QVBoxLayout *column);
    void refresh();
    void refreshBlocking();
    void fitHeight();
    void choose(Instant value);
    [[nodiscard]] std::optional<Instant> moved(Instant month, int months) const;

    DateContext m_context;
    Instant m_draft;
    Instant m_month;
    bool m_jumping = false;
    bool m_includesTime;
    std::optional<Instant> m_minimum;
    QString m_title;
    bool m_committed = false;
    QList<Instant> m_gridDays;

    QList<QPair<DatePanelButton *, int>> m_quickPicks;
    DatePanelButton *m_monthTitle = nullptr;
    DatePanelButton *m_previous = nullptr;
    DatePanelButton *m_next = nullptr;
    QWidget *m_dayPage = nullptr;
    QWidget *m_monthPage = nullptr;
    QList<DatePanelButton *> m_dayCells;
    QList<DatePanelButton *> m_monthCells;
    QList<QWidget *> m_dividers;
    QLineEdit *m_timeField = nullptr;
    QLabel *m_blockingLabel = nullptr;
    QLabel *m_draftLabel = nullptr;
    QPushButton *m_confirm = nullptr;
};
