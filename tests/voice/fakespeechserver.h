/*
 * A local HTTP endpoint for transcription tests that scripts each answer and can also check a WAV
 * upload's header. A socket's bytes are gathered until its headers and announced body have
 * arrived. The body is then split into multipart fields and the request is recorded. The script,
 * called with the request's zero-based index, chooses the status, body, delay, or no answer at
 * all. m_waiting and m_mostAtOnce track how many answers are still pending across all connections.
 * Accepted sockets are children of the server, so they are destroyed with it.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <functional>

// A transcription endpoint on 127.0.0.1 for tests: records every request and answers as the
// test says. It closes itself after a minute at the latest.
class FakeSpeechServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
        QHash<QByteArray, QByteArray> fields; // multipart fields by name
        QByteArray fileName;
        QByteArray fileType;
    };

    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool hang = false; // never answer
        int delayMs = 0;
    };

    using Script = std::function<Answer(int index, const Request &)>;

    explicit FakeSpeechServer(Script script)
        : m_script(std::move(script))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        m_stop.setSingleShot(true);
        QObject::connect(&m_stop, &QTimer::timeout, this, [this] { m_server.close(); });
        // The timeout only stops the listener; connections already accepted stay open and can
        // still be answered.
        m_stop.start(60000);
    }

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    [[nodiscard]] QString url(const char *path = "/v1/audio/transcriptions") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1StringView(path));
    }
    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    // The most requests that had arrived and were not answered yet, at any one time.
    [[nodiscard]] int mostAtOnce() const { return m_mostAtOnce; }

    // A WAV file's fields, as far as the tests check them.
    struct Wav
    {
        bool valid = false;
        quint16 format = 0;
        quint16 channels = 0;
        quint32 rate = 0;
        quint16 bits = 0;
        quint32 dataBytes = 0;
        QByteArray data;
    };

    // The file must use the fixed 44-byte layout with the fmt chunk right before the data chunk.
    // The fields are filled even when valid ends up false.
    static Wav parseWav(const QByteArray &file)
    {
        Wav wav;
        if (file.size() < 44 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE" || file.mid(12, 4) != "fmt " || file.mid(36, 4) != "data") {
            return wav;
        }
        const auto u16 = [&file](int at) { return qFromLittleEndian<quint16>(file.constData() + at); };
        const auto u32 = [&file](int at) { return qFromLittleEndian<quint32>(file.constData() + at); };
        // The RIFF size at offset 4 must equal the file size minus 8, and the fmt chunk must be
        // exactly 16 bytes.
        wav.valid = u32(4) == quint32(file.size() - 8) && u32(16) == 16;
        wav.format = u16(20);
        wav.channels = u16(22);
        wav.rate = u32(24);
        wav.bits = u16(34);
        wav.dataBytes = u32(40);
        wav.data = file.mid(44);
        // The byte rate at offset 28 must match the format, e.g. 16000 Hz, 1 channel, 16 bits
        // gives 16000 * 1 * 16 / 8 = 32000.
        wav.valid = wav.valid && wav.dataBytes == quint32(wav.data.size()) && u32(28) == wav.rate * wav.channels * wav.bits / 8;
        return wav;
    }

private:
    void read(QTcpSocket *socket)
    {
        // The buffer grows across readyRead signals, and the headers are parsed again on each
        // signal until the whole body is present.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
        }
        // Without a Content-Length header the length is 0, so the request is complete as soon as
        // the blank line after the headers arrives.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        // For example, headerEnd 100 and length 50 need at least 100 + 4 + 50 = 154 buffered
        // bytes.
        if (buffer.size() < headerEnd + 4 + length) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, length);
        // Dropping the buffer means any bytes after this body are discarded, so the next read on
        // this socket starts from an empty buffer.
        m_buffers.remove(socket);
        parseMultipart(request);
        const int index = int(m_requests.size());
        m_requests.append(request);
        const Answer answer = m_script(index, request);
        // Every answered request is counted as waiting, including a hanging one, which is never
        // subtracted again.
        m_mostAtOnce = std::max(m_mostAtOnce, ++m_waiting);
        if (answer.hang) {
            return;
        }
        QPointer<QTcpSocket> guarded(socket);
        // The count drops when the delay ends even if the client has already closed the socket, so
        // mostAtOnce reflects overlapping delays rather than open sockets.
        QTimer::singleShot(answer.delayMs, this, [this, guarded, answer] {
            --m_waiting;
            if (!guarded) {
                return;
            }
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
            guarded->write(response);
            guarded->disconnectFromHost();
        });
    }

    static void parseMultipart(Request &request)
    {
        // Without a boundary parameter, fields, fileName and fileType stay empty.
        const QByteArray type = request.headers.value("content-type");
        const qsizetype at = type.indexOf("boundary=");
        if (at < 0) {
            return;
        }
        QByteArray boundary = type.mid(at + 9);
        // A quoted boundary loses its first and last characters.
        if (boundary.startsWith('"')) {
            boundary = boundary.mid(1, boundary.size() - 2);
        }
        const QByteArray delimiter = "--" + boundary;
        qsizetype from = request.body.indexOf(delimiter);
        while (from >= 0) {
            from += delimiter.size();
            // Two dashes right after a delimiter mark the closing delimiter, which ends the parts.
            if (request.body.mid(from, 2) == "--") {
                break;
            }
            const qsizetype next = request.body.indexOf(delimiter, from);
            if (next < 0) {
                break;
            }
            const QByteArray part = request.body.mid(from + 2, next - from - 4); // drop CRLF after delimiter and before next
            const qsizetype headersEnd = part.indexOf("\r\n\r\n");
            const QByteArray headers = part.left(headersEnd);
            const QByteArray content = part.mid(headersEnd + 4);
            const qsizetype nameAt = headers.indexOf("name=\"");
            const QByteArray name = headers.mid(nameAt + 6, headers.indexOf('"', nameAt + 6) - nameAt - 6);
            request.fields.insert(name, content);
            const qsizetype fileAt = headers.indexOf("filename=\"");
            // Only parts with a filename set fileName and fileType; with several file parts, the
            // last one wins.
            if (fileAt >= 0) {
                request.fileName = headers.mid(fileAt + 10, headers.indexOf('"', fileAt + 10) - fileAt - 10);
                // Searching a lower-cased copy finds the header in any letter case. The offset
                // still works on the original because lower-casing keeps the length the same.
                const qsizetype typeAt = headers.toLower().indexOf("content-type:");
                request.fileType = headers.mid(typeAt + 13).split('\r').value(0).trimmed();
            }
            from = next;
        }
    }

    Script m_script;
    QTcpServer m_server;
    QTimer m_stop;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    int m_waiting = 0;
    int m_mostAtOnce = 0;
};
