#pragma once

#include <QString>

#include <optional>

// Text rules shared by every comparison of identifiers, names and keys.
namespace Text {

// Unicode canonical equivalence ("é" equals "e" + U+0301).
[[nodiscard]] bool equivalent(const QString &a, const QString &b);
// Both absent, or both present and equivalent.
[[nodiscard]] bool equivalent(const std::optional<QString> &a, const std::optional<QString> &b);
// Whether the text can differ from its NFC form (has a code unit at or above U+0300).
[[nodiscard]] bool needsNormalization(QStringView text);
// The form to use as a set or map key so equivalent texts collide: NFC when needed.
[[nodiscard]] QString key(const QString &text);
// "Smaller as text": by Unicode scalar value, not by UTF-16 code unit.
[[nodiscard]] int compareScalar(const QString &a, const QString &b);
[[nodiscard]] inline bool lessScalar(const QString &a, const QString &b)
{
    return compareScalar(a, b) < 0;
}
// Empty once white space and line breaks are trimmed from both ends.
[[nodiscard]] bool isBlank(const QString &text);
// User-perceived characters (grapheme clusters).
[[nodiscard]] qsizetype graphemeCount(const QString &text);
[[nodiscard]] QString firstGraphemes(const QString &text, qsizetype count);

} // namespace Text
