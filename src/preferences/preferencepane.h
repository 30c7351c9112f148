#pragma once

#include <QList>
#include <QString>

#include <optional>

// The panes of the preferences sheet, in sidebar order.
enum class PreferencePane {
    General,
    Voice,
    Sync,
    Data,
    About,
};

namespace PreferencePanes {

[[nodiscard]] QList<PreferencePane> all();
// "general", "voice", "sync", "data", "about".
[[nodiscard]] QString rawValue(PreferencePane pane);
// None for any other text.
[[nodiscard]] std::optional<PreferencePane> fromRawValue(const QString &raw);
[[nodiscard]] QString title(PreferencePane pane);
[[nodiscard]] QString symbol(PreferencePane pane);
// The sidebar row's object name: "settingsPane-" and the raw value.
[[nodiscard]] QString identifier(PreferencePane pane);

} // namespace PreferencePanes
