/*
 * Reads and writes the optional speech-service key as one keyring item through a shared
 * VoiceKeyBackend. Any backend status other than success or a missing item becomes a DataIssue
 * carrying a settings-form text. Unlike the chat key, the text is only trimmed, not validated, and
 * an item that answers success without data reads as the empty text.
 */
#include "voice/service/speechkeystore.h"

#include "data/model/dataissue.h"
#include "voice/service/voicekeybackend.h"
#include "voice/service/voicekeystore.h"
#include "voice/service/voicesettingstexts.h"
#include "voice/speech/speechtranscription.h"

SpeechKeyStore::SpeechKeyStore(std::shared_ptr<VoiceKeyBackend> backend)
    : m_backend(std::move(backend))
{
}

VoiceKeyQuery SpeechKeyStore::keychainQuery()
{
    // Uses the chat key's service and a different account, so the two keys are separate items
    // under one service.
    return { VoiceKeyStore::keychainQuery().service, SpeechServiceSettings::keyAccount };
}

QString SpeechKeyStore::readKey() const
{
    const VoiceKeyBackend::Found found = m_backend->find(keychainQuery());
    if (found.status == VoiceKeyBackend::Status::ItemNotFound) {
        return {};
    }
    if (found.status != VoiceKeyBackend::Status::Success) {
        throw DataIssue(VoiceSettingsTexts::speechKeyReadFailed);
    }
    // Success without data falls back to empty bytes, so it reads as no key rather than as an
    // error.
    const QByteArray data = found.data.value_or(QByteArray());
    const QString text = QString::fromUtf8(data);
    // Decoding and then re-encoding must give back the same bytes. Invalid UTF-8 is replaced
    // during decoding, so any such byte makes the round trip differ and the read fail.
    if (text.toUtf8() != data) {
        throw DataIssue(VoiceSettingsTexts::speechKeyReadFailed);
    }
    return text;
}

void SpeechKeyStore::saveKey(const QString &typed) const
{
    const QString trimmed = typed.trimmed();
    const VoiceKeyQuery query = keychainQuery();
    if (trimmed.isEmpty()) {
        const VoiceKeyBackend::Status status = m_backend->remove(query);
        // A missing item already means no key, so removal counts it as done.
        if (status != VoiceKeyBackend::Status::Success && status != VoiceKeyBackend::Status::ItemNotFound) {
            throw DataIssue(VoiceSettingsTexts::speechKeyFailed);
        }
        return;
    }
    const QByteArray data = trimmed.toUtf8();
    // Update comes first and add only follows ItemNotFound, so an existing item is replaced rather
    // than duplicated.
    VoiceKeyBackend::Status status = m_backend->update(query, data);
    if (status == VoiceKeyBackend::Status::ItemNotFound) {
        status = m_backend->add(query, data);
    }
    if (status != VoiceKeyBackend::Status::Success) {
        throw DataIssue(VoiceSettingsTexts::speechKeyFailed);
    }
}
