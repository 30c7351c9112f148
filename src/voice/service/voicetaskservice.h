#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class ChatCompletionsCall;
class QNetworkAccessManager;
class QObject;

// The client of the DeepSeek chat-completions service: sends one transcript with the fixed
// system prompt and a context line and hands back the model's answer text, uninterpreted.
// Holds no state; nothing of a call is logged.
namespace VoiceTaskService {

inline constexpr std::chrono::milliseconds requestTimeout = std::chrono::seconds(60);
inline constexpr qsizetype maxResponseBytes = 200000;
inline constexpr qsizetype maxTranscriptCharacters = 8000;

// The service's "/chat/completions" address, fixed when the app is built.
[[nodiscard]] QUrl endpoint();

// The fifteen-line instruction that precedes the context line in the system message.
[[nodiscard]] QString systemPrompt();

// The compact JSON body: model, no streaming, temperature 0, 4096 tokens, thinking off, a JSON
// object as answer, and the system and user messages.
[[nodiscard]] QByteArray requestBody(const QString &trimmedTranscript, const QString &model, const QString &context);

// Judges a received HTTP answer: the content of the first choice, untrimmed, for status 200 with
// a complete envelope; otherwise throws DataIssue with the message for the status or the fault.
[[nodiscard]] QString handleResponse(int status, const QByteArray &body);

// Sends one request to `url` (https; plain http only to a loopback host) and returns the call,
// owned by `parent`, whose `finished` signal carries the result. Refusals made before sending
// (an empty key, an empty or over-long transcript, a key that cannot go into a header, an
// address that is not allowed) arrive the same way, from the event loop. Redirects are not
// followed, no TLS error is ignored, and a pause of `timeout` without data ends the request.
[[nodiscard]] ChatCompletionsCall *extract(const QString &transcript, const QString &key, const QString &model, const QString &context,
                                           QNetworkAccessManager &network, const QUrl &url, QObject *parent,
                                           std::chrono::milliseconds timeout = requestTimeout);

} // namespace VoiceTaskService
