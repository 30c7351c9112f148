/*
 * Collects info-level messages into one file-wide list through a Qt message handler, clearing the
 * list on construction and restoring the earlier handler on destruction.
 */
#include "infolines.h"

#include <QtGlobal>

namespace {
QStringList s_lines;
QtMessageHandler s_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtInfoMsg) {
        s_lines << message;
    }
}
} // namespace

InfoLines::InfoLines()
{
    s_lines.clear();
    s_previous = qInstallMessageHandler(collect);
}

InfoLines::~InfoLines()
{
    qInstallMessageHandler(s_previous);
}

const QStringList &InfoLines::lines() const
{
    return s_lines;
}
