/*
 * Maps each preference pane to its stored raw name, sidebar title, symbol name and row object
 * name. fromRawValue inverts rawValue by scanning all() in order.
 */
#include "preferencepane.h"

#include "privacytexts.h"

namespace PreferencePanes {

QList<PreferencePane> all()
{
    return { PreferencePane::General, PreferencePane::Voice, PreferencePane::Sync, PreferencePane::Data, PreferencePane::About };
}

QString rawValue(PreferencePane pane)
{
    switch (pane) {
    case PreferencePane::General:
        return QStringLiteral("general");
    case PreferencePane::Voice:
        return QStringLiteral("voice");
    case PreferencePane::Sync:
        return QStringLiteral("sync");
    case PreferencePane::Data:
        return QStringLiteral("data");
    case PreferencePane::About:
        return QStringLiteral("about");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer, and
    // yields an empty string.
    return {};
}

std::optional<PreferencePane> fromRawValue(const QString &raw)
{
    // A linear scan over the five panes. The match is exact and case-sensitive, so "General" gives
    // nullopt.
    for (PreferencePane pane : all()) {
        if (rawValue(pane) == raw) {
            return pane;
        }
    }
    return std::nullopt;
}

QString title(PreferencePane pane)
{
    switch (pane) {
    case PreferencePane::General:
        return QStringLiteral("通用");
    case PreferencePane::Voice:
        return QStringLiteral("AI语音输入");
    case PreferencePane::Sync:
        // The one title not written here: it comes from PrivacyTexts.
        return PrivacyTexts::syncPaneTitle();
    case PreferencePane::Data:
        return QStringLiteral("数据与备份");
    case PreferencePane::About:
        return QStringLiteral("关于");
    }
    return {};
}

QString symbol(PreferencePane pane)
{
    switch (pane) {
    case PreferencePane::General:
        return QStringLiteral("gearshape");
    case PreferencePane::Voice:
        return QStringLiteral("waveform");
    case PreferencePane::Sync:
        return QStringLiteral("icloud");
    case PreferencePane::Data:
        return QStringLiteral("externaldrive");
    case PreferencePane::About:
        return QStringLiteral("info.circle");
    }
    return {};
}

QString identifier(PreferencePane pane)
{
    // For example, Sync gives "settingsPane-sync"; PreferencePaneRow's constructor uses this as
    // the row's object name.
    return QStringLiteral("settingsPane-") + rawValue(pane);
}

} // namespace PreferencePanes
