/*
 * Tests where the backup dialogs' file panels start: the Documents folder under HOME when it
 * exists, otherwise HOME itself. Each row points HOME at a fresh temporary folder and restores it
 * right after the call. The result is checked both by its cleaned path and by being an existing
 * directory.
 */
#include "shell/widgetbackupdialogs.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class WidgetBackupDialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void panelsOpenInTheUsersFolders_data()
    {
        QTest::addColumn<bool>("hasDocuments");
        QTest::addColumn<QString>("expected"); // below the home folder

        QTest::newRow("documents folder") << true << QStringLiteral("/Documents");
        // A folder that does not exist would send the panel to the working directory.
        QTest::newRow("no documents folder") << false << QString();
    }

    void panelsOpenInTheUsersFolders()
    {
        QFETCH(bool, hasDocuments);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        if (hasDocuments) {
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        }

        const QString start = WidgetBackupDialogs::startDirectory();

        // HOME is restored before the comparisons, because a failing QCOMPARE returns early and
        // would otherwise leave it changed.
        qputenv("HOME", savedHome);
        QCOMPARE(QDir::cleanPath(start), QDir::cleanPath(home.path() + expected));
        QVERIFY(QFileInfo(start).isDir());
    }
};

QTEST_MAIN(WidgetBackupDialogsTest)
#include "widgetbackupdialogstest.moc"
