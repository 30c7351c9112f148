#include "stringdrop.h"

#include "data/store/datadirectory.h"

#include <QMetaObject>
#include <QMimeData>
#include <QtGlobal>

#include <utility>

bool loadFirstStringItem(const QMimeData *mimeData, QObject *context, std::function<void(const QString &)> handler)
{
    if (mimeData == nullptr || context == nullptr || !handler || !mimeData->hasText()) {
        return false;
    }
    const QString text = mimeData->text();
    if (DataDirectory::isOverridden()) {
        qInfo("[QA] drop %s", qUtf8Printable(text));
    }
    QMetaObject::invokeMethod(
        context, [handler = std::move(handler), text] { handler(text); }, Qt::QueuedConnection);
    return true;
}
