/*
 * Sets up the process before any window exists. It fixes the application names, makes Simplified
 * Chinese the default locale and installs Qt's own translations when they are found. It also sets
 * the application font and touches the shared symbol font.
 */
#include "startup.h"

#include "symbolfont.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Startup {

void setNames(QApplication &app)
{
    app.setOrganizationName(QStringLiteral("Tamsel"));
    app.setApplicationName(QStringLiteral("Tamsel"));
}

void installChinese(QApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    auto *translator = new QTranslator(&app);
    // The translator looks for Qt's qtbase catalogue for this locale in Qt's translations
    // directory. If none is found, it is deleted and Qt's own texts simply stay untranslated.
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(translator);
    } else {
        delete translator;
    }
}

void installFonts(QApplication &app)
{
    QFont font = app.font();
    // Without an explicit face, fontconfig may fall back to a Japanese variant for some hanzi.
    font.setFamilies({ QStringLiteral("Noto Sans CJK SC"), font.family() });
    font.setPixelSize(13);
    // After the font is applied, the next statement calls SymbolFont::shared() and discards the
    // result, keeping only its side effect.
    app.setFont(font);
    (void)SymbolFont::shared();
}

} // namespace Startup
