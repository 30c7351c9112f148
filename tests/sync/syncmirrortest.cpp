#include "sync/cloudsync.h"

#include "syncharness.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Carries device files between folders the way file-sync clients do: a changed file reaches the
// other folders through a hidden temporary file and a rename, or by rewriting the file in place
// in chunks; sometimes a conflict copy or a stray partial download stays behind.
class FolderMirror
{
public:
    explicit FolderMirror(QStringList roots)
    {
        for (const QString &root : roots) {
            m_folders.append(root + QStringLiteral("/TaskSync-v1"));
        }
    }

    void pass()
    {
        for (const QString &source : std::as_const(m_folders)) {
            const QStringList names = QDir(source).entryList(QDir::Files | QDir::Hidden);
            for (const QString &name : names) {
                const auto listed = SyncFolderFiles::classify(name);
                if (!listed || listed->placeholder) {
                    continue;
                }
                QFile file(source + u'/' + name);
                if (!file.open(QIODevice::ReadOnly)) {
                    continue;
                }
                const QByteArray bytes = file.readAll();
                if (bytes == m_seen.value(name)) {
                    continue;
                }
                m_seen.insert(name, bytes);
                for (const QString &target : std::as_const(m_folders)) {
                    if (target != source) {
                        deliver(target, name, bytes);
                    }
                }
            }
        }
    }

    int conflictCopies = 0;

private:
    void deliver(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(folder);
        const QString path = folder + u'/' + name;
        switch (m_step++ % 4) {
        case 0:
            replace(folder + QStringLiteral("/.syncthing.") + name + QStringLiteral(".tmp"), path, bytes);
            break;
        case 1: {
            // In place, in three chunks, as some clients and network shares write.
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                const qsizetype third = bytes.size() / 3;
                file.write(bytes.left(third));
                file.flush();
                file.write(bytes.mid(third, third));
                file.flush();
                file.write(bytes.mid(2 * third));
            }
            break;
        }
        case 2: {
            QFile old(path);
            if (old.exists() && old.open(QIODevice::ReadOnly)) {
                QFile conflict(path.chopped(5) + QStringLiteral(".sync-conflict-20261216-101010-ABCDEFG.json"));
                if (conflict.open(QIODevice::WriteOnly)) {
                    conflict.write(old.readAll());
                    ++conflictCopies;
                }
            }
            replace(folder + u'/' + u'.' + name + QStringLiteral(".~1a2b"), path, bytes);
            break;
        }
        default: {
            QFile partial(folder + QStringLiteral("/.") + name + QStringLiteral(".part"));
            if (partial.open(QIODevice::WriteOnly)) {
                partial.write(bytes.left(bytes.size() / 2));
            }
            replace(folder + QStringLiteral("/.~tmp-") + name, path, bytes);
            break;
        }
        }
    }

    static void replace(const QString &temporary, const QString &path, const QByteArray &bytes)
    {
        QFile file(temporary);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
            file.close();
            ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
        }
    }

    QStringList m_folders;
    QHash<QString, QByteArray> m_seen;
    int m_step = 0;
};

} // namespace

class SyncMirrorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threeMachinesConvergeThroughSyncClients();
};

void SyncMirrorTest::threeMachinesConvergeThroughSyncClients()
{
    QTemporaryDir roots[3];
    std::unique_ptr<SyncDevice> devices[3];
    QStringList rootPaths;
    for (int i = 0; i < 3; ++i) {
        devices[i] = std::make_unique<SyncDevice>(roots[i].path(), StoreFixture::defaultNow().addingSeconds(7 * i));
        rootPaths.append(roots[i].path());
    }
    FolderMirror mirror(rootPaths);
    QStringList expected;
    QList<QPair<QString, QString>> notes; // task id, the mark one edit appended
    const QString names[3] = { QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙") };

    for (int i = 0; i < 3; ++i) {
        QVERIFY(devices[i]->connect());
        mirror.pass();
    }

    for (int round = 0; round < 8; ++round) {
        // GIVEN each machine edits offline
        for (int i = 0; i < 3; ++i) {
            const QString title = QStringLiteral("%1的第%2条").arg(names[i]).arg(round);
            QVERIFY(devices[i]->addTask(title));
            expected.append(title);
            if (round > 0) {
                // Each round edits the notes of a task that all machines know by now.
                const QString id = devices[i]->store().data().tasks.at(round % 3).id;
                const QString mark = QStringLiteral("%1-%2;").arg(i).arg(round);
                devices[i]->store().updateTask(true, id, [mark](TaskItem &task) { task.notes = mark; });
                notes.append({ id, mark });
            }
        }
        // WHEN every machine runs a cycle while the clients copy files underneath
        for (auto &device : devices) {
            QCOMPARE(device->sleeper.fire(), 1);
        }
        mirror.pass();
        for (auto &device : devices) {
            QVERIFY(device->finishCycle());
        }
        mirror.pass();
    }

    // THEN a few quiet rounds bring every machine to the same content
    for (int round = 0; round < 4; ++round) {
        for (auto &device : devices) {
            QVERIFY(device->cycle());
            mirror.pass();
        }
    }
    expected.sort();
    for (auto &device : devices) {
        QCOMPARE(titlesOf(device->store()), expected);
        QCOMPARE(contentOf(device->store()), contentOf(devices[0]->store()));
        QCOMPARE(device->sync().status(), QStringLiteral("已同步"));
    }
    QVERIFY(mirror.conflictCopies > 0);
    // Concurrent note edits of one task end in one winner everywhere; the last edit of a task
    // that nobody overwrote afterwards survives.
    const Workspace final = devices[0]->store().data();
    const auto &last = notes.constLast();
    QCOMPARE(final.tasks.at(final.taskIndex(last.first)).notes, last.second);
}

QTEST_MAIN(SyncMirrorTest)
#include "syncmirrortest.moc"
