#pragma once

#include "data/core/instant.h"

#include <QWidget>

class QLineEdit;
class QPainter;
class QPushButton;
class Store;
class TaskTiming;
class TaskTimingStrip;

// The quick-add box above the task list: a title field with "添加", and the timing strip below.
// Return or "添加" adds the task to the current list; on success the title is cleared and the
// field keeps the focus, the timing choices stay. Until the user picks a date, the date follows
// the store's reference day, so a composer left open over midnight proposes the new day.
class TaskComposer : public QWidget
{
    Q_OBJECT
public:
    explicit TaskComposer(Store &store, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString mode() const { return m_mode; }
    [[nodiscard]] bool isAllDay() const { return m_allDay; }
    [[nodiscard]] Instant date() const { return m_date; }
    [[nodiscard]] Instant end() const { return m_end; }
    [[nodiscard]] bool choseDate() const { return m_choseDate; }
    // The timing the composer would add now.
    [[nodiscard]] TaskTiming timing() const;

    [[nodiscard]] QLineEdit *titleField() const { return m_titleField; }
    [[nodiscard]] QPushButton *addButton() const { return m_addButton; }
    [[nodiscard]] TaskTimingStrip *strip() const { return m_strip; }

    // The card's soft shadow around `card`, painted by the view beneath. A graphics effect on
    // the card would render the whole card and blur it again on every blink of the title
    // field's cursor.
    static void paintShadow(QPainter &painter, const QRectF &card);

public Q_SLOTS:
    // Puts the keyboard focus into the title field (the new-task command).
    void focusTitle();
    // Adds a task with the typed title and the chosen timing.
    void addTaskFromList();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followDateReference(Instant reference);
    // Keeps a range's end after a start that moved to or past it.
    void keepEndAfterStart();
    void setDate(Instant date);
    void setEnd(Instant end);

    Store &m_store;
    QString m_mode = QStringLiteral("deadline");
    bool m_allDay = true;
    Instant m_date;
    Instant m_end;
    bool m_choseDate = false;

    QLineEdit *m_titleField;
    QPushButton *m_addButton;
    TaskTimingStrip *m_strip;
};
