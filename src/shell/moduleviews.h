#pragma once

#include <functional>

class QDialog;
class QWidget;

// The views the root view hosts, each built by its own module. The root view calls a factory
// whenever it (re)builds that area, giving the parent; what it returns the root view owns.
struct ModuleViews
{
    using Factory = std::function<QWidget *(QWidget *parent)>;

    Factory sidebar;
    Factory taskPane;
    // Built while a task is selected; shows Store::selection itself.
    Factory taskDetail;
    Factory calendarPane;
    // The preferences sheet; none means there is no sheet to show.
    std::function<QDialog *(QWidget *parent)> preferences;

    // Empty areas named "sidebar", "taskPane", "taskDetail" and "calendarPane", holding nothing
    // until their modules fill them (the sidebar already lies on its material). No preferences.
    [[nodiscard]] static ModuleViews placeholders();
};
