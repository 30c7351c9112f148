/*
 * Gives a push button white text on the current theme accent for the Active and Inactive states
 * only, leaving the Disabled group as the palette has it.
 */
#include "prominentbutton.h"

#include "shell/themecolors.h"

#include <QPushButton>

void applyProminentStyle(QPushButton *button)
{
    QPalette palette = button->palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Button, ThemeColors::current().accent);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button->setPalette(palette);
}
