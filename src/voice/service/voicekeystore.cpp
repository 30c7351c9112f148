/*
 * Stores the chat-service key as one keyring item through a VoiceKeyBackend. Saving trims the
 * text, clears the item when the result is empty, checks the vendor form, and then replaces or
 * adds the item. Reading decodes the stored bytes strictly as UTF-8. Every keyring or validation
 * failure surfaces as a DataIssue with a user-facing text.
 */
#include "voice/service/voicekeystore.h"

#include "voice/service/voicekeybackend.h"
#include "voice/service/voicekeytexts.h"

#include "data/core/text.h"
#include "data/model/dataissue.h"

#include <QList>
#include <QStringDecoder>

// The backend interface's virtual destructor is defined here, because its header only declares it.
VoiceKeyBackend::~VoiceKeyBackend() = default;

namespace {

// Upper bound for isValidKey, counted with Text::graphemeCount rather than in UTF-16 units.
constexpr qsizetype kMaxKeyCharacters = 256;

} // namespace

VoiceKeyStore::VoiceKeyStore(std::shared_ptr<VoiceKeyBackend> backend)
    : m_backend(std::move(backend))
{
    Q_ASSERT(m_backend);
}

VoiceKeyQuery VoiceKeyStore::keychainQuery()
{
    return { QStringLiteral("local.velmo.voice-ai"), QStringLiteral("deepseek") };
}

QString VoiceKeyStore::keyPrefix()
{
    // DeepSeek's keys read "sk-" followed by the secret.
    return QStringLiteral("sk-");
}

bool VoiceKeyStore::isValidKey(const QString &trimmed)
{
    if (!trimmed.startsWith(keyPrefix())) {
        return false;
    }
    // Walks code points rather than UTF-16 units; for example "sk-abc def" is refused, while
    // "sk-abc" passes.
    for (const char32_t character : trimmed.toUcs4()) {
        if (QChar::isSpace(character)) {
            return false;
        }
    }
    return Text::graphemeCount(trimmed) <= kMaxKeyCharacters;
}

QString VoiceKeyStore::readKey() const
{
    const VoiceKeyBackend::Found found = m_backend->find(keychainQuery());
    if (found.status == VoiceKeyBackend::Status::ItemNotFound) {
        return QString();
    }
    // Success with no data counts as a failed read, not as an empty key.
    if (found.status != VoiceKeyBackend::Status::Success || !found.data) {
        throw DataIssue(VoiceKeyTexts::keyReadFailed());
    }
    // Strict: a stray byte or a cut-off sequence is an error, and a leading BOM is kept as text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString key = decoder.decode(*found.data);
    if (decoder.hasError()) {
        throw DataIssue(VoiceKeyTexts::keyReadFailed());
    }
    return key;
}

void VoiceKeyStore::saveKey(const QString &typed) const
{
    const QString key = typed.trimmed();
    const VoiceKeyQuery query = keychainQuery();
    if (key.isEmpty()) {
        // Only Failed is an error here; ItemNotFound means there was nothing to clear.
        if (m_backend->remove(query) == VoiceKeyBackend::Status::Failed) {
            throw DataIssue(QStringLiteral("无法清除AI Key，请重试。"));
        }
        return;
    }
    // Validated before any keyring call, so an invalid key never reaches the backend.
    if (!isValidKey(key)) {
        throw DataIssue(QStringLiteral("请填写有效的DeepSeek API Key。"));
    }
    const QByteArray data = key.toUtf8();
    // Update comes first. ItemNotFound means no item exists yet, so the key is added instead, with
    // its own failure text.
    switch (m_backend->update(query, data)) {
    case VoiceKeyBackend::Status::Success:
        return;
    case VoiceKeyBackend::Status::ItemNotFound:
        if (m_backend->add(query, data) != VoiceKeyBackend::Status::Success) {
            throw DataIssue(VoiceKeyTexts::keyAddFailed());
        }
        return;
    case VoiceKeyBackend::Status::Failed:
        break;
    }
    throw DataIssue(QStringLiteral("AI Key保存失败，请重试。"));
}
