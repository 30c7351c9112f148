/*
 * Tests loadFirstStringItem, which takes the text from a drop's QMimeData, says at once whether it
 * took it, and hands the text to a handler later through the event loop, tied to a context object.
 * It also tests logText, which turns dropped text into one escaped, length-bounded log line.
 * m_info is a fresh InfoLines for each test, and its lines() show the "[QA] drop" line. That line
 * is written only while VELMO_DATA_DIR is set, even to an empty value, so cleanup unsets the
 * variable and no test's setting reaches the next.
 */
#include "shell/stringdrop.h"
#include "infolines.h"

#include <QImage>
#include <QMimeData>
#include <QTest>

#include <memory>
#include <optional>

class StringDropTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new InfoLines per test, so lines() never holds lines logged by an earlier test;
        // cleanup destroys it again.
        m_info.emplace();
    }

    void cleanup()
    {
        m_info.reset();
        qunsetenv("VELMO_DATA_DIR");
    }

    void takesTextAndHandsItOnLater()
    {
        QMimeData mime;
        mime.setText(QStringLiteral("A1B2C3D4-0000-0000-0000-000000000001"));
        QObject context;
        QStringList received;

        // The result is known at once, but the handler has not run yet; it runs only once the
        // event loop turns.
        const bool taken = loadFirstStringItem(&mime, &context, [&received](const QString &text) { received << text; });

        QVERIFY(taken);
        // Queued: the drop target's handler may rebuild the target, so never from inside the drop.
        QVERIFY(received.isEmpty());
        // QTRY spins the event loop until the queued call arrives.
        QTRY_COMPARE(received, QStringList { QStringLiteral("A1B2C3D4-0000-0000-0000-000000000001") });
    }

    void refusesDropsWithoutText_data()
    {
        QTest::addColumn<bool>("withData");
        QTest::addColumn<bool>("withImage");

        // Rows: a null QMimeData pointer, a QMimeData with no formats, and one holding only an
        // image.
        QTest::newRow("no data") << false << false;
        QTest::newRow("empty data") << true << false;
        QTest::newRow("image only") << true << true;
    }

    void refusesDropsWithoutText()
    {
        QFETCH(bool, withData);
        QFETCH(bool, withImage);
        // The variable is set, so a drop taken by mistake would leave a log line; empty lines()
        // then show nothing was logged.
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
        // Lets any queued handler run, so !called means nothing was queued, not merely that it was
        // not yet delivered.
        QCoreApplication::processEvents();

        QVERIFY(!taken);
        QVERIFY(!called);
        QVERIFY(m_info->lines().isEmpty());
    }

    void logLineWhileDataDirectoryVariableIsPresent_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("expected");

        const QStringList line { QStringLiteral("[QA] drop TASK-1") };
        // An unset variable gives no line; a set variable gives one, whatever its value, empty
        // included.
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
            // An empty value still counts as set.
            QVERIFY(qEnvironmentVariableIsSet("VELMO_DATA_DIR"));
        }
        QMimeData mime;
        mime.setText(QStringLiteral("TASK-1"));
        QObject context;

        QVERIFY(loadFirstStringItem(&mime, &context, [](const QString &) {}));

        // The line is already there without running the event loop, so it is written while the
        // drop is taken.
        QCOMPARE(m_info->lines(), expected);
    }

    // Dropped text comes from any application; its log line must stay one line of bounded length.
    void logTextEscapesAndCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        const QString emoji = QStringLiteral("\U0001F600");
        const QString flag = QStringLiteral("\U0001F1E8\U0001F1F3");
        QTest::newRow("plain id") << QStringLiteral("A1B2-C3") << QStringLiteral("A1B2-C3");
        QTest::newRow("Chinese stays") << QStringLiteral("整理笔记") << QStringLiteral("整理笔记");
        // The newline becomes a literal backslash and n, so the dropped text cannot start a second
        // "[QA]" line.
        QTest::newRow("a line break cannot forge a line") << QStringLiteral("T\n[QA] drop X") << QStringLiteral("T\\n[QA] drop X");
        QTest::newRow("carriage return and tab") << QStringLiteral("a\rb\tc") << QStringLiteral("a\\rb\\tc");
        QTest::newRow("terminal escape") << QStringLiteral("\x1b[2J") << QStringLiteral("\\u{1b}[2J");
        QTest::newRow("NUL, DEL and a C1 control") << (QString(QChar(0)) + QChar(0x7F) + QChar(0x85)) << QStringLiteral("\\u{0}\\u{7f}\\u{85}");
        QTest::newRow("line and paragraph separators") << (QString(QChar(0x2028)) + QChar(0x2029)) << QStringLiteral("\\u{2028}\\u{2029}");
        // Doubling the backslash keeps dropped text "\n" apart from an escaped newline.
        QTest::newRow("a backslash is doubled") << QStringLiteral("a\\nb") << QStringLiteral("a\\\\nb");
        QTest::newRow("200 characters stay whole") << QString(200, QLatin1Char('x')) << QString(200, QLatin1Char('x'));
        // The limit is 200 characters; beyond it the text is cut to 200 and an ellipsis is added.
        QTest::newRow("201 characters are cut at 200") << QString(201, QLatin1Char('x')) << QString(200, QLatin1Char('x')) + QStringLiteral("…");
        // Each emoji is two UTF-16 units, so 201 emoji are 402 units, yet the cut still falls
        // after 200 emoji; a flag is four units and also counts as one.
        QTest::newRow("emoji count as one character each") << emoji.repeated(201) << emoji.repeated(200) + QStringLiteral("…");
        QTest::newRow("a flag is one character") << flag.repeated(201) << flag.repeated(200) + QStringLiteral("…");
        // One base letter with 5000 combining marks is a single character, so a separate cap of
        // 1000 UTF-16 units applies: "e" plus 999 marks is 1000 units, then the ellipsis.
        QTest::newRow("endless combining marks are cut at 1000 units")
            << QStringLiteral("e") + QString(5000, QChar(0x301)) << QStringLiteral("e") + QString(999, QChar(0x301)) + QStringLiteral("…");
        QTest::newRow("the cut counts characters, not escapes")
            << QStringLiteral("\n").repeated(201) << QStringLiteral("\\n").repeated(200) + QStringLiteral("…");
    }

    void logTextEscapesAndCuts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(logText(text), expected);
    }

    void hostileDropWritesOneLine()
    {
        qputenv("VELMO_DATA_DIR", QByteArray());
        QMimeData mime;
        mime.setText(QStringLiteral("TASK-1\n[QA] drop TASK-2"));
        QObject context;
        QString received;

        QVERIFY(loadFirstStringItem(&mime, &context, [&received](const QString &text) { received = text; }));

        // One log line, with the newline escaped.
        QCOMPARE(m_info->lines(), QStringList { QStringLiteral("[QA] drop TASK-1\\n[QA] drop TASK-2") });
        // The handler still gets the text as it came.
        QTRY_COMPARE(received, QStringLiteral("TASK-1\n[QA] drop TASK-2"));
    }

    void handlerDroppedWhenContextDiesFirst()
    {
        QMimeData mime;
        mime.setText(QStringLiteral("TASK-1"));
        auto context = std::make_unique<QObject>();
        bool called = false;

        QVERIFY(loadFirstStringItem(&mime, context.get(), [&called](const QString &) { called = true; }));
        // The context is destroyed before the event loop runs, so the queued call is dropped and
        // the handler never runs.
        context.reset();
        QCoreApplication::processEvents();

        QVERIFY(!called);
    }

private:
    std::optional<InfoLines> m_info;
};

QTEST_MAIN(StringDropTest)
#include "stringdroptest.moc"
