/*
 * Creates the shared mailbox aimed at this object, and empties it under its lock on destruction.
 */
#include "sync/cloudsyncfolder.h"

CloudSyncFolder::CloudSyncFolder(QObject *parent)
    : QObject(parent)
    , m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->receiver = this;
}

CloudSyncFolder::~CloudSyncFolder()
{
    std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->receiver = nullptr;
}
