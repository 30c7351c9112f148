#pragma once

#include <QAbstractButton>

// The painted buttons of the date selection panel: day and month cells, quick picks, the
// month title and the symbol-only buttons. Colours are read from the current look at paint
// time. Clicks leave the keyboard focus where it was (the time field keeps it while the user
// picks a day); Tab still reaches them.
class DatePanelButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind {
        // A day of the month grid: 34 tall, fills its column.
        Day,
        // A month of the jump grid: 36 tall, fills its column.
        Month,
        // Symbol and label on a soft rounded tile, sharing the row's width equally.
        QuickPick,
        // The month title: large text and a small chevron.
        Title,
        // A symbol alone in a fixed square box.
        Symbol,
    };

    explicit DatePanelButton(Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    void setSymbol(const QString &symbol);
    [[nodiscard]] QString symbol() const { return m_symbol; }
    // Symbol buttons: the symbol's pixel size and the side of the square box.
    void setSymbolBox(int symbolSize, int boxSide);
    // Symbol buttons: draw in the secondary colour instead of the primary.
    void setSecondary(bool secondary);
    // Day cells: the day is the chosen one (filled), today (ringed), or outside the shown month (dimmed).
    void setDayState(bool selected, bool today, bool inMonth);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool isToday() const { return m_today; }
    [[nodiscard]] bool isInMonth() const { return m_inMonth; }
    // Month cells: the month shown in the grid (accent text).
    void setCurrent(bool current);
    [[nodiscard]] bool isCurrent() const { return m_current; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont textFont() const;
    [[nodiscard]] int symbolSize() const;

    Kind m_kind;
    QString m_symbol;
    int m_symbolSize = 11;
    int m_boxSide = 22;
    bool m_secondary = false;
    bool m_selected = false;
    bool m_today = false;
    bool m_inMonth = true;
    bool m_current = false;
};
