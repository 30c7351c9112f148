#include "voice/service/chatcompletionscall.h"

#include "voice/service/chatcompletionserror.h"
#include "voice/service/voicetaskservice.h"

#include "data/model/dataissue.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

QString incompleteAnswer()
{
    return QStringLiteral("AI返回内容不完整，未更改任务，请重试。");
}

ChatCompletionsTransportError::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
        return ChatCompletionsTransportError::Kind::Insecure;
    // Qt 6.4 ends a request whose transfer time-out passed as cancelled; the caller's own
    // cancellation is recognised before this.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return ChatCompletionsTransportError::Kind::TimedOut;
    default:
        return ChatCompletionsTransportError::Kind::Failed;
    }
}

std::optional<int> statusOf(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        return std::nullopt;
    }
    return status.toInt();
}

} // namespace

ChatCompletionsCall::ChatCompletionsCall(QObject *parent)
    : QObject(parent)
{
}

ChatCompletionsCall::~ChatCompletionsCall()
{
    dropReply();
}

QString ChatCompletionsCall::answer() const
{
    Q_ASSERT(m_finished);
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    return m_answer;
}

void ChatCompletionsCall::abort()
{
    if (m_finished) {
        return;
    }
    dropReply();
    finish(std::make_exception_ptr(ChatCompletionsTransportError(ChatCompletionsTransportError::Kind::Cancelled)));
}

void ChatCompletionsCall::refuse(std::exception_ptr failure)
{
    QTimer::singleShot(0, this, [this, failure] { finish(failure); });
}

void ChatCompletionsCall::send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &body)
{
    m_reply = network.post(request, body);
    // Qt stops reading from the connection once this much is waiting, so a body is never held
    // in full beyond the limit, even between reads.
    m_reply->setReadBufferSize(64 * 1024);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ChatCompletionsCall::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &ChatCompletionsCall::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ChatCompletionsCall::onReplyFinished);
}

void ChatCompletionsCall::onMetaDataChanged()
{
    const std::optional<int> status = statusOf(*m_reply);
    if (!status) {
        return;
    }
    if (*status != 200) {
        // The status decides; the body of a refusal is never needed, so it is not read.
        refuseStatus(*status);
        return;
    }
    bool known = false;
    const qlonglong announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > VoiceTaskService::maxResponseBytes) {
        dropReply();
        finish(std::make_exception_ptr(DataIssue(incompleteAnswer())));
    }
}

void ChatCompletionsCall::onReadyRead()
{
    // A refusal status is handled from the headers; data before them is not expected.
    if (!readAvailable()) {
        dropReply();
        finish(std::make_exception_ptr(DataIssue(incompleteAnswer())));
    }
}

bool ChatCompletionsCall::readAvailable()
{
    while (m_reply->bytesAvailable() > 0) {
        const qint64 room = VoiceTaskService::maxResponseBytes + 1 - m_body.size();
        m_body += m_reply->read(std::min<qint64>(room, m_reply->bytesAvailable()));
        if (m_body.size() > VoiceTaskService::maxResponseBytes) {
            return false;
        }
    }
    return true;
}

void ChatCompletionsCall::onReplyFinished()
{
    QNetworkReply &reply = *m_reply;
    const std::optional<int> status = statusOf(reply);
    const QNetworkReply::NetworkError error = reply.error();
    // Qt reports 4xx and 5xx as errors too; a status means the service answered.
    if (status && *status != 200) {
        refuseStatus(*status);
        return;
    }
    // Qt stops inflating a compressed body past its decompression limit and calls the content
    // unreadable: the answer did not arrive whole, and the network is not to blame.
    if (error == QNetworkReply::UnknownContentError) {
        dropReply();
        finish(std::make_exception_ptr(DataIssue(incompleteAnswer())));
        return;
    }
    if (error != QNetworkReply::NoError) {
        dropReply();
        finish(std::make_exception_ptr(ChatCompletionsTransportError(kindOf(error))));
        return;
    }
    if (!status) {
        dropReply();
        finish(std::make_exception_ptr(DataIssue(QStringLiteral("AI服务未返回有效响应，请重试。"))));
        return;
    }
    const bool complete = readAvailable();
    bool known = false;
    const qlonglong announced = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    const bool identity = reply.rawHeader("Content-Encoding").isEmpty();
    dropReply();
    if (!complete) {
        finish(std::make_exception_ptr(DataIssue(incompleteAnswer())));
        return;
    }
    // Qt ends a reply without an error when it sees the connection closed before it reads the
    // rest: fewer bytes than announced is the dropped connection it reports at other times.
    if (known && identity && m_body.size() < announced) {
        finish(std::make_exception_ptr(ChatCompletionsTransportError(ChatCompletionsTransportError::Kind::Failed)));
        return;
    }
    try {
        QString answer = VoiceTaskService::handleResponse(*status, m_body);
        finish(nullptr, std::move(answer));
    } catch (...) {
        finish(std::current_exception());
    }
}

void ChatCompletionsCall::refuseStatus(int status)
{
    dropReply();
    try {
        (void)VoiceTaskService::handleResponse(status, QByteArray());
    } catch (...) {
        finish(std::current_exception());
    }
}

void ChatCompletionsCall::dropReply()
{
    if (!m_reply) {
        return;
    }
    QNetworkReply *reply = m_reply;
    m_reply.clear();
    disconnect(reply, nullptr, this, nullptr);
    // Aborted from the event loop: aborting inside one of the reply's own signals makes Qt
    // report the reply's error twice. Its read buffer is bounded meanwhile.
    QTimer::singleShot(0, reply, [reply] {
        if (reply->isRunning()) {
            reply->abort();
        }
        reply->deleteLater();
    });
}

void ChatCompletionsCall::finish(std::exception_ptr failure, QString answer)
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_failure = std::move(failure);
    m_answer = std::move(answer);
    m_body.clear();
    Q_EMIT finished();
}

ChatCompletionsCall *ChatCompletionsCallFactory::refused(std::exception_ptr failure, QObject *parent)
{
    auto *call = new ChatCompletionsCall(parent);
    call->refuse(std::move(failure));
    return call;
}

ChatCompletionsCall *ChatCompletionsCallFactory::sent(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &body, QObject *parent)
{
    auto *call = new ChatCompletionsCall(parent);
    call->send(network, request, body);
    return call;
}
