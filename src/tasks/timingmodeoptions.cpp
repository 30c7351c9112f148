/*
 * Keeps the three timing-mode rows in one function-local static, built on the first call and
 * shared by every picker.
 */
#include "timingmodeoptions.h"

const QList<TimingModeOption> &timingModeOptions()
{
    static const QList<TimingModeOption> s_options = {
        { QStringLiteral("完成时间"), QStringLiteral("deadline") },
        { QStringLiteral("起止时间"), QStringLiteral("range") },
        { QStringLiteral("不设时间"), QStringLiteral("none") },
    };
    return s_options;
}
