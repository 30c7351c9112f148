#pragma once

#include "data/core/error.h"

// A request to the chat-completions service that got no answer: the connection failed, timed
// out or was cancelled. The service's own refusals are DataIssue values instead; the voice
// controller tells the two apart.
class ChatCompletionsTransportError : public Error
{
public:
    enum class Kind {
        // No connection, a dropped connection, a name that does not resolve, a protocol fault.
        Failed,
        // The certificate or the TLS handshake failed; such an error is never ignored.
        Insecure,
        // Nothing arrived within the request's time-out.
        TimedOut,
        // The caller cancelled the request.
        Cancelled,
    };

    explicit ChatCompletionsTransportError(Kind kind);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};
