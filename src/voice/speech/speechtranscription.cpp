/*
 * Sends recorded speech to an HTTP transcription service. Settings give the endpoint and model;
 * speechEndpointUrl admits https to any host but plain http only to the local machine. Each
 * TranscriptionTask resamples and segments audio inside append under a mutex. On the thread that
 * owns the task, it then queues closed segments, posts each as a WAV upload with at most
 * concurrentRequests in flight, and hands every returned text to the handler with its segment's
 * start. After endAudio, once nothing is queued or running, one empty final result ends the
 * recognition; the first failure aborts everything instead.
 */
#include "voice/speech/speechtranscription.h"

#include "voice/speech/speechsegmenter.h"
#include "voice/speech/transcriptaccumulator.h"

#include "data/model/dataissue.h"
#include "shell/userdefaults.h"

#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <mutex>

SpeechServiceSettings SpeechServiceSettings::load(const UserDefaults &defaults)
{
    SpeechServiceSettings settings;
    settings.endpoint = defaults.stringValue(endpointSetting);
    // An unset model reads as the default model.
    settings.model = defaults.stringValue(modelSetting, defaultModel);
    return settings;
}

void SpeechServiceSettings::save(UserDefaults &defaults) const
{
    // The model is saved through effectiveModel, so a blank field is stored as the default.
    defaults.setValue(endpointSetting, endpoint.trimmed());
    defaults.setValue(modelSetting, effectiveModel());
}

QString SpeechServiceSettings::effectiveModel() const
{
    const QString trimmed = model.trimmed();
    return trimmed.isEmpty() ? defaultModel : trimmed;
}

std::optional<QUrl> speechEndpointUrl(const QString &text)
{
    // Strict parsing is used, and both a host and the absence of user info are required, so
    // credentials never travel in the URL.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") {
        return url.adjusted(QUrl::RemoveFragment);
    }
    if (scheme == u"http") {
        const QString host = url.host();
        const QHostAddress address(host);
        if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || (!address.isNull() && address.isLoopback())) {
            return url.adjusted(QUrl::RemoveFragment);
        }
    }
    return std::nullopt;
}

namespace {

// One recognition over the service. Buffers arrive on the audio thread and are cut into
// segments there (under a lock); the requests run on the main thread.
class TranscriptionTask final
    : public QObject
    , public SpeechRecognitionTask
{
public:
    TranscriptionTask(QUrl url, QString model, QString key, TranscriptionSpeechRecognizer::Options options, SpeechResultHandler handler)
        : m_url(std::move(url))
        , m_model(std::move(model))
        , m_key(std::move(key))
        , m_options(options)
        , m_handler(std::move(handler))
    {
    }

    ~TranscriptionTask() override { abortAll(); }

    // Called with each microphone buffer, and only the cutting happens under the lock. When a
    // segment closed, drain is queued to the task's thread. After the end or a cancel, buffers are
    // ignored.
    void append(const VoiceAudioBuffer &buffer) override
    {
        bool closedAny = false;
        {
            const std::lock_guard lock(m_mutex);
            if (m_ended) {
                return;
            }
            // m_mono is cleared rather than recreated, so its capacity is reused across buffers.
            m_mono.clear();
            m_resampler.append(buffer, m_mono);
            const size_t before = m_closed.size();
            m_segmenter.append(m_mono, m_closed);
            closedAny = m_closed.size() > before;
        }
        if (closedAny) {
            // The task is the context of this call, so the call is dropped if the task is
            // destroyed before it runs.
            QMetaObject::invokeMethod(
                this, [this] { drain(); }, Qt::QueuedConnection);
        }
    }

    void endAudio() override
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_ended) {
                return;
            }
            // The flag turns a second endAudio into a no-op and stops further appends; finish
            // flushes the open segment.
            m_ended = true;
            m_segmenter.finish(m_closed);
        }
        drain();
    }

    void cancel() override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
            m_closed.clear();
        }
        // Clearing the handler and setting m_done stop every later request and delivery, including
        // those from replies that already finished.
        m_done = true;
        m_handler = nullptr;
        abortAll();
    }

private:
    struct Running
    {
        // reply becomes null once the reply is deleted. The flags record why it was aborted, since
        // an abort alone would read as a network error.
        QPointer<QNetworkReply> reply;
        double start = 0;
        bool tooLarge = false;
        bool timedOut = false;
    };

    void drain()
    {
        {
            const std::lock_guard lock(m_mutex);
            for (SpeechSegment &segment : m_closed) {
                m_waiting.push_back(std::move(segment));
            }
            m_closed.clear();
        }
        if (m_done) {
            m_waiting.clear();
            return;
        }
        // At most concurrentRequests uploads run at once; the rest wait and start as earlier ones
        // finish.
        while (!m_waiting.empty() && qsizetype(m_running.size()) < m_options.concurrentRequests) {
            post(std::move(m_waiting.front()));
            m_waiting.pop_front();
        }
        finishWhenComplete();
    }

    void finishWhenComplete()
    {
        bool ended = false;
        {
            const std::lock_guard lock(m_mutex);
            // m_ended and m_closed are shared with append, so they are read under the lock.
            ended = m_ended && m_closed.empty();
        }
        // The final result is empty text, marked final, with no start. It is sent once, when audio
        // has ended and nothing is queued or running.
        if (ended && !m_done && m_waiting.empty() && m_running.empty()) {
            m_done = true;
            deliver(SpeechRecognitionResult { QString(), true, std::nullopt }, std::nullopt);
        }
    }

    void post(SpeechSegment segment)
    {
        QNetworkRequest request(m_url);
        // Redirects are not followed, so a 3xx status fails the task with that status code.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("Accept", "application/json");
        if (!m_key.isEmpty()) {
            request.setRawHeader("Authorization", "Bearer " + m_key.toUtf8());
        }
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        const auto field = [multipart](const char *name, const QByteArray &value) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray(QByteArray("form-data; name=\"") + name + '"'));
            part.setBody(value);
            multipart->append(part);
        };
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArrayLiteral("form-data; name=\"file\"; filename=\"speech.wav\""));
        file.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("audio/wav"));
        file.setBody(speechWav(segment.samples));
        multipart->append(file);
        // Besides the WAV as "file", the service receives the model, language zh, a JSON response
        // format and temperature 0.
        field("model", m_model.toUtf8());
        field("language", "zh");
        field("response_format", "json");
        field("temperature", "0");

        QNetworkReply *reply = m_network.post(request, multipart);
        // The multipart is parented to the reply, so the body lives until the upload ends and is
        // deleted along with it.
        multipart->setParent(reply);
        auto running = std::make_shared<Running>();
        running->reply = reply;
        running->start = segment.start;
        m_running.push_back(running);

        // The request is aborted as soon as more bytes are buffered than the response limit
        // allows, without waiting for the end.
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this, running] {
            QNetworkReply *r = running->reply;
            if (r && r->bytesAvailable() > m_options.responseLimit) {
                running->tooLarge = true;
                r->abort();
            }
        });
        // A declared Content-Length over the limit aborts the request before the body arrives.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this, running] {
            QNetworkReply *r = running->reply;
            bool known = false;
            const qint64 length = r ? r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known) : 0;
            if (r && known && length > m_options.responseLimit) {
                running->tooLarge = true;
                r->abort();
            }
        });
        // The single-shot timer is owned by the reply and dies with it; its timeout covers the
        // whole request.
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, this, [running] {
            if (running->reply) {
                running->timedOut = true;
                running->reply->abort();
            }
        });
        timer->start(m_options.timeoutMs);
        QObject::connect(reply, &QNetworkReply::finished, this, [this, running] { finished(running); });
    }

    void finished(const std::shared_ptr<Running> &running)
    {
        QNetworkReply *reply = running->reply;
        // Erasing first frees a slot for the drain below.
        std::erase(m_running, running);
        if (!reply) {
            return;
        }
        reply->deleteLater();
        // After a cancel or failure, late replies are only cleaned up.
        if (m_done) {
            return;
        }
        const auto outcome = read(*running, *reply);
        if (outcome.failure) {
            fail(*outcome.failure);
            return;
        }
        // Each result carries its segment's start and is not final. With several requests in
        // flight, results may arrive out of segment order.
        deliver(SpeechRecognitionResult { outcome.text, false, running->start }, std::nullopt);
        if (!m_done) {
            // This starts the next waiting segment and, after the last one, sends the final
            // result.
            drain();
        }
    }

    struct Outcome
    {
        QString text;
        std::optional<VoiceRecognitionFailure> failure;
    };

    Outcome read(const Running &running, QNetworkReply &reply) const
    {
        const auto failure = [](qint64 code) { return Outcome { QString(), VoiceRecognitionFailure { SpeechServiceFailure::domain, code } }; };
        // The abort flags are checked first, because an aborted reply has no meaningful status.
        if (running.tooLarge) {
            return failure(SpeechServiceFailure::ResponseTooLarge);
        }
        if (running.timedOut) {
            return failure(SpeechServiceFailure::TimedOut);
        }
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            const int code = status.toInt();
            if (code < 200 || code > 299) {
                // A status outside 2xx becomes the failure code when it lies in 100–599, so 401
                // stays 401; any other value counts as an invalid response.
                return failure(code >= 100 && code <= 599 ? qint64(code) : qint64(SpeechServiceFailure::InvalidResponse));
            }
        }
        if (reply.error() != QNetworkReply::NoError || !status.isValid()) {
            return failure(SpeechServiceFailure::Network);
        }
        // Reading one byte past the limit tells an oversized body apart from one exactly at the
        // limit.
        const QByteArray body = reply.read(m_options.responseLimit + 1);
        if (body.size() > m_options.responseLimit) {
            return failure(SpeechServiceFailure::ResponseTooLarge);
        }
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        // The body must be a JSON object with a string "text"; an empty string is accepted as a
        // result.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            return failure(SpeechServiceFailure::InvalidResponse);
        }
        const QJsonValue text = document.object().value(QLatin1StringView("text"));
        if (!text.isString()) {
            return failure(SpeechServiceFailure::InvalidResponse);
        }
        return Outcome { text.toString(), std::nullopt };
    }

    void fail(const VoiceRecognitionFailure &failure)
    {
        // The first failure ends the task. Queued and running uploads are dropped, and the failure
        // is delivered without a result.
        m_done = true;
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
            m_closed.clear();
        }
        m_waiting.clear();
        abortAll();
        deliver(std::nullopt, failure);
    }

    void deliver(const std::optional<SpeechRecognitionResult> &result, const std::optional<VoiceRecognitionFailure> &failure)
    {
        // The handler may cancel this task (and drop it) while it runs: call a copy.
        const SpeechResultHandler handler = m_handler;
        if (handler) {
            handler(result, failure);
        }
    }

    void abortAll()
    {
        // The list is moved out and each reply disconnected, so finished never runs for these
        // aborts and cannot change m_running while it is walked.
        const auto running = std::move(m_running);
        m_running.clear();
        for (const auto &r : running) {
            if (QNetworkReply *reply = r->reply) {
                QObject::disconnect(reply, nullptr, this, nullptr);
                reply->abort();
                reply->deleteLater();
            }
        }
    }

    const QUrl m_url;
    const QString m_model;
    const QString m_key;
    const TranscriptionSpeechRecognizer::Options m_options;
    SpeechResultHandler m_handler;
    QNetworkAccessManager m_network;
    std::deque<SpeechSegment> m_waiting;
    std::vector<std::shared_ptr<Running>> m_running;
    // Set by cancel, by a failure or by the final result; after that nothing more is posted or
    // delivered.
    bool m_done = false;

    // Shared with the audio thread.
    std::mutex m_mutex;
    bool m_ended = false;
    SpeechResampler m_resampler;
    SpeechSegmenter m_segmenter;
    std::vector<float> m_mono;
    std::vector<SpeechSegment> m_closed;
};

} // namespace

TranscriptionSpeechRecognizer::TranscriptionSpeechRecognizer(std::function<SpeechServiceSettings()> settings, std::function<QString()> readKey, Options options)
    : m_settings(std::move(settings))
    , m_readKey(std::move(readKey))
    , m_options(options)
{
}

TranscriptionSpeechRecognizer::TranscriptionSpeechRecognizer(std::function<SpeechServiceSettings()> settings, std::function<QString()> readKey)
    : TranscriptionSpeechRecognizer(std::move(settings), std::move(readKey), Options {})
{
}

bool TranscriptionSpeechRecognizer::isAvailable() const
{
    // The recogniser is available only with a settings source and an endpoint that passes
    // speechEndpointUrl.
    return m_settings && speechEndpointUrl(m_settings().endpoint).has_value();
}

QString TranscriptionSpeechRecognizer::unavailableMessage() const
{
    return SpeechTexts::serviceNotConfigured;
}

std::shared_ptr<SpeechRecognitionTask> TranscriptionSpeechRecognizer::startTask(SpeechResultHandler handler)
{
    // Settings and key are read at each start, so changes take effect on the next recording.
    const SpeechServiceSettings settings = m_settings ? m_settings() : SpeechServiceSettings {};
    const auto url = speechEndpointUrl(settings.endpoint);
    if (!url) {
        throw DataIssue(SpeechTexts::serviceNotConfigured);
    }
    const QString key = m_readKey ? m_readKey().trimmed() : QString();
    // The key goes into a request header: a line break or a non-ASCII character there would
    // split or corrupt the request, so such a key is refused rather than sent.
    for (const QChar c : key) {
        // After trimming, only printable ASCII without spaces passes, so a key with an inner space
        // or a tab is refused.
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) {
            throw DataIssue(SpeechTexts::invalidServiceKey);
        }
    }
    return std::make_shared<TranscriptionTask>(*url, settings.effectiveModel(), key, m_options, std::move(handler));
}

std::shared_ptr<SpeechRecognizer> makeConfiguredSpeechRecognizer(const UserDefaults &defaults, std::function<QString()> readKey)
{
    // The settings function keeps a reference to defaults, which must outlive the recogniser.
    return std::make_shared<TranscriptionSpeechRecognizer>([&defaults] { return SpeechServiceSettings::load(defaults); }, std::move(readKey));
}
