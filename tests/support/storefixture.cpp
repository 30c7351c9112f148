/*
 * Gives each test a store over its own temporary directory, with a fake clock and a calendar zone
 * it can switch. The file helpers resolve names against that directory, and open() rebuilds the
 * store from whatever files are there at that moment.
 */
#include "storefixture.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

Instant StoreFixture::defaultNow()
{
    return Instant::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(10, 0), QTimeZone("Asia/Shanghai")));
}

StoreFixture::StoreFixture(Instant now)
    : clock(now)
{
}

void StoreFixture::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

QByteArray StoreFixture::readFile(const QString &name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool StoreFixture::exists(const QString &name) const
{
    return QFile::exists(path(name));
}

QString StoreFixture::path(const QString &name) const
{
    // An empty name gives the directory itself rather than a path inside it.
    return name.isEmpty() ? m_dir.path() : QDir(m_dir.path()).filePath(name);
}

QStringList StoreFixture::files() const
{
    return QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

Store &StoreFixture::open()
{
    // The old store is destroyed before the new one is built, so two stores never hold the
    // directory at the same time.
    m_store.reset();
    // The zone is captured by value, so a later setZone() affects only the next open(), not the
    // store already built.
    m_store = std::make_unique<Store>(m_dir.path(), clock, [zone = m_zone] { return PlannerCalendar(QTimeZone(zone)); });
    return *m_store;
}
