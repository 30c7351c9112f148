#pragma once

#include "datecontext.h"

#include <QWidget>

#include <optional>

class DateValueButton;
class QLabel;

// A labelled form row around one date button: a 62-wide caption, the button, free space.
// An all-day row gives a date-only button.
class ScheduleDateRow : public QWidget
{
    Q_OBJECT
public:
    ScheduleDateRow(const DateContext &context, const QString &title, Instant selection, bool allDay, std::optional<Instant> minimum,
                    QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] DateValueButton *button() const { return m_button; }
    [[nodiscard]] Instant selection() const;
    void setSelection(Instant selection);
    [[nodiscard]] bool isAllDay() const { return m_allDay; }
    void setAllDay(bool allDay);
    void setMinimum(std::optional<Instant> minimum);

Q_SIGNALS:
    // The user committed a value in the button's panel.
    void selectionChosen(Instant value);

private:
    QLabel *m_caption;
    DateValueButton *m_button;
    bool m_allDay;
};
