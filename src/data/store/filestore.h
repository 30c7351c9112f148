#pragma once

#include "data/core/error.h"

#include <QByteArray>
#include <QString>

// A file that could not be read or written; the message is the system's description.
class FileError : public Error
{
public:
    using Error::Error;
};

// Whole-file reads and atomic writes: a write replaces the old file completely or not at all.
namespace FileStore {

// Throws FileError.
void writeAtomically(const QString &path, const QByteArray &bytes);
// Throws FileError.
[[nodiscard]] QByteArray read(const QString &path);

} // namespace FileStore
