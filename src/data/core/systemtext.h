#pragma once

#include <QJsonParseError>
#include <QString>

// Chinese descriptions of the failures that Qt and the C library describe in English. Qt's
// own catalogue covers only some of them, and only once a translator is installed; strerror()
// follows the process locale. What the user reads must be Chinese either way.
namespace SystemText {

// The reason a JSON document could not be parsed.
[[nodiscard]] QString parseError(QJsonParseError::ParseError error);
// The reason a file operation failed, from an errno value.
[[nodiscard]] QString fromErrno(int error);
// QFileDevice::errorString() in Chinese. A text none of the table knows becomes a general
// "cannot read or write" (already Chinese texts are kept).
[[nodiscard]] QString fileError(const QString &qtText);

} // namespace SystemText
