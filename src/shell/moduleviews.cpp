/*
 * Supplies default factories for each hosted area. The sidebar factory wraps a SidebarMaterial,
 * the other three each make a bare named QWidget under the given parent, and preferences stays
 * empty.
 */
#include "moduleviews.h"

#include "sidebarmaterial.h"

#include <QWidget>

namespace {

// Captures the name by value, so each call of the factory (one per rebuild) makes a fresh widget
// that carries it.
ModuleViews::Factory emptyArea(const QString &name)
{
    return [name](QWidget *parent) {
        auto *area = new QWidget(parent);
        area->setObjectName(name);
        return area;
    };
}

} // namespace

ModuleViews ModuleViews::placeholders()
{
    ModuleViews views;
    views.sidebar = [](QWidget *parent) -> QWidget * {
        auto *material = new SidebarMaterial(parent);
        material->setObjectName(QStringLiteral("sidebar"));
        return material;
    };
    views.taskPane = emptyArea(QStringLiteral("taskPane"));
    views.taskDetail = emptyArea(QStringLiteral("taskDetail"));
    views.calendarPane = emptyArea(QStringLiteral("calendarPane"));
    return views;
}
