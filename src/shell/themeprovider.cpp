/*
 * Chooses the application palette from the stored appearance and the system preference, installs
 * it, and reports palette changes through changed(). The constructor sets the style and captures
 * the platform palette before anything replaces it. setAppearance() and setSystemPreference()
 * store their inputs and call apply(), which either builds the light or dark palette from fixed
 * colours or reuses the captured platform palette with the accent laid over it. followDefaults()
 * keeps the appearance in step with the "appTheme" key.
 */
#include "themeprovider.h"

#include "appstyle.h"
#include "themecolors.h"
#include "userdefaults.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>

namespace {

const QString kAppThemeKey = QStringLiteral("appTheme");

// The colours that differ between the light and dark palettes; makePalette() derives every other
// role from these.
struct PaletteColours
{
    QColor window;
    QColor inactiveWindow;
    QColor text;
    QColor base;
    QColor alternateBase;
    QColor button;
    QColor light;
    QColor mid;
    QColor dark;
    QColor shadow;
    QColor toolTipBase;
    ColorScheme scheme;
};

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

void setAccent(QPalette &palette, ColorScheme scheme)
{
    const QColor accent = ThemeColors::accentFor(scheme);
    palette.setColor(QPalette::Active, QPalette::Highlight, accent);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, accent);
    // Highlight gets the accent in the active and inactive groups and the accent at 40% alpha when
    // disabled. The roles set without a group apply to all three groups.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(accent, 0.4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::LinkVisited, accent);
}

QPalette makePalette(const PaletteColours &c)
{
    QPalette palette;
    palette.setColor(QPalette::Window, c.window);
    // The group-less call above sets Window in every group, so this later call overrides only the
    // inactive group.
    palette.setColor(QPalette::Inactive, QPalette::Window, c.inactiveWindow);
    palette.setColor(QPalette::WindowText, c.text);
    palette.setColor(QPalette::Base, c.base);
    palette.setColor(QPalette::AlternateBase, c.alternateBase);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::Button, c.button);
    palette.setColor(QPalette::ButtonText, c.text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, c.light);
    palette.setColor(QPalette::Midlight, c.light);
    palette.setColor(QPalette::Mid, c.mid);
    palette.setColor(QPalette::Dark, c.dark);
    palette.setColor(QPalette::Shadow, c.shadow);
    palette.setColor(QPalette::ToolTipBase, c.toolTipBase);
    palette.setColor(QPalette::ToolTipText, c.text);
    // Placeholder text is the text colour at 35% alpha.
    palette.setColor(QPalette::PlaceholderText, withAlpha(c.text, 0.35));
    // Set after the group-less text roles so that disabled widgets use the 30% text rather than
    // the full colour.
    const QColor disabledText = withAlpha(c.text, 0.3);
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText }) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    // Applied last, so the Highlight and link roles always come from the accent.
    setAccent(palette, c.scheme);
    return palette;
}

} // namespace

ThemeProvider::ThemeProvider(QObject *parent)
    : QObject(parent)
{
    QApplication::setStyle(new AppStyle); // the application takes ownership
    // Taken before apply() ever calls setPalette, so it holds the platform's own palette for the
    // System case. It is captured only here.
    m_platformPalette = QApplication::palette();
    // Filtering the application object lets eventFilter() see its palette-change event.
    qApp->installEventFilter(this);
}

QPalette ThemeProvider::lightPalette()
{
    return makePalette({
        .window = QColor(0xEDEDEF),
        .inactiveWindow = QColor(0xF3F3F4),
        .text = QColor(0x1D1D1F),
        .base = QColor(Qt::white),
        .alternateBase = QColor(0xF5F5F7),
        .button = QColor(Qt::white),
        .light = QColor(Qt::white),
        .mid = QColor(0xC7C7CC),
        .dark = QColor(0xA1A1A6),
        .shadow = QColor(0x8E8E93),
        .toolTipBase = QColor(0xFFFFF0),
        .scheme = ColorScheme::Light,
    });
}

QPalette ThemeProvider::darkPalette()
{
    return makePalette({
        .window = QColor(0x2C2C2E),
        .inactiveWindow = QColor(0x28282A),
        .text = QColor(0xF2F2F7),
        .base = QColor(0x1E1E1E),
        .alternateBase = QColor(0x262628),
        .button = QColor(0x3A3A3C),
        .light = QColor(0x4A4A4C),
        .mid = QColor(0x2C2C2E),
        .dark = QColor(0x18181A),
        .shadow = QColor(Qt::black),
        .toolTipBase = QColor(0x3A3A3C),
        .scheme = ColorScheme::Dark,
    });
}

ColorScheme ThemeProvider::colorScheme() const
{
    return ThemeColors::schemeOf(QApplication::palette());
}

void ThemeProvider::setAppearance(AppTheme appearance)
{
    m_appearance = appearance;
    apply();
}

void ThemeProvider::setSystemPreference(std::optional<ColorScheme> preference)
{
    m_systemPreference = preference;
    // The system preference only matters while the appearance is System; otherwise it is stored
    // and used at the next apply().
    if (m_appearance == AppTheme::System) {
        apply();
    }
}

void ThemeProvider::followDefaults(UserDefaults &defaults)
{
    const auto read = [this, &defaults] {
        const QString stored = defaults.stringValue(kAppThemeKey, QStringLiteral("system"));
        // A text that names no case shows the system appearance, as "system" does.
        setAppearance(AppTheme::fromRawValue(stored).value_or(AppTheme::System));
    };
    // Only the "appTheme" key triggers a read; the read below applies the stored value at once.
    connect(&defaults, &UserDefaults::valueChanged, this, [read](const QString &key) {
        if (key == kAppThemeKey) {
            read();
        }
    });
    read();
}

bool ThemeProvider::eventFilter(QObject *watched, QEvent *event)
{
    // An application event filter sees this event once for the application and once per
    // widget; the application's copy is the one that says the palette itself changed.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        Q_EMIT changed();
    }
    // Returns the base result, so the filter never stops an event.
    return QObject::eventFilter(watched, event);
}

void ThemeProvider::apply()
{
    QPalette palette;
    switch (m_appearance.value()) {
    case AppTheme::Light:
        palette = lightPalette();
        break;
    case AppTheme::Dark:
        palette = darkPalette();
        break;
    case AppTheme::System: {
        const ColorScheme platformScheme = ThemeColors::schemeOf(m_platformPalette);
        const ColorScheme wanted = m_systemPreference.value_or(platformScheme);
        // When there is no preference, or the preference matches the platform palette, that
        // palette is kept with only the accent roles replaced.
        if (wanted == platformScheme) {
            palette = m_platformPalette;
            setAccent(palette, wanted);
        } else {
            // The desktop asks for the other look than its own palette has (Qt 6.4 does not read
            // the portal): our palette for that look stands in.
            palette = wanted == ColorScheme::Dark ? darkPalette() : lightPalette();
        }
        break;
    }
    }
    // Setting the application palette sends ApplicationPaletteChange to the application, which
    // eventFilter() turns into changed().
    QApplication::setPalette(palette);
}
