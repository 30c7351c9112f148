/*
 * Builds the user-facing message naming the key whose number cannot be saved.
 */
#include "data/core/encodingerror.h"

EncodingError::EncodingError(const QString &key)
    : Error(QStringLiteral("数据包含无法保存的数值（“%1”）。").arg(key))
{
}
