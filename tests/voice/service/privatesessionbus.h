#pragma once

// A D-Bus session bus of the test's own, in a temporary directory, so keyring tests never
// touch the user's session. Header-only so every voice test can use it.
//
// The bus outlives the test process on purpose: the Secret Service client holds the session
// bus with exit-on-close, so stopping the bus under it would end the test with SIGTERM. A
// small watchdog stops the bus once the test process is gone, and after five minutes at most.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

namespace PrivateSessionBus {

// Starts the bus with its socket at `socketPath`; gives its address, or the empty text with
// the reason in `why`.
inline QString start(const QString &socketPath, QString &why)
{
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (dbus.isEmpty()) {
        why = QStringLiteral("dbus-daemon is not installed");
        return QString();
    }
    const QString address = QStringLiteral("unix:path=") + socketPath;
    const QString watchdog = QStringLiteral("\"$2\" --session --nofork --nopidfile --address=\"$3\" >/dev/null 2>&1 & bus=$!; "
                                            "i=0; while kill -0 \"$1\" 2>/dev/null && [ $i -lt 1500 ]; do sleep 0.2; i=$((i+1)); done; kill $bus");
    if (!QProcess::startDetached(
            QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), watchdog, QStringLiteral("sh"), QString::number(QCoreApplication::applicationPid()), dbus, address })) {
        why = QStringLiteral("the private D-Bus session did not start");
        return QString();
    }
    for (int i = 0; i < 100 && !QFileInfo::exists(socketPath); ++i) {
        QTest::qWait(50);
    }
    if (!QFileInfo::exists(socketPath)) {
        why = QStringLiteral("the private D-Bus session did not start");
        return QString();
    }
    return address;
}

} // namespace PrivateSessionBus
