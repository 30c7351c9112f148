#include "shell/stringdrop.h"

#include <QImage>
#include <QMimeData>
#include <QTest>

#include <memory>

namespace {

QStringList s_infoLines;

void captureInfo(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtInfoMsg) {
        s_infoLines << message;
    }
}

} // namespace

class StringDropTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        s_infoLines.clear();
        m_previousHandler = qInstallMessageHandler(captureInfo);
    }

    void cleanup()
    {
        qInstallMessageHandler(m_previousHandler);
        qunsetenv("VELMO_DATA_DIR");
    }

    void takesTextAndHandsItOnLater()
    {
        QMimeData mime;
        mime.setText(QStringLiteral("A1B2C3D4-0000-0000-0000-000000000001"));
        QObject context;
        QStringList received;

        const bool taken = loadFirstStringItem(&mime, &context, [&received](const QString &text) { received << text; });

        QVERIFY(taken);
        // Queued: the drop target's handler may rebuild the target, so never from inside the drop.
        QVERIFY(received.isEmpty());
        QTRY_COMPARE(received, QStringList { QStringLiteral("A1B2C3D4-0000-0000-0000-000000000001") });
    }

    void refusesDropsWithoutText_data()
    {
        QTest::addColumn<bool>("withData");
        QTest::addColumn<bool>("withImage");

        QTest::newRow("no data") << false << false;
        QTest::newRow("empty data") << true << false;
        QTest::newRow("image only") << true << true;
    }

    void refusesDropsWithoutText()
    {
        QFETCH(bool, withData);
        QFETCH(bool, withImage);
        qputenv("VELMO_DATA_DIR", QByteArray());
        auto mime = std::make_unique<QMimeData>();
        if (withImage) {
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::red);
            mime->setImageData(image);
        }
        QObject context;
        bool called = false;

        const bool taken = loadFirstStringItem(withData ? mime.get() : nullptr, &context, [&called](const QString &) { called = true; });
        QCoreApplication::processEvents();

        QVERIFY(!taken);
        QVERIFY(!called);
        QVERIFY(s_infoLines.isEmpty());
    }

    void logLineWhileDataDirectoryVariableIsPresent_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("expected");

        const QStringList line { QStringLiteral("[QA] drop TASK-1") };
        QTest::newRow("absent") << false << QByteArray() << QStringList();
        QTest::newRow("empty value") << true << QByteArray() << line;
        QTest::newRow("a directory") << true << QByteArrayLiteral("/tmp/velmo") << line;
    }

    void logLineWhileDataDirectoryVariableIsPresent()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, value);
        QFETCH(QStringList, expected);
        if (present) {
            qputenv("VELMO_DATA_DIR", value);
            QVERIFY(qEnvironmentVariableIsSet("VELMO_DATA_DIR"));
        }
        QMimeData mime;
        mime.setText(QStringLiteral("TASK-1"));
        QObject context;

        QVERIFY(loadFirstStringItem(&mime, &context, [](const QString &) {}));

        QCOMPARE(s_infoLines, expected);
    }

    void handlerDroppedWhenContextDiesFirst()
    {
        QMimeData mime;
        mime.setText(QStringLiteral("TASK-1"));
        auto context = std::make_unique<QObject>();
        bool called = false;

        QVERIFY(loadFirstStringItem(&mime, context.get(), [&called](const QString &) { called = true; }));
        context.reset();
        QCoreApplication::processEvents();

        QVERIFY(!called);
    }

private:
    QtMessageHandler m_previousHandler = nullptr;
};

QTEST_MAIN(StringDropTest)
#include "stringdroptest.moc"
