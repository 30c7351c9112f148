/*
 * Shows a date as a label in a rounded box and, on click, opens a DateSelectionPanel popup placed
 * under the button. Every setter stores its value and goes through refreshTexts, which rebuilds
 * the label, tooltip and accessible texts and asks for a new layout. sizeFor and paintEvent lay
 * out padding, calendar symbol, text and chevron in the same order, so a change to one needs the
 * same change in the other. openPanel creates the panel and watches its resizes to keep it placed;
 * onChosen and onPanelClosed bring the value back and reset the presented and hover state.
 */
#include "datevaluebutton.h"

#include "dateselectionpanel.h"
#include "shell/dateformat.h"
#include "shell/symbolfont.h"
#include "shell/themecolors.h"

#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

// Full-size padding is horizontal only; the compact form uses kCompactPadding on both axes.
constexpr int kPadding = 10;
constexpr int kVerticalPadding = 7;
constexpr int kCompactPadding = 6;
constexpr int kSpacing = 6;
constexpr int kCompactSpacing = 4;
constexpr qreal kRadius = 8;
// Material glyphs sit in a padded box: these sizes match the look of the small symbols.
constexpr int kCalendarSymbolSize = 13;
constexpr int kChevronSymbolSize = 12;

// Scales the colour's existing alpha instead of replacing it, so a translucent theme colour stays
// lighter in proportion: alpha 0.5 times 0.09 gives 0.045.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

} // namespace

DateValueButton::DateValueButton(const DateContext &context, QWidget *parent)
    : QAbstractButton(parent)
    , m_context(context)
{
    // Fixed in both directions: the size follows sizeHint, which follows the label text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &DateValueButton::openPanel);
    // Builds the texts once here, so the text, tooltip and size are right before the first show,
    // even for the default selection.
    refreshTexts();
}

void DateValueButton::setSelection(Instant selection)
{
    // An equal value returns early and skips the relayout and repaint.
    if (selection == m_selection) {
        return;
    }
    m_selection = selection;
    refreshTexts();
}

void DateValueButton::setIncludesTime(bool includesTime)
{
    if (includesTime == m_includesTime) {
        return;
    }
    m_includesTime = includesTime;
    refreshTexts();
}

void DateValueButton::setMinimum(std::optional<Instant> minimum)
{
    // Only stored: the minimum does not change the label and reaches a panel only when the panel
    // is created.
    m_minimum = minimum;
}

void DateValueButton::setTitle(const QString &title)
{
    if (title == m_title) {
        return;
    }
    m_title = title;
    refreshTexts();
}

void DateValueButton::setCompact(bool compact)
{
    if (compact == m_compact) {
        return;
    }
    m_compact = compact;
    refreshTexts();
}

QString DateValueButton::labelText() const
{
    return labelTextFor(m_compact);
}

QString DateValueButton::labelTextFor(bool compact) const
{
    const PlannerCalendar calendar = m_context.calendar();
    const auto day = calendar.dayOf(m_selection);
    const auto today = calendar.dayOf(m_context.now());
    // False when either day cannot be resolved, so the year is shown in that case.
    const bool sameYear = day && today && day->year() == today->year();
    QString pattern;
    // Example for 5 March in the current year: compact without time gives "3/5"; full size without
    // time gives "3月5日 · " plus the weekday; with time both forms add " 09:30". Compact date-only
    // adds nothing.
    if (compact) {
        pattern = sameYear ? QStringLiteral("M/d") : QStringLiteral("yyyy/M/d");
    } else {
        pattern = sameYear ? QStringLiteral("M月d日") : QStringLiteral("yyyy年M月d日");
    }
    if (m_includesTime) {
        pattern += QStringLiteral(" HH:mm");
    } else if (!compact) {
        pattern += QStringLiteral(" · EEE");
    }
    return formatDate(m_selection, pattern, calendar);
}

QString DateValueButton::longText() const
{
    // Always carries the year, whatever the current year is.
    return formatDate(m_selection, m_includesTime ? QStringLiteral("yyyy年M月d日 HH:mm") : QStringLiteral("yyyy年M月d日"), m_context.calendar());
}

QSize DateValueButton::sizeHint() const
{
    return sizeFor(m_compact);
}

QSize DateValueButton::minimumSizeHint() const
{
    // Never truncated: the label keeps its full width.
    return sizeHint();
}

// Example, full size: width is 2 × 10 + text + 13 + 6 + 6 + 12, that is text + 57, and height is
// max(font height, 13) + 14. Compact: width is text + 12 and height is font height + 12.
QSize DateValueButton::sizeFor(bool compact) const
{
    const QFontMetrics metrics(labelFont(compact));
    const int textWidth = metrics.horizontalAdvance(labelTextFor(compact));
    const int horizontal = compact ? kCompactPadding : kPadding;
    const int vertical = compact ? kCompactPadding : kVerticalPadding;
    int width = 2 * horizontal + textWidth;
    int contentHeight = metrics.height();
    if (!compact) {
        width += kCalendarSymbolSize + kSpacing + kSpacing + kChevronSymbolSize;
        contentHeight = qMax(contentHeight, kCalendarSymbolSize);
    }
    return QSize(width, contentHeight + 2 * vertical);
}

QPoint DateValueButton::panelPosition(const QRect &anchor, const QSize &size, const QRect &available)
{
    // Example: an anchor at x 100 and 80 wide with a panel 200 wide gives x = 100 + (80 − 200) / 2
    // = 40.
    int x = anchor.left() + (anchor.width() - size.width()) / 2;
    int y = anchor.bottom() + 1 + kPanelGap;
    // With no screen area there is nothing to clamp against, so the centred position below the
    // anchor is returned unchanged.
    if (!available.isValid()) {
        return QPoint(x, y);
    }
    // QRect::bottom() is one less than top plus height, hence the +1; the same holds for
    // anchor.bottom() and available.right().
    const int bottomLimit = available.bottom() + 1;
    if (y + size.height() > bottomLimit) {
        const int above = anchor.top() - kPanelGap - size.height();
        // If the panel does not fit above either, it is pinned to the bottom edge, but never above
        // the area's top.
        y = above >= available.top() ? above : qMax(available.top(), bottomLimit - size.height());
    }
    // The qMax keeps the upper bound at or above the lower bound when the panel is wider than the
    // screen, so qBound stays valid and pins it to the left edge.
    x = qBound(available.left(), x, qMax(available.left(), available.right() + 1 - size.width()));
    return QPoint(x, y);
}

DateSelectionPanel *DateValueButton::panel() const
{
    return m_panel;
}

DateSelectionPanel *DateValueButton::openPanel()
{
    // A second click or call while the panel is open returns the open panel instead of creating
    // another.
    if (m_presented) {
        return m_panel;
    }
    // The panel starts from the button's current values; later setter calls do not reach an open
    // panel.
    auto *panel = new DateSelectionPanel(m_context, m_selection, m_includesTime, m_minimum, m_title, this);
    // Popups are frameless on X11 anyway; saying so keeps every platform from adding a frame.
    panel->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // The panel is deleted after it closes; m_panel is a QPointer and so becomes null then.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &DateSelectionPanel::chosen, this, &DateValueButton::onChosen);
    // A dismissal closes the panel, and the close comes back through closed into onPanelClosed.
    connect(panel, &DateSelectionPanel::dismissRequested, panel, &QWidget::close);
    connect(panel, &DateSelectionPanel::closed, this, &DateValueButton::onPanelClosed);
    // State and signal change before the popup is shown, so listeners see the button as presented
    // first.
    m_panel = panel;
    m_presented = true;
    update();
    Q_EMIT presentedChanged(true);

    // The size is settled before placePanel, because panelPosition needs the panel's real size.
    panel->adjustSize();
    placePanel();
    // Installed after the first placement; from then on each resize places the panel again.
    panel->installEventFilter(this);
    panel->show();
    panel->setFocus(Qt::PopupFocusReason);
    return panel;
}

void DateValueButton::placePanel()
{
    if (!m_panel) {
        return;
    }
    // Global coordinates, because the popup is a top-level window.
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    const QScreen *screen = this->screen();
    // Without a screen, an empty QRect is passed; it is invalid, so panelPosition skips clamping.
    m_panel->move(panelPosition(anchor, m_panel->size(), screen ? screen->availableGeometry() : QRect()));
}

bool DateValueButton::eventFilter(QObject *watched, QEvent *event)
{
    // The panel changes height (jump mode, blocking message): keep it attached and on screen.
    if (event->type() == QEvent::Resize && m_presented && watched == m_panel) {
        placePanel();
    }
    // Returns the base result, so the resize still reaches the panel.
    return QAbstractButton::eventFilter(watched, event);
}

void DateValueButton::onChosen(Instant value)
{
    // Value and texts are updated before the signal, so a handler reading selection() sees the
    // chosen value.
    m_selection = value;
    refreshTexts();
    if (m_panel) {
        m_panel->close();
    }
    Q_EMIT selectionChosen(value);
}

void DateValueButton::onPanelClosed()
{
    // A second closed signal after the state is reset does nothing.
    if (!m_presented) {
        return;
    }
    m_presented = false;
    // m_panel may already be null if the panel has been deleted.
    if (m_panel) {
        m_panel->removeEventFilter(this);
    }
    // The popup grabbed the pointer, so no leave event told us where it went.
    m_hovered = isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
    update();
    Q_EMIT presentedChanged(false);
}

void DateValueButton::refreshTexts()
{
    const QString longForm = longText();
    setText(labelText());
    setToolTip(m_title + QStringLiteral("：") + longForm);
    setAccessibleName(m_title);
    setAccessibleDescription(longForm);
    // The label width feeds sizeHint, so a text change needs a new layout.
    updateGeometry();
    update();
}

void DateValueButton::paintEvent(QPaintEvent *)
{
    const ThemeColors &colors = ThemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // A half-pixel inset puts the one-pixel stroke on pixel centres inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, kRadius, kRadius);
    // The fill is 9% accent while open or hovered and 4.5% otherwise; the border takes the accent
    // only while open.
    painter.fillPath(shape, withAlpha(colors.accent, m_presented || m_hovered ? 0.09 : 0.045));
    painter.setPen(QPen(m_presented ? withAlpha(colors.accent, 0.4) : withAlpha(colors.softSeparator, 0.6), 1));
    painter.drawPath(shape);
    // The focus ring is drawn one pixel inside the border and is hidden while the panel is open.
    if (hasFocus() && !m_presented) {
        painter.setPen(QPen(withAlpha(colors.accent, 0.6), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }

    const QFont font = labelFont(m_compact);
    const QFontMetrics metrics(font);
    const QString label = labelText();
    // x walks left to right with the same steps as sizeFor.
    qreal x = m_compact ? kCompactPadding : kPadding;
    const qreal height = this->height();
    if (!m_compact) {
        painter.setPen(colors.accent);
        SymbolFont::shared().paint(painter, QRectF(x, (height - kCalendarSymbolSize) / 2.0, kCalendarSymbolSize, kCalendarSymbolSize),
                                   QStringLiteral("calendar"), kCalendarSymbolSize);
        x += kCalendarSymbolSize + kSpacing;
    }
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const int textWidth = metrics.horizontalAdvance(label);
    painter.drawText(QRectF(x, 0, textWidth + 1, height), Qt::AlignLeft | Qt::AlignVCenter, label);
    x += textWidth;
    if (!m_compact) {
        x += kSpacing;
        painter.setPen(colors.secondaryText);
        SymbolFont::shared().paint(painter, QRectF(x, (height - kChevronSymbolSize) / 2.0, kChevronSymbolSize, kChevronSymbolSize),
                                   QStringLiteral("chevron.down"), kChevronSymbolSize);
    }
}

void DateValueButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void DateValueButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void DateValueButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // labelFont derives from font(), so a font change alters the metrics behind sizeHint.
        updateGeometry();
    }
}

QFont DateValueButton::labelFont(bool compact) const
{
    QFont result = font();
    // The pixel size replaces whatever size the widget font has: 11 for compact, 12 for full size.
    result.setPixelSize(compact ? 11 : 12);
    result.setWeight(QFont::Medium);
    return result;
}
