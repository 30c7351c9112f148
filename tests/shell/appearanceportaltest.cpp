/*
 * Tests AppearancePortal, which turns the desktop portal's colour-scheme and animation settings
 * into an optional ColorScheme and a reduced-motion flag. Mapping and change announcement are
 * checked by invoking its onSettingChanged slot directly, with no bus involved. The reduced-motion
 * cases start a private dbus-daemon, export FakeSettingsPortal on it under the portal's service
 * name and path, start the portal on a second connection, and then emit SettingChanged signals
 * from the fake's side. PrivateBus closes both named connections before it stops the daemon. With
 * no session bus at all, start only warns and leaves both values at their defaults.
 */
#include "shell/appearanceportal.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The well-known name and object path that the fake claims on the private bus, so AppearancePortal
// finds it where it would find a desktop's portal.
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
// Settings groups that hold the animation preference: GNOME stores a boolean, and KDE stores a
// duration factor, either as text or as a number.
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");
const QString kKde = QStringLiteral("org.kde.kdeglobals.KDE");

} // namespace

// The desktop portal's settings, as GNOME's or KDE's portal answers them: a missing key is
// the portal's NotFound error, a value comes wrapped in one more variant.
class FakeSettingsPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Keys are the group and the key joined by one space, which is the same form Read builds, so
    // an entry must be inserted in exactly that form to be found.
    QHash<QString, QVariant> values; // "group key" → value
    // Counts every Read call, including calls answered with NotFound, so the test can wait until
    // all of the portal's initial queries have arrived.
    int reads = 0;

public Q_SLOTS:
    // Once sendErrorReply has been called inside a D-Bus call, Qt sends the error instead of a
    // reply, so the empty value returned after it never reaches the caller.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        ++reads;
        const auto found = values.constFind(group + QLatin1Char(' ') + key);
        if (found == values.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return {};
        }
        // Wraps the stored value in one more variant, as a desktop portal does, so the portal
        // under test has to unwrap two levels.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }
};

// A session bus of the test's own (dbus-daemon), so no desktop's portal answers.
class PrivateBus
{
public:
    // With --print-address the daemon writes its address as the first line on stdout. If the
    // process fails to start or prints nothing, m_address stays empty and isRunning reports false.
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"), { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead()) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }
    // The named connections are closed before the daemon is stopped, so no connection is left
    // pointing at a dead bus for the next data row.
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    [[nodiscard]] bool isRunning() const { return !m_address.isEmpty(); }
    // Connections are identified by name, so asking again for "portal" or "app" while they are
    // open returns the same connection.
    [[nodiscard]] QDBusConnection connection(const QString &name) const { return QDBusConnection::connectToBus(m_address, name); }

private:
    QProcess m_daemon;
    QString m_address;
};

class AppearancePortalTest : public QObject
{
    Q_OBJECT

private:
    // Calls the slot by name, bypassing the bus, so the mapping tests need no daemon. QVERIFY
    // fails if no slot with these argument types exists.
    static void sendSetting(AppearancePortal &portal, const QString &group, const QString &key, const QVariant &value)
    {
        // The bus delivers SettingChanged to this slot by name.
        QVERIFY(QMetaObject::invokeMethod(&portal, "onSettingChanged", Q_ARG(QString, group), Q_ARG(QString, key), Q_ARG(QDBusVariant, QDBusVariant(value))));
    }

private Q_SLOTS:
    // The raw values are unsigned, matching the portal's uint32 colour-scheme setting. Zero and
    // any value the mapping does not know give no scheme.
    void portalValuesMapToAColourSchemeOrNone_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected"); // -1 none

        QTest::newRow("no preference") << QVariant(0u) << -1;
        QTest::newRow("prefer dark") << QVariant(1u) << int(ColorScheme::Dark);
        QTest::newRow("prefer light") << QVariant(2u) << int(ColorScheme::Light);
        QTest::newRow("unknown value") << QVariant(7u) << -1;
        // The value Read returns is still wrapped once more, and it must map the same way as a
        // plain 1.
        QTest::newRow("wrapped twice, as Read answers") << QVariant::fromValue(QDBusVariant(QVariant(1u))) << int(ColorScheme::Dark);
        QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << -1;
    }

    // Each row starts a fresh portal, so the expected scheme comes from this one setting alone.
    void portalValuesMapToAColourSchemeOrNone()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        AppearancePortal portal;

        sendSetting(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), value);

        const std::optional<ColorScheme> scheme = portal.colorScheme();
        QCOMPARE(scheme ? int(*scheme) : -1, expected);
    }

    // Only the first of the four calls changes the scheme. The second repeats the same value, the
    // third uses a different key, and the fourth uses a different group, so the signal fires
    // exactly once and the scheme stays Dark.
    void announcesRealChangesOnly()
    {
        AppearancePortal portal;
        QSignalSpy spy(&portal, &AppearancePortal::colorSchemeChanged);

        sendSetting(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant(1u));
        sendSetting(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant(1u));
        sendSetting(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), QVariant(2u));
        sendSetting(portal, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), QVariant(2u));

        QCOMPARE(spy.count(), 1);
        QCOMPARE(portal.colorScheme(), std::optional(ColorScheme::Dark));
    }

    // The duration factor reduces motion only when it is exactly 0, whether it arrives as text or
    // as a number. Text that is not a number, and a GNOME value that is not a boolean, leave
    // motion unreduced.
    void reducedMotionFollowsTheDesktopsPortal_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("reduced");

        const QString animations = QStringLiteral("enable-animations");
        const QString factor = QStringLiteral("AnimationDurationFactor");
        QTest::newRow("GNOME, animations off") << kGnome << animations << QVariant(false) << true;
        QTest::newRow("GNOME, animations on") << kGnome << animations << QVariant(true) << false;
        QTest::newRow("KDE, factor 0 as text") << kKde << factor << QVariant(QStringLiteral("0")) << true;
        QTest::newRow("KDE, factor 0 as number") << kKde << factor << QVariant(0.0) << true;
        QTest::newRow("KDE, slower animations") << kKde << factor << QVariant(QStringLiteral("0.5")) << false;
        QTest::newRow("KDE, factor not a number") << kKde << factor << QVariant(QStringLiteral("none")) << false;
        QTest::newRow("GNOME, not a boolean") << kGnome << animations << QVariant(0u) << false;
        // Nothing is inserted for this row, so every animation Read gets NotFound.
        QTest::newRow("neither desktop's setting") << QString() << QString() << QVariant() << false;
    }

    void reducedMotionFollowsTheDesktopsPortal()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, reduced);
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        QDBusConnection portalSide = bus.connection(QStringLiteral("portal"));
        FakeSettingsPortal fake;
        if (!group.isEmpty()) {
            fake.values.insert(group + QLatin1Char(' ') + key, value);
        }
        // The colour scheme starts as "no preference", so the later change to 1 is sure to emit
        // colorSchemeChanged. That signal serves as the marker that the initial answers have been
        // handled.
        fake.values.insert(QStringLiteral("org.freedesktop.appearance color-scheme"), QVariant(0u));
        QVERIFY(portalSide.registerObject(kPortalPath, &fake, QDBusConnection::ExportAllSlots));
        QVERIFY(portalSide.registerService(kPortalService));
        AppearancePortal portal;
        QSignalSpy changed(&portal, &AppearancePortal::reducesMotionChanged);
        QSignalSpy schemeChanged(&portal, &AppearancePortal::colorSchemeChanged);
        const auto send = [&portalSide](const QString &group, const QString &key, const QVariant &value) {
            QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, kSettings, QStringLiteral("SettingChanged"));
            signal << group << key << QVariant::fromValue(QDBusVariant(value));
            QVERIFY(portalSide.send(signal));
        };

        // Start passes the private bus's "app" connection. The portal then makes three Read calls
        // on the fake, and QTRY waits until all of them have arrived.
        portal.start(bus.connection(QStringLiteral("app")));

        // The bus keeps the portal's order: once a change sent after its three answers has
        // arrived, the answers have too.
        QTRY_COMPARE(fake.reads, 3);
        send(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant(1u));
        QVERIFY(schemeChanged.wait());
        QCOMPARE(portal.reducesMotion(), reduced);
        // reducesMotion starts false, so the initial answer announces a change only in the rows
        // where it becomes true.
        QCOMPARE(changed.count(), reduced ? 1 : 0);

        // WHEN the desktop's setting changes while the app runs
        if (group == kKde) {
            // Factor "1" (normal speed) lifts a reduction, and "0" creates one. Either way, the
            // flag flips from its current value.
            send(kKde, key, QVariant(reduced ? QStringLiteral("1") : QStringLiteral("0")));
        } else {
            // In a GNOME row or the "neither" row, sending enable-animations equal to the current
            // reduced flag flips it. For example, a reduced row gets true, meaning animations are
            // on, so the flag becomes false.
            send(kGnome, QStringLiteral("enable-animations"), QVariant(reduced));
        }

        QVERIFY(changed.wait());
        QCOMPARE(portal.reducesMotion(), !reduced);
        // Counts the optional initial announcement plus this flip.
        QCOMPARE(changed.count(), reduced ? 2 : 1);
    }

    void startWithoutAPortalKeepsNoPreference()
    {
        // No session bus at all: the test's runtime directory holds none either.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Only a warning that starts with this text is expected. Any other warning, or none at
        // all, fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no session bus, the desktop's colour scheme is not followed:")));
        AppearancePortal portal;
        portal.start();
        // Lets any work the portal queued during start run before its state is read.
        QCoreApplication::processEvents();

        QVERIFY(!portal.colorScheme());
        QVERIFY(!portal.reducesMotion());
    }
};

QTEST_GUILESS_MAIN(AppearancePortalTest)
#include "appearanceportaltest.moc"
