#include "data/store/datadirectory.h"

#include <QStandardPaths>
#include <QtGlobal>

namespace DataDirectory {

QString path()
{
    const QString overridden = qEnvironmentVariable("VELMO_DATA_DIR");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velmo");
}

bool isOverridden()
{
    return qEnvironmentVariableIsSet("VELMO_DATA_DIR");
}

} // namespace DataDirectory
