/*
 * Keeps one ThemeTint per widget, found again as the widget's direct child, which records the
 * palette roles and button icon to hold on named colours of the current look. Both static entry
 * points store their request on that tint and call refresh at once. The event filter calls refresh
 * again on each palette change the widget hears, except the one caused by refresh's own
 * setPalette.
 */
#include "themetint.h"

#include "symbolfont.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QWidget>

ThemeTint::ThemeTint(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    // Parenting to the widget ties the tint's lifetime to it, and the filter lets it hear the
    // widget's palette events.
    widget->installEventFilter(this);
}

ThemeTint *ThemeTint::of(QWidget *widget)
{
    auto *tint = widget->findChild<ThemeTint *>(QString(), Qt::FindDirectChildrenOnly);
    // Reuses an existing tint so repeated calls add to one record instead of stacking filters.
    return tint ? tint : new ThemeTint(widget);
}

void ThemeTint::apply(QWidget *widget, QPalette::ColorRole role, ThemeColors::Named colour)
{
    ThemeTint *tint = of(widget);
    const auto same = [role](const auto &entry) { return entry.first == role; };
    tint->m_roles.removeIf(same);
    tint->m_roles.append({ role, colour });
    tint->refresh();
}

void ThemeTint::applyIcon(QAbstractButton *button, const QString &symbol, int pixelSize, ThemeColors::Named colour)
{
    ThemeTint *tint = of(button);
    tint->m_iconSymbol = symbol;
    tint->m_iconSize = pixelSize;
    tint->m_iconColour = colour;
    tint->refresh();
}

bool ThemeTint::eventFilter(QObject *watched, QEvent *event)
{
    // m_applying skips the PaletteChange that refresh's own setPalette sends, which would
    // otherwise call refresh again without end.
    if (watched == m_widget && !m_applying && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        refresh();
    }
    return QObject::eventFilter(watched, event);
}

void ThemeTint::refresh()
{
    const ThemeColors &colors = ThemeColors::current();
    if (m_iconColour) {
        // The cast holds because only applyIcon sets m_iconColour, and applyIcon is given a
        // QAbstractButton.
        static_cast<QAbstractButton *>(m_widget)->setIcon(SymbolFont::shared().icon(m_iconSymbol, m_iconSize, colors.*m_iconColour));
    }
    if (m_roles.isEmpty()) {
        return;
    }
    // Starts from the widget's current palette so roles without a tint keep their values.
    QPalette palette = m_widget->palette();
    for (const auto &[role, colour] : std::as_const(m_roles)) {
        palette.setColor(role, colors.*colour);
    }
    m_applying = true;
    m_widget->setPalette(palette);
    m_applying = false;
}
