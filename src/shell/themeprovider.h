#pragma once

#include "apptheme.h"
#include "colorscheme.h"

#include <QObject>
#include <QPalette>

#include <optional>

class UserDefaults;

// Owns the application's look: the Fusion style, our light and dark palettes (Qt 6.4 has no
// colour-scheme API), the appearance the user chose and what "system" currently means.
// One per application; build it after QApplication and before any window.
class ThemeProvider : public QObject
{
    Q_OBJECT
public:
    // Switches to Fusion and captures the platform palette, which "system" restores later:
    // once we set our own palette the platform's can no longer be asked for.
    explicit ThemeProvider(QObject *parent = nullptr);

    [[nodiscard]] static QPalette lightPalette();
    [[nodiscard]] static QPalette darkPalette();

    [[nodiscard]] const QPalette &platformPalette() const { return m_platformPalette; }
    [[nodiscard]] AppTheme appearance() const { return m_appearance; }
    [[nodiscard]] std::optional<ColorScheme> systemPreference() const { return m_systemPreference; }
    // The scheme in effect now.
    [[nodiscard]] ColorScheme colorScheme() const;

    void setAppearance(AppTheme appearance);
    // The desktop's wish (the appearance portal); none when it has none or there is no portal,
    // and then the platform palette's own lightness decides.
    void setSystemPreference(std::optional<ColorScheme> preference);
    // Applies "appTheme" now and on every later change of it.
    void followDefaults(UserDefaults &defaults);

Q_SIGNALS:
    // The application palette changed, by us or by anyone else.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QPalette m_platformPalette;
    AppTheme m_appearance = AppTheme::System;
    std::optional<ColorScheme> m_systemPreference;
};
