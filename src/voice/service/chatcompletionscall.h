#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// One request to the chat-completions service, made by VoiceTaskService::extract. It emits
// `finished` exactly once; `answer` then gives the answer text or throws the failure. Lives on
// the thread of the network access manager; deleting it cancels the request silently.
class ChatCompletionsCall : public QObject
{
    Q_OBJECT

public:
    ~ChatCompletionsCall() override;

    [[nodiscard]] bool isFinished() const { return m_finished; }

    // The first choice's content exactly as the service returned it (not trimmed). Throws
    // DataIssue for a refusal of the client or the service, ChatCompletionsTransportError when
    // no answer came. Only meaningful once finished.
    [[nodiscard]] QString answer() const;

    // Cancels the request in flight: `finished` is emitted before this returns, with a
    // ChatCompletionsTransportError of kind Cancelled. Nothing once finished.
    void abort();

Q_SIGNALS:
    void finished();

private:
    friend class ChatCompletionsCallFactory;

    explicit ChatCompletionsCall(QObject *parent);

    // Fails without sending; `finished` follows from the event loop.
    void refuse(std::exception_ptr failure);
    void send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &body);

    void onMetaDataChanged();
    void onReadyRead();
    void onReplyFinished();
    // Reads what has arrived, up to one byte over the limit; false once the limit is passed.
    bool readAvailable();
    // Ends the call with the service's refusal for a status other than 200.
    void refuseStatus(int status);
    void dropReply();
    void finish(std::exception_ptr failure, QString answer = QString());

    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    std::exception_ptr m_failure;
    QString m_answer;
    bool m_finished = false;
};

// Creates calls for VoiceTaskService::extract; not for other callers.
class ChatCompletionsCallFactory
{
public:
    static ChatCompletionsCall *refused(std::exception_ptr failure, QObject *parent);
    static ChatCompletionsCall *sent(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &body, QObject *parent);
};
