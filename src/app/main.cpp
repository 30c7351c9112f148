#include <QApplication>
#include <QMainWindow>

#include "shell/appearanceportal.h"
#include "shell/themeprovider.h"
#include "shell/userdefaults.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tamsel"));
    QApplication::setApplicationName(QStringLiteral("Tamsel"));

    ThemeProvider theme;
    AppearancePortal portal;
    QObject::connect(&portal, &AppearancePortal::colorSchemeChanged, &theme, [&theme, &portal] { theme.setSystemPreference(portal.colorScheme()); });
    portal.start();
    theme.followDefaults(UserDefaults::standard());

    QMainWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.setWindowTitle(QStringLiteral("Tamsel"));
    window.resize(1200, 780);
    window.show();
    return app.exec();
}
