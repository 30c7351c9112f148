#include "shell/appearanceportal.h"

#include <QDBusVariant>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class AppearancePortalTest : public QObject
{
    Q_OBJECT

private:
    static void sendSetting(AppearancePortal &portal, const QString &group, const QString &key, const QVariant &value)
    {
        // The bus delivers SettingChanged to this slot by name.
        QVERIFY(QMetaObject::invokeMethod(&portal, "onSettingChanged", Q_ARG(QString, group), Q_ARG(QString, key), Q_ARG(QDBusVariant, QDBusVariant(value))));
    }

private Q_SLOTS:
    void portalValuesMapToAColourSchemeOrNone_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected"); // -1 none

        QTest::newRow("no preference") << QVariant(0u) << -1;
        QTest::newRow("prefer dark") << QVariant(1u) << int(ColorScheme::Dark);
        QTest::newRow("prefer light") << QVariant(2u) << int(ColorScheme::Light);
        QTest::newRow("unknown value") << QVariant(7u) << -1;
        QTest::newRow("wrapped twice, as Read answers") << QVariant::fromValue(QDBusVariant(QVariant(1u))) << int(ColorScheme::Dark);
        QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << -1;
    }

    void portalValuesMapToAColourSchemeOrNone()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        AppearancePortal portal;

        sendSetting(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), value);

        const std::optional<ColorScheme> scheme = portal.colorScheme();
        QCOMPARE(scheme ? int(*scheme) : -1, expected);
    }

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

    void startWithoutAPortalKeepsNoPreference()
    {
        // No session bus at all: the test's runtime directory holds none either.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no session bus, the desktop's colour scheme is not followed:")));
        AppearancePortal portal;
        portal.start();
        QCoreApplication::processEvents();

        QVERIFY(!portal.colorScheme());
    }
};

QTEST_GUILESS_MAIN(AppearancePortalTest)
#include "appearanceportaltest.moc"
