/*
 * Maps each theme case to its stored text, its label and the scheme it forces. Lookups from stored
 * text go through fromRawValue, which scans allCases in turn.
 */
#include "apptheme.h"

QList<AppTheme> AppTheme::allCases()
{
    return { System, Light, Dark };
}

std::optional<AppTheme> AppTheme::fromRawValue(const QString &rawValue)
{
    // The comparison is exact, so "Dark" or " dark" matches no case.
    for (const AppTheme theme : allCases()) {
        if (theme.rawValue() == rawValue) {
            return theme;
        }
    }
    return std::nullopt;
}

std::optional<ColorScheme> AppTheme::colorSchemeFor(const QString &rawValue)
{
    const std::optional<AppTheme> theme = fromRawValue(rawValue);
    return theme ? theme->colorScheme() : std::nullopt;
}

QString AppTheme::labelFor(const QString &rawValue)
{
    return fromRawValue(rawValue).value_or(System).label();
}

QString AppTheme::rawValue() const
{
    switch (m_value) {
    case System:
        return QStringLiteral("system");
    case Light:
        return QStringLiteral("light");
    case Dark:
        return QStringLiteral("dark");
    }
    // Reached only for a value outside the three cases, which then answers as System, like the
    // fallbacks in label and colorScheme.
    return QStringLiteral("system");
}

QString AppTheme::label() const
{
    switch (m_value) {
    case System:
        return QStringLiteral("跟随系统");
    case Light:
        return QStringLiteral("浅色");
    case Dark:
        return QStringLiteral("深色");
    }
    return QStringLiteral("跟随系统");
}

std::optional<ColorScheme> AppTheme::colorScheme() const
{
    switch (m_value) {
    case System:
        return std::nullopt;
    case Light:
        return ColorScheme::Light;
    case Dark:
        return ColorScheme::Dark;
    }
    return std::nullopt;
}
