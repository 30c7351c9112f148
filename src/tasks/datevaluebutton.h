#pragma once

#include "datecontext.h"

#include <QAbstractButton>
#include <QPointer>

#include <optional>

class DateSelectionPanel;

// Shows a date (or date and time) as a short label in a small rounded box; a click opens a
// DateSelectionPanel in a popup below it. The value changes only when the user commits in the
// panel: the button then takes the value and emits selectionChosen() once. setSelection() and
// the other setters are for the owner's refreshes and emit nothing.
class DateValueButton : public QAbstractButton
{
    Q_OBJECT
public:
    // Gap between the button's bottom edge and the popup.
    static constexpr int kPanelGap = 4;

    DateValueButton(const DateContext &context, QWidget *parent = nullptr);

    [[nodiscard]] Instant selection() const { return m_selection; }
    void setSelection(Instant selection);
    [[nodiscard]] bool includesTime() const { return m_includesTime; }
    void setIncludesTime(bool includesTime);
    [[nodiscard]] std::optional<Instant> minimum() const { return m_minimum; }
    void setMinimum(std::optional<Instant> minimum);
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] bool isCompact() const { return m_compact; }
    void setCompact(bool compact);

    [[nodiscard]] bool isPresented() const { return m_presented; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    // The open panel, if any.
    [[nodiscard]] DateSelectionPanel *panel() const;

    // "3月5日 · 周四", "3月5日 09:30", "3/5", "2025年3月5日 09:30" …: the year only when it differs
    // from the current moment's.
    [[nodiscard]] QString labelText() const;
    // "2026年3月5日 09:30" or "2026年3月5日": the tooltip's and screen reader's form.
    [[nodiscard]] QString longText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The size the button would take in either presentation.
    [[nodiscard]] QSize sizeFor(bool compact) const;

    // Where a popup of `size` goes: centred under the anchor (global coordinates), above it when
    // there is no room below, and always inside the available screen area.
    [[nodiscard]] static QPoint panelPosition(const QRect &anchor, const QSize &size, const QRect &available);

public Q_SLOTS:
    // What a click does: opens the panel on the current value (no-op while one is open).
    DateSelectionPanel *openPanel();

Q_SIGNALS:
    // The user committed a value in the panel.
    void selectionChosen(Instant value);
    void presentedChanged(bool presented);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onChosen(Instant value);
    void onPanelClosed();
    void placePanel();
    void refreshTexts();
    [[nodiscard]] QFont labelFont(bool compact) const;
    [[nodiscard]] QString labelTextFor(bool compact) const;

    DateContext m_context;
    Instant m_selection;
    bool m_includesTime = false;
    std::optional<Instant> m_minimum;
    QString m_title;
    bool m_compact = false;
    bool m_hovered = false;
    bool m_presented = false;
    QPointer<DateSelectionPanel> m_panel;
};
