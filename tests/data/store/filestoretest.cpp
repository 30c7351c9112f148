#include "data/store/filestore.h"
#include "fulldisk.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
const QByteArray kOld = QByteArray(6000, 'o');
const QByteArray kNew = QByteArray(7000, 'n');

void writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readPlain(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message of a write's failure, written at once or aside on a thread; empty when it was done.
QString failureOfWrite(const QString &path, const QByteArray &bytes, bool aside)
{
    try {
        if (aside) {
            FileStore::PendingWrite(path, bytes).commit();
        } else {
            FileStore::writeAtomically(path, bytes);
        }
    } catch (const FileError &error) {
        return error.message();
    }
    return QString();
}

// Unblocks a reader stuck opening a FIFO (by opening its other end) if it has not returned
// within two seconds, so a regression fails the test instead of hanging it.
class FifoWatchdog
{
public:
    explicit FifoWatchdog(const QByteArray &path)
        : m_thread([this, path] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(2), [this] { return m_finished; })) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        })
    {
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};
// Bytes that each depend on their position, with no short period.
QByteArray positionalBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = char((quint64(i) * 2654435761u) >> 13);
    }
    return bytes;
}
} // namespace

class FileStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeReplacesTheWholeFile();
    void fullDiskKeepsTheOldFileAndSaysWhy_data();
    void fullDiskKeepsTheOldFileAndSaysWhy();
    void fullSmallFileSystemKeepsTheOldFileAndSaysWhy_data();
    void fullSmallFileSystemKeepsTheOldFileAndSaysWhy();
    void pendingWriteTakesTheNameOnlyWhenCommitted_data();
    void pendingWriteTakesTheNameOnlyWhenCommitted();
    void readRefusesWhatIsNotARegularFile_data();
    void readRefusesWhatIsNotARegularFile();
    void readGivesEveryByteOfALargeFile_data();
    void readGivesEveryByteOfALargeFile();
    void writeKeepsEveryByteInPlace_data();
    void writeKeepsEveryByteInPlace();
};

void FileStoreTest::writeReplacesTheWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("workspace.json"));
    writePlain(path, kOld);
    FileStore::writeAtomically(path, kNew);
    QCOMPARE(FileStore::read(path), kNew);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("workspace.json") });
}

void FileStoreTest::fullDiskKeepsTheOldFileAndSaysWhy_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("pending");
    // Around the sizes where a buffer would hold the bytes back: Qt's 16 KB device buffer and
    // the 64 KB of the larger workspaces that said "未知错误".
    // Above a megabyte the bytes go through a buffer of that size.
    const QList<int> sizes = { 100, 7000, 16385, 63000, 1 << 20, (1 << 20) + 1, 3 * (1 << 20) + 12345 };
    for (const int size : sizes) {
        QTest::addRow("%d bytes", size) << size << false;
        QTest::addRow("%d bytes, written aside", size) << size << true;
    }
}

void FileStoreTest::fullDiskKeepsTheOldFileAndSaysWhy()
{
    // Regression: smaller writes sat in Qt's buffer until commit(), whose failed flush was
    // ignored; the rename then replaced the file with an empty one and reported success.
    QFETCH(int, size);
    QFETCH(bool, pending);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("workspace.json"));
    writePlain(path, kOld);
    const FullDisk full(QStringLiteral("workspace.json"));
    QCOMPARE(failureOfWrite(path, QByteArray(size, 'n'), pending), QStringLiteral("磁盘空间不足"));
    QCOMPARE(readPlain(path), kOld);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("workspace.json") });
}

void FileStoreTest::fullSmallFileSystemKeepsTheOldFileAndSaysWhy_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("freePages");
    QTest::addColumn<bool>("pending");
    QTest::newRow("small file, no room") << 100 << 0 << false;
    QTest::newRow("7 KB, no room") << 7000 << 0 << false;
    // Some of the bytes fit: the write stops short and the next one says why.
    QTest::newRow("7 KB, one page of room") << 7000 << 1 << false;
    QTest::newRow("7 KB, one page of room, written aside") << 7000 << 1 << true;
    QTest::newRow("just above 16 KB, two pages of room") << 16385 << 2 << false;
    QTest::newRow("63 KB, four pages of room") << 63000 << 4 << false;
    QTest::newRow("63 KB, four pages of room, written aside") << 63000 << 4 << true;
    QTest::newRow("1 MB, four pages of room") << (1 << 20) << 4 << false;
    QTest::newRow("3 MB, four pages of room") << 3 * (1 << 20) + 12345 << 4 << false;
    QTest::newRow("3 MB, four pages of room, written aside") << 3 * (1 << 20) + 12345 << 4 << true;
}

void FileStoreTest::fullSmallFileSystemKeepsTheOldFileAndSaysWhy()
{
    // Regression: a write that stopped short left Qt's "Unknown error", shown as "未知错误".
    QFETCH(int, size);
    QFETCH(int, freePages);
    QFETCH(bool, pending);
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (::mount("tamsel-test", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0) {
        QSKIP("no small tmpfs can be mounted here");
    }
    const auto unmount = qScopeGuard([&mountPoint] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    const QString path = dir.filePath(QStringLiteral("workspace.json"));
    writePlain(path, kOld);
    // Fill every remaining block, then give back the room the row asks for.
    QFile filler(dir.filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    qint64 filled = 0;
    while (filler.write(block) == block.size()) {
        filled += block.size();
    }
    QVERIFY(filled >= freePages * 4096);
    QVERIFY(filler.resize(filled - freePages * 4096));
    filler.close();

    QCOMPARE(failureOfWrite(path, QByteArray(size, 'n'), pending), QStringLiteral("磁盘空间不足"));
    QCOMPARE(readPlain(path), kOld);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList { QStringLiteral("filler"), QStringLiteral("workspace.json") }));
}

void FileStoreTest::pendingWriteTakesTheNameOnlyWhenCommitted_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("failure"); // empty: the commit succeeds
    QTest::newRow("committed") << true << false << QString();
    QTest::newRow("dropped") << false << false << QString();
    QTest::newRow("committed to a full disk") << true << true << QStringLiteral("磁盘空间不足");
    QTest::newRow("dropped on a full disk") << false << true << QString();
}

void FileStoreTest::pendingWriteTakesTheNameOnlyWhenCommitted()
{
    QFETCH(bool, commit);
    QFETCH(bool, full);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copy.json"));
    writePlain(path, kOld);
    std::optional<FullDisk> disk;
    if (full) {
        disk.emplace(QStringLiteral("copy.json"));
    }
    {
        FileStore::PendingWrite write(path, kNew);
        // Until the commit the old file is untouched, whatever the thread has written.
        QCOMPARE(readPlain(path), kOld);
        if (commit) {
            try {
                write.commit();
                QVERIFY(failure.isEmpty());
            } catch (const FileError &error) {
                QCOMPARE(error.message(), failure);
            }
        }
    }
    QCOMPARE(readPlain(path), commit && failure.isEmpty() ? kNew : kOld);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("copy.json") });
}

void FileStoreTest::readRefusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("不是普通文件");
    QTest::newRow("directory") << QStringLiteral("directory") << QStringLiteral("这个名称已被一个文件夹占用");
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("文件或文件夹不存在");
}

void FileStoreTest::readRefusesWhatIsNotARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("workspace.json"));
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(path));
    }
    const FifoWatchdog watchdog(native);
    try {
        (void)FileStore::read(path);
        QFAIL("read gave bytes");
    } catch (const FileError &error) {
        QCOMPARE(error.message(), message);
    }
}

void FileStoreTest::readGivesEveryByteOfALargeFile_data()
{
    QTest::addColumn<qsizetype>("size");
    // Large files are read in slices of 8 MB or more on several threads: one slice short of
    // two, two even slices, two uneven ones, and a workspace of 100,000 tasks.
    constexpr qsizetype kMB = 1 << 20;
    QTest::newRow("just under two slices") << 16 * kMB - 1;
    QTest::newRow("two even slices") << 16 * kMB;
    QTest::newRow("two uneven slices") << 16 * kMB + 12345;
    QTest::newRow("a 100,000-task workspace") << 41 * kMB + 7;
}

void FileStoreTest::readGivesEveryByteOfALargeFile()
{
    QFETCH(qsizetype, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("workspace.json"));
    // Each byte tells where it lies, so a slice read into the wrong place shows.
    const QByteArray bytes = positionalBytes(size);
    writePlain(path, bytes);
    const QByteArray read = FileStore::read(path);
    QCOMPARE(read.size(), size);
    QVERIFY(read == bytes);
}

void FileStoreTest::writeKeepsEveryByteInPlace_data()
{
    QTest::addColumn<qsizetype>("size");
    // Above a megabyte the bytes go to the kernel through a buffer of that size.
    constexpr qsizetype kMB = 1 << 20;
    QTest::newRow("one buffer") << kMB;
    QTest::newRow("one byte more") << kMB + 1;
    QTest::newRow("three buffers and a part") << 3 * kMB + 12345;
}

void FileStoreTest::writeKeepsEveryByteInPlace()
{
    QFETCH(qsizetype, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("workspace.json"));
    writePlain(path, kOld);
    // Each byte tells where it lies, so a part written twice or out of order shows.
    const QByteArray bytes = positionalBytes(size);
    FileStore::writeAtomically(path, bytes);
    QVERIFY(readPlain(path) == bytes);
}

QTEST_GUILESS_MAIN(FileStoreTest)
#include "filestoretest.moc"
