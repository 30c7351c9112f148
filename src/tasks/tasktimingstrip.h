#pragma once

#include "datecontext.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class TaskDateValues;

// The composer's timing row: the date buttons (or "暂不设置日期"), the timing-mode picker and
// "仅日期". It shows what its owner sets and reports only what the user does.
class TaskTimingStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 32;

    TaskTimingStrip(const DateContext &context, QWidget *parent = nullptr);

    [[nodiscard]] QString mode() const { return m_mode; }
    void setMode(const QString &mode);
    [[nodiscard]] bool isAllDay() const { return m_allDay; }
    void setAllDay(bool allDay);
    [[nodiscard]] Instant date() const;
    void setDate(Instant date);
    [[nodiscard]] Instant end() const;
    void setEnd(Instant end);

    [[nodiscard]] TaskDateValues *dateValues() const { return m_values; }
    [[nodiscard]] QComboBox *modePicker() const { return m_picker; }
    [[nodiscard]] QCheckBox *allDayBox() const { return m_allDayBox; }

Q_SIGNALS:
    void modeChosen(const QString &mode);
    void allDayChosen(bool allDay);
    void dateChosen(Instant date);
    void endChosen(Instant end);

private:
    void refresh();

    QString m_mode = QStringLiteral("deadline");
    bool m_allDay = true;
    QLabel *m_noDate;
    TaskDateValues *m_values;
    QComboBox *m_picker;
    QCheckBox *m_allDayBox;
};
