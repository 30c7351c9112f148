#pragma once

#include "colorscheme.h"

#include <QList>
#include <QString>

#include <optional>

// The appearance the user chose, stored under the user default "appTheme" as its raw value.
class AppTheme
{
public:
    enum Value {
        System,
        Light,
        Dark,
    };

    constexpr AppTheme(Value value)
        : m_value(value)
    {
    }

    // Every case, in the order the picker lists them.
    [[nodiscard]] static QList<AppTheme> allCases();
    // The case whose raw value equals the text exactly (case matters); none for any other text.
    [[nodiscard]] static std::optional<AppTheme> fromRawValue(const QString &rawValue);
    // What a stored text asks for: none for "system" and for any text that names no case.
    [[nodiscard]] static std::optional<ColorScheme> colorSchemeFor(const QString &rawValue);
    // The label shown for a stored text: "跟随系统" when it names no case.
    [[nodiscard]] static QString labelFor(const QString &rawValue);

    [[nodiscard]] Value value() const { return m_value; }
    [[nodiscard]] QString rawValue() const;
    [[nodiscard]] QString label() const;
    [[nodiscard]] std::optional<ColorScheme> colorScheme() const;

    friend constexpr bool operator==(AppTheme a, AppTheme b) { return a.m_value == b.m_value; }

private:
    Value m_value;
};
