#include "themetint.h"

#include <QEvent>
#include <QWidget>

ThemeTint::ThemeTint(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    widget->installEventFilter(this);
}

void ThemeTint::apply(QWidget *widget, QPalette::ColorRole role, ThemeColors::Named colour)
{
    auto *tint = widget->findChild<ThemeTint *>(QString(), Qt::FindDirectChildrenOnly);
    if (!tint) {
        tint = new ThemeTint(widget);
    }
    const auto same = [role](const auto &entry) { return entry.first == role; };
    tint->m_roles.removeIf(same);
    tint->m_roles.append({ role, colour });
    tint->refresh();
}

bool ThemeTint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && !m_applying && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        refresh();
    }
    return QObject::eventFilter(watched, event);
}

void ThemeTint::refresh()
{
    const ThemeColors &colors = ThemeColors::current();
    QPalette palette = m_widget->palette();
    for (const auto &[role, colour] : std::as_const(m_roles)) {
        palette.setColor(role, colors.*colour);
    }
    m_applying = true;
    m_widget->setPalette(palette);
    m_applying = false;
}
