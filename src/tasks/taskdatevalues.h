#pragma once

#include "datecontext.h"

#include <QWidget>

class DateValueButton;
class QScrollArea;
class SymbolLabel;

// The one or two date buttons of a task's timing: the due date or the start, and for a range an
// arrow and the end, which cannot be set before the start. Shows the first presentation that
// fits its width: full labels, compact labels, or compact labels scrolling sideways.
class TaskDateValues : public QWidget
{
    Q_OBJECT
public:
    enum class Fit {
        Full,
        Compact,
        Scrolling,
    };
    Q_ENUM(Fit)

    static constexpr int kSpacing = 6;
    static constexpr int kMinimumHeight = 32;

    TaskDateValues(const DateContext &context, QWidget *parent = nullptr);

    [[nodiscard]] Instant date() const;
    void setDate(Instant date);
    [[nodiscard]] Instant end() const;
    void setEnd(Instant end);
    [[nodiscard]] bool isAllDay() const { return m_allDay; }
    void setAllDay(bool allDay);
    [[nodiscard]] bool hasEnd() const { return m_hasEnd; }
    void setHasEnd(bool hasEnd);

    [[nodiscard]] Fit fit() const { return m_fit; }
    [[nodiscard]] DateValueButton *dateButton() const { return m_dateButton; }
    [[nodiscard]] DateValueButton *endButton() const { return m_endButton; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user committed a new date or end in a panel.
    void dateChosen(Instant date);
    void endChosen(Instant end);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int rowWidth(bool compact) const;
    void relayout();

    QScrollArea *m_scroll;
    QWidget *m_row;
    DateValueButton *m_dateButton;
    SymbolLabel *m_arrow;
    DateValueButton *m_endButton;
    bool m_allDay = true;
    bool m_hasEnd = false;
    Fit m_fit = Fit::Full;
    QSize m_lastHint;
};
