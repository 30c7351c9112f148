/*
 * Stores an updater error code together with a description that what() returns.
 */
#include "updatefailure.h"

UpdateFailure::UpdateFailure(qint64 code, const QString &description)
    : std::runtime_error(description.toStdString())
    , m_code(code)
{
}
