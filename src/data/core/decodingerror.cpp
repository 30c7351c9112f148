/*
 * Turns a decoding failure's reason and key into the user-facing message that Error carries.
 */
#include "data/core/decodingerror.h"

namespace {
QString describe(DecodingError::Reason reason, const QString &key)
{
    switch (reason) {
    case DecodingError::Reason::Missing:
        return QStringLiteral("数据格式错误：缺少“%1”。").arg(key);
    case DecodingError::Reason::WrongType:
        return QStringLiteral("数据格式错误：“%1”的类型不正确。").arg(key);
    case DecodingError::Reason::Malformed:
        // For Malformed the key holds a parse description, so it is shown bare.
        break;
    }
    return QStringLiteral("数据格式错误：%1").arg(key);
}
} // namespace

DecodingError::DecodingError(Reason reason, const QString &key)
    : Error(describe(reason, key))
    , m_reason(reason)
    , m_key(key)
{
}
