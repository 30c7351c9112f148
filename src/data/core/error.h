#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of the errors the data layer throws. The message is the user-facing text, verbatim.
class Error : public std::exception
{
public:
    explicit Error(QString message);

    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] const char *what() const noexcept override;

private:
    QString m_message;
    QByteArray m_utf8;
};
