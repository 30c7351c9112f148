/*
 * Tests VoiceTaskService end to end. Its static helpers build the system prompt, request body and
 * endpoint; handleResponse judges a received status and body; and extract starts a
 * ChatCompletionsCall against a URL. Most tests point extract at a local FakeChatServer whose
 * canned reply may be a plain status and body, or a silent, cut, oversized, gzip-compressed or
 * non-HTTP stream. They then wait for the call's finished signal and read the result through
 * outcomeOf. Refusals before sending must reach no server, problems in the answer surface as
 * DataIssue, and network problems surface as ChatCompletionsTransportError with a kind. One
 * QNetworkAccessManager member serves every call.
 */
#include "voice/service/voicetaskservice.h"

#include "fakechatserver.h"

#include "voice/service/chatcompletionscall.h"
#include "voice/service/chatcompletionserror.h"

#include "data/model/dataissue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <zlib.h>

using namespace std::chrono_literals;

namespace {

const QString kKey = QStringLiteral("sk-test-0123456789");
// One shared message for every malformed, truncated, oversized or unfinished answer, whichever
// check rejected it.
const QString kIncomplete = QStringLiteral("AI返回内容不完整，未更改任务，请重试。");

// The outcome of one call: the answer, or the failure's kind and message.
struct Outcome
{
    QString answer;
    QString failure;
    // Set only when a ChatCompletionsTransportError was thrown; kind means something only in that
    // case.
    bool transport = false;
    ChatCompletionsTransportError::Kind kind = ChatCompletionsTransportError::Kind::Failed;
};

// Transport errors are caught before DataIssue, so they set transport and kind. Any other
// DataIssue leaves transport false and kind at Failed, its default.
Outcome outcomeOf(const ChatCompletionsCall &call)
{
    Outcome outcome;
    try {
        outcome.answer = call.answer();
    } catch (const ChatCompletionsTransportError &error) {
        outcome.transport = true;
        outcome.kind = error.kind();
        outcome.failure = error.message();
    } catch (const DataIssue &issue) {
        outcome.failure = issue.message();
    }
    return outcome;
}

// Builds a one-choice chat completion response. Passing QJsonValue::Undefined for content or
// finishReason leaves that member out, so rows can test an absent field separately from a null
// one.
QByteArray envelope(const QJsonValue &content, const QJsonValue &finishReason = QStringLiteral("stop"))
{
    QJsonObject message { { QStringLiteral("role"), QStringLiteral("assistant") } };
    if (!content.isUndefined()) {
        message.insert(QStringLiteral("content"), content);
    }
    QJsonObject choice { { QStringLiteral("index"), 0 }, { QStringLiteral("message"), message } };
    if (!finishReason.isUndefined()) {
        choice.insert(QStringLiteral("finish_reason"), finishReason);
    }
    return QJsonDocument(QJsonObject { { QStringLiteral("id"), QStringLiteral("x") }, { QStringLiteral("choices"), QJsonArray { choice } } })
        .toJson(QJsonDocument::Compact);
}

// A valid envelope padded with an ignored member to exactly `size` bytes.
QByteArray envelopeOfSize(qsizetype size)
{
    // head plus tail is valid JSON once the padding string between them is filled, and its content
    // is the empty actions object.
    const QByteArray head = "{\"choices\":[{\"message\":{\"content\":\"{\\\"actions\\\":[]}\"},\"finish_reason\":\"stop\"}],\"padding\":\"";
    const QByteArray tail = "\"}";
    // Needs size >= head.size() + tail.size(). For example, envelopeOfSize(200000) fills exactly
    // 200000 - head.size() - 2 'x' so the total is 200000 bytes.
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// `data` as a gzip stream, as a server sends it with Content-Encoding: gzip.
QByteArray gzipped(const QByteArray &data)
{
    z_stream stream {};
    // MAX_WBITS + 16 asks zlib for a gzip header and trailer instead of a bare zlib stream. Best
    // compression with memory level 9 keeps a long run of one letter small on the wire.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    // deflateBound gives the worst-case output size, so one deflate call with Z_FINISH can
    // complete. If it does not reach Z_STREAM_END the result is emptied, which the caller's
    // isEmpty check catches.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(done ? qsizetype(stream.total_out) : 0);
    deflateEnd(&stream);
    return out;
}

// Builds long transcripts from one piece. The thumbs-up with a skin-tone modifier is two code
// points and four UTF-16 units but one user-perceived character.
QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

} // namespace

class VoiceTaskServiceTest : public QObject
{
    Q_OBJECT

private:
    // Runs one extraction against `url` and waits for its end.
    Outcome run(const QString &transcript, const QString &key, const QUrl &url, std::chrono::milliseconds timeout = 10s)
    {
        // The call is owned here and deleted on return. The 30-second wait is a bound above the
        // default 10-second timeout; if it runs out, "no answer" is returned instead of hanging.
        std::unique_ptr<ChatCompletionsCall> call(
            VoiceTaskService::extract(transcript, key, QStringLiteral("deepseek-chat"), QStringLiteral("上下文"), m_network, url, nullptr, timeout));
        QSignalSpy finished(call.get(), &ChatCompletionsCall::finished);
        if (!finished.wait(30000)) {
            return { QString(), QStringLiteral("no answer"), false, {} };
        }
        // QCOMPARE returns from the function it sits in, so it is wrapped in a void lambda because
        // run returns an Outcome. A second finished signal fails the test.
        [&] { QCOMPARE(finished.size(), 1); }();
        return outcomeOf(*call);
    }

    // Shared by all calls, so a call deleted in flight must leave it usable for the next one.
    QNetworkAccessManager m_network;

private Q_SLOTS:
    void theSystemPromptIsFifteenLinesEndingWithTheJsonExample()
    {
        const QString prompt = VoiceTaskService::systemPrompt();
        QVERIFY(prompt.endsWith(QLatin1Char('\n')));
        const QStringList lines = prompt.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 16); // fifteen lines and the empty rest after the last line feed
        QVERIFY(lines[0].startsWith(QStringLiteral("你是「Tamsel」的语音意图整理器")));
        // Only indices 10 to 12 may start with two spaces, the indented inner lines of the
        // example; every other line starts flush.
        for (int i = 0; i < 15; ++i) {
            QCOMPARE(lines[i].startsWith(QStringLiteral("  ")), i >= 10 && i <= 12);
        }
        // Lines 10 to 14 are the example answer; it must still be the JSON the model imitates.
        QJsonParseError error {};
        // lines.mid(9, 5) takes indices 9 to 13. Rejoined with line feeds, they must parse as one
        // JSON object with three actions.
        const QJsonDocument example = QJsonDocument::fromJson(lines.mid(9, 5).join(QLatin1Char('\n')).toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray actions = example.object().value(QStringLiteral("actions")).toArray();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[1]
                     .toObject()
                     .value(QStringLiteral("changes"))
                     .toObject()
                     .value(QStringLiteral("timing"))
                     .toObject()
                     .value(QStringLiteral("start"))
                     .toString(),
                 QStringLiteral("2026-11-17T14:00"));
        QCOMPARE(lines[14], QStringLiteral("示例中的日期仅说明格式，实际必须根据用户话语和当前时间计算。"));
        QVERIFY(prompt.contains(QStringLiteral("“全部删除”")));
    }

    void theBodyHasExactlyTheSevenMembers()
    {
        const QByteArray body = VoiceTaskService::requestBody(QStringLiteral("明天开会"), QStringLiteral("deepseek-chat"), QStringLiteral("当前时间：x"));
        // Compact JSON: the body has no line feeds.
        QVERIFY(!body.contains('\n'));
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        QCOMPARE(object.keys().size(), 7);
        QCOMPARE(object.value(QStringLiteral("model")), QJsonValue(QStringLiteral("deepseek-chat")));
        QCOMPARE(object.value(QStringLiteral("stream")), QJsonValue(false));
        // An integer 0, not 0.0.
        QVERIFY(body.contains("\"temperature\":0,") || body.contains("\"temperature\":0}"));
        QCOMPARE(object.value(QStringLiteral("max_tokens")), QJsonValue(4096));
        QCOMPARE(object.value(QStringLiteral("thinking")).toObject(), (QJsonObject { { QStringLiteral("type"), QStringLiteral("disabled") } }));
        QCOMPARE(object.value(QStringLiteral("response_format")).toObject(), (QJsonObject { { QStringLiteral("type"), QStringLiteral("json_object") } }));
        const QJsonArray messages = object.value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0].toObject(),
                 (QJsonObject { { QStringLiteral("role"), QStringLiteral("system") },
                                { QStringLiteral("content"), QString(VoiceTaskService::systemPrompt() + QStringLiteral("当前时间：x")) } }));
        QCOMPARE(messages[1].toObject(),
                 (QJsonObject { { QStringLiteral("role"), QStringLiteral("user") }, { QStringLiteral("content"), QStringLiteral("明天开会") } }));
    }

    void theBuiltEndpointIsHttps()
    {
        // The built URL must be HTTPS with a host and a path ending in /chat/completions, with no
        // doubled slash from joining a base and a path.
        const QUrl url = VoiceTaskService::endpoint();
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(!url.host().isEmpty());
        QVERIFY(url.path().endsWith(QStringLiteral("/chat/completions")));
        QVERIFY(!url.path().contains(QStringLiteral("//")));
    }

    void refusalsBeforeSending_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("urlOverride");
        QTest::addColumn<QString>("expected");

        const QString noKey = QStringLiteral("请先在设置 → AI语音输入中配置API Key。");
        const QString badTranscript = QStringLiteral("语音内容为空或过长，请分段录入。");
        const QString badKey = QStringLiteral("API Key无效或无权访问，请检查AI设置。");
        const QString badUrl = QStringLiteral("AI服务地址无效，未发送请求。");
        // Every row must be refused before any connection. This row shows that an empty key is
        // reported ahead of an empty transcript.
        QTest::newRow("empty key wins over empty transcript") << QString() << QString() << QString() << noKey;
        QTest::newRow("empty key") << QStringLiteral("买牛奶") << QString() << QString() << noKey;
        QTest::newRow("empty transcript") << QString() << kKey << QString() << badTranscript;
        // Trimming removes CR LF, tabs and the ideographic space U+3000 too, so this transcript is
        // empty once trimmed.
        QTest::newRow("spaces and line breaks only") << QStringLiteral(" \n\t\u3000\r\n ") << kKey << QString() << badTranscript;
        QTest::newRow("8001 characters") << QString(8001, QLatin1Char('a')) << kKey << QString() << badTranscript;
        // 8001 modified emoji are refused while 8000 are sent (see sentRequests_data), so the 8000
        // limit counts user-perceived characters, not the 32000 UTF-16 units.
        QTest::newRow("8001 emoji with modifiers") << repeated(QStringLiteral("👍🏽"), 8001) << kKey << QString() << badTranscript;
        // Line breaks, tabs, NUL and line separators in the key are refused, because the key goes
        // into an HTTP header where a CR LF would start a new header line.
        QTest::newRow("key with a line break") << QStringLiteral("买牛奶") << QStringLiteral("sk-abc\r\nX-Other: 1") << QString() << badKey;
        QTest::newRow("key with a tab") << QStringLiteral("买牛奶") << QStringLiteral("sk-a\tbc") << QString() << badKey;
        QTest::newRow("key with a NUL") << QStringLiteral("买牛奶") << QStringLiteral("sk-a") + QChar(0) + QStringLiteral("b") << QString() << badKey;
        QTest::newRow("key with a line separator") << QStringLiteral("买牛奶") << QStringLiteral("sk-a\u2028b") << QString() << badKey;
        // These rows replace the fake server's URL; a non-HTTPS URL to another host, a foreign
        // scheme and a missing host all get the same message.
        QTest::newRow("plain http to another host") << QStringLiteral("买牛奶") << kKey << QStringLiteral("http://example.com/chat/completions") << badUrl;
        QTest::newRow("other scheme") << QStringLiteral("买牛奶") << kKey << QStringLiteral("ftp://127.0.0.1/chat/completions") << badUrl;
        QTest::newRow("no host") << QStringLiteral("买牛奶") << kKey << QStringLiteral("https:///chat/completions") << badUrl;
    }

    void refusalsBeforeSending()
    {
        QFETCH(QString, transcript);
        QFETCH(QString, key);
        QFETCH(QString, urlOverride);
        QFETCH(QString, expected);
        FakeChatServer server;
        server.setReply(FakeChatServer::reply(200, envelope(QStringLiteral("{}"))));
        // An empty override means the fake server's URL, so any connection it counts would show a
        // refusal came too late.
        const QUrl url = urlOverride.isEmpty() ? server.url() : QUrl(urlOverride);

        const Outcome outcome = run(transcript, key, url);

        QCOMPARE(outcome.failure, expected);
        QVERIFY(!outcome.transport);
        // Zero connections proves each refusal happened before anything was sent.
        QCOMPARE(server.connections(), 0);
    }

    void sentRequests_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sentTranscript");

        // The transcript is trimmed before sending, but the key goes into the header exactly as
        // passed.
        QTest::newRow("trimmed transcript") << QStringLiteral("  \n明天下午三点开会\n ") << kKey << QStringLiteral("明天下午三点开会");
        QTest::newRow("key with surrounding spaces is sent as passed") << QStringLiteral("买牛奶") << QStringLiteral(" sk-abc ") << QStringLiteral("买牛奶");
        QTest::newRow("exactly 8000 characters") << QString(8000, QLatin1Char('a')) << kKey << QString(8000, QLatin1Char('a'));
        QTest::newRow("8000 emoji with modifiers count once each")
            << repeated(QStringLiteral("👍🏽"), 8000) << kKey << repeated(QStringLiteral("👍🏽"), 8000);
    }

    void sentRequests()
    {
        QFETCH(QString, transcript);
        QFETCH(QString, key);
        QFETCH(QString, sentTranscript);
        FakeChatServer server;
        server.setReply(FakeChatServer::reply(200, envelope(QStringLiteral("{\"actions\":[]}"))));

        const Outcome outcome = run(transcript, key, server.url());

        QCOMPARE(outcome.failure, QString());
        QCOMPARE(outcome.answer, QStringLiteral("{\"actions\":[]}"));
        QCOMPARE(server.requests().size(), 1);
        const FakeChatServer::Request &request = server.requests().first();
        QCOMPARE(request.method, QByteArrayLiteral("POST"));
        QCOMPARE(request.path, QByteArrayLiteral("/chat/completions"));
        // From the raw header block: the parsed value would hide surrounding spaces.
        QVERIFY2(request.head.contains(QByteArray("\r\nAuthorization: Bearer " + key.toUtf8() + "\r\n")), request.head.constData());
        QCOMPARE(request.headers.value("content-type"), QByteArrayLiteral("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages[1].toObject().value(QStringLiteral("content")).toString(), sentTranscript);
        // "上下文" is the context that run passes to extract, appended to the prompt.
        QCOMPARE(messages[0].toObject().value(QStringLiteral("content")).toString(), QString(VoiceTaskService::systemPrompt() + QStringLiteral("上下文")));
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("failure");

        const QByteArray ok = envelope(QStringLiteral("{\"actions\":[]}"));
        const QString badKey = QStringLiteral("API Key无效或无权访问，请检查AI设置。");
        // A good content string is returned exactly, untrimmed; only content that is whitespace
        // alone counts as incomplete.
        QTest::newRow("200 keeps surrounding white space")
            << 200 << envelope(QStringLiteral("\n  {\"actions\":[]}  \n")) << QStringLiteral("\n  {\"actions\":[]}  \n") << QString();
        QTest::newRow("401") << 401 << ok << QString() << badKey;
        // 403 is reported with the same message as 401.
        QTest::newRow("403 as 401") << 403 << ok << QString() << badKey;
        QTest::newRow("402") << 402 << ok << QString() << QStringLiteral("DeepSeek账户余额不足，请充值后重试。");
        QTest::newRow("429") << 429 << ok << QString() << QStringLiteral("AI服务请求过于频繁，请稍后重试。");
        // Any other status, even 201 or 204 with a valid body, is refused with its number placed
        // in the message.
        QTest::newRow("204") << 204 << QByteArray() << QString() << QStringLiteral("AI服务暂时不可用（204），请稍后重试。");
        QTest::newRow("201 with a valid envelope") << 201 << ok << QString() << QStringLiteral("AI服务暂时不可用（201），请稍后重试。");
        QTest::newRow("404") << 404 << QByteArray("not found") << QString() << QStringLiteral("AI服务暂时不可用（404），请稍后重试。");
        QTest::newRow("500") << 500 << QByteArray("oops") << QString() << QStringLiteral("AI服务暂时不可用（500），请稍后重试。");
        QTest::newRow("503") << 503 << QByteArray() << QString() << QStringLiteral("AI服务暂时不可用（503），请稍后重试。");
        // finish_reason must be exactly the string "stop". "length" (even with content), a
        // different case, null, absent or a number all mean incomplete.
        QTest::newRow("finish reason length with content")
            << 200 << envelope(QStringLiteral("{\"actions\":[]}"), QStringLiteral("length")) << QString() << kIncomplete;
        QTest::newRow("finish reason Stop in capitals") << 200 << envelope(QStringLiteral("{}"), QStringLiteral("Stop")) << QString() << kIncomplete;
        QTest::newRow("finish reason null") << 200 << envelope(QStringLiteral("{}"), QJsonValue::Null) << QString() << kIncomplete;
        QTest::newRow("finish reason absent") << 200 << envelope(QStringLiteral("{}"), QJsonValue::Undefined) << QString() << kIncomplete;
        QTest::newRow("finish reason a number") << 200 << envelope(QStringLiteral("{}"), 1) << QString() << kIncomplete;
        QTest::newRow("content null") << 200 << envelope(QJsonValue::Null) << QString() << kIncomplete;
        QTest::newRow("content absent") << 200 << envelope(QJsonValue::Undefined) << QString() << kIncomplete;
        QTest::newRow("content white space only") << 200 << envelope(QStringLiteral(" \n\t ")) << QString() << kIncomplete;
        QTest::newRow("content a number") << 200 << envelope(42) << QString() << kIncomplete;
        QTest::newRow("no choices") << 200 << QByteArray("{\"id\":\"x\"}") << QString() << kIncomplete;
        QTest::newRow("empty choices") << 200 << QByteArray("{\"choices\":[]}") << QString() << kIncomplete;
        QTest::newRow("choices not a list") << 200 << QByteArray("{\"choices\":{\"message\":{\"content\":\"x\"},\"finish_reason\":\"stop\"}}") << QString()
                                            << kIncomplete;
        QTest::newRow("message missing") << 200 << QByteArray("{\"choices\":[{\"finish_reason\":\"stop\"}]}") << QString() << kIncomplete;
        // Only the first choice's content is returned; extra members are ignored, and a second
        // choice ending in "length" does not change the result.
        QTest::newRow("extra members and a second choice")
            << 200
            << QByteArray("{\"object\":\"chat.completion\",\"usage\":{\"total_tokens\":3},\"choices\":[{\"message\":{\"content\":\"A\",\"x\":1},\"finish_"
                          "reason\":\"stop\",\"logprobs\":null},{\"message\":{\"content\":\"B\"},\"finish_reason\":\"length\"}]}")
            << QStringLiteral("A") << QString();
        // A second choice without a message still makes the whole answer refused, so choices after
        // the first are checked for shape too.
        QTest::newRow("a malformed second choice")
            << 200 << QByteArray("{\"choices\":[{\"message\":{\"content\":\"A\"},\"finish_reason\":\"stop\"},{\"finish_reason\":\"stop\"}]}") << QString()
            << kIncomplete;
        QTest::newRow("garbage") << 200 << QByteArray("<html>hello</html>") << QString() << kIncomplete;
        QTest::newRow("truncated JSON") << 200 << envelope(QStringLiteral("{}")).chopped(3) << QString() << kIncomplete;
        QTest::newRow("top level list") << 200 << QByteArray("[{\"choices\":[]}]") << QString() << kIncomplete;
        QTest::newRow("invalid UTF-8 in the content") << 200
                                                      << QByteArray("{\"choices\":[{\"message\":{\"content\":\"\xff\xfe\"},\"finish_reason\":\"stop\"}]}")
                                                      << QString() << kIncomplete;
        // 5000 levels of nesting must be refused as an incomplete answer, not treated as a
        // transport failure.
        QTest::newRow("deeply nested") << 200 << (QByteArray(5000, '[') + QByteArray(5000, ']')) << QString() << kIncomplete;
        // The body cap is 200000 bytes inclusive: one byte more is refused.
        QTest::newRow("exactly 200000 bytes") << 200 << envelopeOfSize(200000) << QStringLiteral("{\"actions\":[]}") << QString();
        QTest::newRow("200001 bytes") << 200 << envelopeOfSize(200001) << QString() << kIncomplete;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, answer);
        QFETCH(QString, failure);

        // The judgement of a received answer alone, as the connection hands it over.
        QString judged;
        QString refused;
        try {
            judged = VoiceTaskService::handleResponse(status, body);
        } catch (const DataIssue &issue) {
            refused = issue.message();
        }
        QCOMPARE(refused, failure);
        QCOMPARE(judged, answer);

        // The same answer over a real connection.
        FakeChatServer server;
        // The same status and body over HTTP with a JSON content type; both paths must give the
        // same answer and message, and neither may count as a transport error.
        server.setReply(FakeChatServer::reply(status, body, { { "Content-Type", "application/json" } }));
        const Outcome outcome = run(QStringLiteral("买牛奶"), kKey, server.url());
        QCOMPARE(outcome.failure, failure);
        QCOMPARE(outcome.answer, answer);
        QVERIFY(!outcome.transport);
    }

    void aStatusWithAuthenticationChallengeIsStillAStatus()
    {
        FakeChatServer server;
        // The challenge header must not turn the reply into a network-level authentication failure
        // or a repeated request: one request and the usual key message.
        server.setReply(FakeChatServer::reply(401, QByteArray("{}"), { { "WWW-Authenticate", "Bearer realm=\"api\"" } }));
        const Outcome outcome = run(QStringLiteral("买牛奶"), kKey, server.url());
        QCOMPARE(outcome.failure, QStringLiteral("API Key无效或无权访问，请检查AI设置。"));
        QCOMPARE(server.requests().size(), 1);
    }

    void aRedirectIsNotFollowedAndTheKeyStaysHome()
    {
        FakeChatServer elsewhere;
        elsewhere.setReply(FakeChatServer::reply(200, envelope(QStringLiteral("{}"))));
        FakeChatServer server;
        // The 307 is reported as a plain status; the fake named in Location must see no
        // connection, so the Authorization header never reaches another host.
        server.setReply(FakeChatServer::reply(307, QByteArray(), { { "Location", elsewhere.url().toEncoded() } }));

        const Outcome outcome = run(QStringLiteral("买牛奶"), kKey, server.url());

        QCOMPARE(outcome.failure, QStringLiteral("AI服务暂时不可用（307），请稍后重试。"));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(elsewhere.connections(), 0);
    }

    void anOversizedBodyIsCutOffWhileReading_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("size");

        // One row announces a 50 MB Content-Length; the other announces none and streams 5 MB. The
        // cap must therefore be applied while reading, not only from the header.
        QTest::newRow("announced too long up front") << qint64(50'000'000) << qint64(50'000'000);
        QTest::newRow("no length, streamed past the limit") << qint64(-1) << qint64(5'000'000);
    }

    void anOversizedBodyIsCutOffWhileReading()
    {
        QFETCH(qint64, announced);
        QFETCH(qint64, size);
        FakeChatServer server;
        FakeChatServer::Reply reply = FakeChatServer::reply(200, QByteArray(size, ' '));
        reply.announcedLength = announced;
        server.setReply(reply);

        const Outcome outcome = run(QStringLiteral("买牛奶"), kKey, server.url());

        QCOMPARE(outcome.failure, kIncomplete);
        // The client went away long before the server had written the whole body.
        QTRY_VERIFY(server.bytesWritten() < size / 2);
    }

    void compressedAnswers_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("failure");

        QTest::newRow("a compressed answer") << envelope(QStringLiteral("{\"actions\":[]}")) << QStringLiteral("{\"actions\":[]}") << QString();
        // The cap applies to the inflated size, not the wire size: 1000000 inflated bytes are
        // refused though few bytes travel.
        QTest::newRow("past the size cap once inflated") << envelopeOfSize(1'000'000) << QString() << kIncomplete;
        // Qt itself stops inflating this one (a few kilobytes on the wire): still the answer's
        // fault, not the network's.
        QTest::newRow("past Qt's decompression limit") << envelopeOfSize(64'000'000) << QString() << kIncomplete;
    }

    void compressedAnswers()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QString, answer);
        QFETCH(QString, failure);
        // An empty result means gzipped failed, checked so a broken helper cannot pass as a test
        // of empty bodies.
        const QByteArray wire = gzipped(plain);
        QVERIFY(!wire.isEmpty());
        FakeChatServer server;
        server.setReply(FakeChatServer::reply(200, wire, { { "Content-Type", "application/json" }, { "Content-Encoding", "gzip" } }));

        const Outcome outcome = run(QStringLiteral("买牛奶"), kKey, server.url());

        QCOMPARE(outcome.failure, failure);
        QCOMPARE(outcome.answer, answer);
        QVERIFY(!outcome.transport);
    }

    void transportFailures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("kind");

        // mode picks the misbehaviour in transportFailures: 0 a silent reply, 1 cutAfter of 10, 2
        // a stopped server, 3 a non-HTTP greeting sent raw.
        QTest::newRow("server never answers") << 0 << int(ChatCompletionsTransportError::Kind::TimedOut);
        QTest::newRow("connection dropped inside the body") << 1 << int(ChatCompletionsTransportError::Kind::Failed);
        QTest::newRow("nobody listens") << 2 << int(ChatCompletionsTransportError::Kind::Failed);
        QTest::newRow("not HTTP") << 3 << int(ChatCompletionsTransportError::Kind::Failed);
    }

    void transportFailures()
    {
        QFETCH(int, mode);
        QFETCH(int, kind);
        FakeChatServer server;
        FakeChatServer::Reply reply = FakeChatServer::reply(200, envelope(QStringLiteral("{}")));
        // The URL is taken before mode 2 stops the server, so the call targets a port where nobody
        // listens.
        QUrl url = server.url();
        switch (mode) {
        case 0:
            reply.silent = true;
            break;
        case 1:
            reply.cutAfter = 10;
            break;
        case 2:
            server.stop();
            break;
        case 3:
            reply.raw = QByteArrayLiteral("SSH-2.0-OpenSSH_9.2\r\n\r\n");
            break;
        }
        server.setReply(reply);

        // Only the silent server meets the short time-out; the others fail on their own first.
        const Outcome outcome = run(QStringLiteral("买牛奶"), kKey, url, mode == 0 ? 300ms : 20s);

        QVERIFY2(outcome.transport, qPrintable(outcome.failure));
        QCOMPARE(int(outcome.kind), kind);
        QVERIFY(!outcome.failure.isEmpty());
    }

    void anUntrustedCertificateIsNeverAccepted()
    {
        // A self-signed certificate for 127.0.0.1, made for this run only.
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty()) {
            QSKIP("openssl is not installed");
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
        const QString certificatePath = dir.filePath(QStringLiteral("certificate.pem"));
        QProcess make;
        make.start(openssl,
                   { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                     QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath, QStringLiteral("-days"), QStringLiteral("2"),
                     QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1") });
        QVERIFY(make.waitForFinished(30000));
        QCOMPARE(make.exitCode(), 0);
        QFile keyFile(keyPath);
        QFile certificateFile(certificatePath);
        QVERIFY(keyFile.open(QIODevice::ReadOnly) && certificateFile.open(QIODevice::ReadOnly));

        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        // The server does not ask the client for a certificate of its own.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        QSslServer server;
        server.setSslConfiguration(configuration);
        QByteArray received;
        // Collects whatever the server decrypts; if the client carried on past the handshake, its
        // request with the Authorization header would show up here.
        connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server, &received] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, &received] { received += socket->readAll(); });
            }
        });
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const QUrl url(QStringLiteral("https://127.0.0.1:%1/chat/completions").arg(server.serverPort()));

        const Outcome outcome = run(QStringLiteral("买牛奶"), kKey, url);

        QVERIFY2(outcome.transport, qPrintable(outcome.failure));
        // A rejected certificate must come back as its own Insecure kind, not as the generic
        // Failed.
        QCOMPARE(outcome.kind, ChatCompletionsTransportError::Kind::Insecure);
        QVERIFY(!received.contains("Authorization"));
        server.close();
    }

    void abortEndsTheCallAtOnceAndOnlyOnce()
    {
        FakeChatServer server;
        FakeChatServer::Reply reply;
        reply.silent = true;
        server.setReply(reply);
        auto *call = VoiceTaskService::extract(QStringLiteral("买牛奶"), kKey, QStringLiteral("deepseek-chat"), QString(), m_network, server.url(), this);
        QSignalSpy finished(call, &ChatCompletionsCall::finished);
        // Waits until the silent server holds the request, so abort hits a call in flight.
        QTRY_COMPARE(server.requests().size(), 1);

        call->abort();

        // No waiting happens here: finished is emitted inside abort itself.
        QCOMPARE(finished.size(), 1);
        const Outcome outcome = outcomeOf(*call);
        QVERIFY(outcome.transport);
        QCOMPARE(outcome.kind, ChatCompletionsTransportError::Kind::Cancelled);
        // A second abort, the server going away and 50 ms of events must not emit finished again.
        call->abort();
        server.stop();
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        delete call;
    }

    void deletingACallInFlightCancelsItQuietly()
    {
        FakeChatServer server;
        FakeChatServer::Reply reply;
        reply.silent = true;
        server.setReply(reply);
        auto *call = VoiceTaskService::extract(QStringLiteral("买牛奶"), kKey, QStringLiteral("deepseek-chat"), QString(), m_network, server.url(), this);
        QTRY_COMPARE(server.requests().size(), 1);
        // Deleted without calling abort first, while the request is still open.
        delete call;
        // The server sees the connection go; nothing is left to crash on later events.
        server.setReply(FakeChatServer::reply(200, envelope(QStringLiteral("{}"))));
        // A fresh call on the same QNetworkAccessManager must still complete normally afterwards.
        const Outcome next = run(QStringLiteral("买牛奶"), kKey, server.url());
        QCOMPARE(next.answer, QStringLiteral("{}"));
    }

    void theKeyIsNeverLogged()
    {
        // Static because the handler lambda cannot capture: qInstallMessageHandler takes a plain
        // function pointer.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) { logged.append(message); });
        const QString secret = QStringLiteral("sk-never-in-the-log-42");
        FakeChatServer server;
        // A success status, an authentication failure and a server error, each with a garbage
        // body, so both answer and failure paths run with the secret key.
        for (const int status : { 200, 401, 500 }) {
            server.setReply(FakeChatServer::reply(status, QByteArray("garbage")));
            (void)run(QStringLiteral("买牛奶"), secret, server.url());
        }
        // Restored before the checks, so later output goes through the usual handler again.
        qInstallMessageHandler(previous);
        for (const QString &line : std::as_const(logged)) {
            QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
};

// Creates only a QCoreApplication; the network calls and signal spies need its event loop but no
// GUI.
QTEST_GUILESS_MAIN(VoiceTaskServiceTest)
#include "voicetaskservicetest.moc"
