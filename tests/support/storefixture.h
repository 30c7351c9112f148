#pragma once

#include "data/store/store.h"
#include "fakeclock.h"

#include <QTemporaryDir>

#include <memory>

// A Store over a fresh temporary data directory, a pinned clock and the Asia/Shanghai calendar.
class StoreFixture
{
public:
    // 2025-03-05 10:00:00 in Shanghai.
    static Instant defaultNow();

    explicit StoreFixture(Instant now = defaultNow());

    // Writes `bytes` as a file of the data directory.
    void writeFile(const QString &name, const QByteArray &bytes) const;
    [[nodiscard]] QByteArray readFile(const QString &name) const;
    [[nodiscard]] bool exists(const QString &name) const;
    [[nodiscard]] QString path(const QString &name = QString()) const;
    // The names of the directory's files, sorted.
    [[nodiscard]] QStringList files() const;

    // The zone of the store's planner calendar from the next open() on; "Asia/Shanghai" until set.
    void setZone(const QByteArray &zoneId) { m_zone = zoneId; }
    // (Re)builds the store over the directory, as a launch does.
    Store &open();
    // Destroys the store, as quitting does.
    void close() { m_store.reset(); }
    [[nodiscard]] Store &store() { return *m_store; }

    FakeClock clock;

private:
    QTemporaryDir m_dir;
    QByteArray m_zone = "Asia/Shanghai";
    std::unique_ptr<Store> m_store;
};
