#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// UUIDs as the files write them: 36 characters, upper case, no braces.
namespace UuidText {

[[nodiscard]] QString generate();
[[nodiscard]] QString format(const QUuid &uuid);
// Strict: exactly 8-4-4-4-12 hexadecimal digits of either case, nothing around them.
[[nodiscard]] std::optional<QUuid> parse(QStringView text);

} // namespace UuidText
