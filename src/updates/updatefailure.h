#pragma once

#include <QString>

#include <stdexcept>

// A failed step of the updater: one of the updater's error codes and a description for the
// log (the person sees the controller's own status texts, never this one).
class UpdateFailure : public std::runtime_error
{
public:
    UpdateFailure(qint64 code, const QString &description);

    [[nodiscard]] qint64 code() const noexcept { return m_code; }
    [[nodiscard]] QString description() const { return QString::fromUtf8(what()); }

private:
    qint64 m_code;
};
