#include "data/store/writerehearsal.h"

#include <QSignalSpy>
#include <QTest>

class WriteRehearsalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handsEverySliceOverThenLetsGoOfTheBuffer_data();
    void handsEverySliceOverThenLetsGoOfTheBuffer();
    void stopLetsGoOfTheBufferBeforeASaveWritesIntoIt();
    void startingAgainFinishesOnceWithTheNewBuffer();
};

void WriteRehearsalTest::handsEverySliceOverThenLetsGoOfTheBuffer_data()
{
    QTest::addColumn<qsizetype>("size");
    constexpr qsizetype kSlice = WriteRehearsal::kSliceBytes;
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("less than a slice") << qsizetype(100);
    QTest::newRow("one slice") << kSlice;
    QTest::newRow("three and a half slices") << 3 * kSlice + kSlice / 2;
}

void WriteRehearsalTest::handsEverySliceOverThenLetsGoOfTheBuffer()
{
    QFETCH(qsizetype, size);
    QByteArray buffer(size, 'x');
    WriteRehearsal rehearsal;
    QSignalSpy finished(&rehearsal, &WriteRehearsal::finished);
    rehearsal.start(buffer);
    QVERIFY(rehearsal.isRunning());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!rehearsal.isRunning());
    // Let go: the save that comes next writes into the buffer without copying it. (An empty
    // one has no storage of its own to let go of.)
    QVERIFY(size == 0 || buffer.isDetached());
}

void WriteRehearsalTest::stopLetsGoOfTheBufferBeforeASaveWritesIntoIt()
{
    QByteArray buffer(3 * WriteRehearsal::kSliceBytes, 'x');
    const char *storage = buffer.constData();
    WriteRehearsal rehearsal;
    QSignalSpy finished(&rehearsal, &WriteRehearsal::finished);
    rehearsal.start(buffer);
    QVERIFY(!buffer.isDetached());
    rehearsal.stop();
    QVERIFY(!rehearsal.isRunning());
    // A write into a buffer still shared would copy all of it first.
    buffer[0] = 'y';
    QCOMPARE(buffer.constData(), storage);
    // Stopped, it hands nothing more over and reports nothing.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
}

void WriteRehearsalTest::startingAgainFinishesOnceWithTheNewBuffer()
{
    QByteArray first(2 * WriteRehearsal::kSliceBytes, 'a');
    QByteArray second(WriteRehearsal::kSliceBytes / 2, 'b');
    WriteRehearsal rehearsal;
    QSignalSpy finished(&rehearsal, &WriteRehearsal::finished);
    rehearsal.start(first);
    rehearsal.start(second);
    QVERIFY(first.isDetached());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(second.isDetached());
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
}

QTEST_GUILESS_MAIN(WriteRehearsalTest)
#include "writerehearsaltest.moc"
