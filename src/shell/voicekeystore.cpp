/*
 * Defines the interface's destructor and a keyring reader that answers with the empty text.
 */
#include "voicekeystore.h"

VoiceKeyStore::~VoiceKeyStore() = default;

QString KeyringVoiceKeyStore::readKey() const
{
    return QString();
}
