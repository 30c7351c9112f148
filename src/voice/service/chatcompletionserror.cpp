/*
 * Gives each transport failure kind a fixed Chinese user-facing message, which the constructor
 * passes to Error while keeping the kind so callers can branch on it.
 */
#include "voice/service/chatcompletionserror.h"

namespace {

QString messageFor(ChatCompletionsTransportError::Kind kind)
{
    switch (kind) {
    case ChatCompletionsTransportError::Kind::Insecure:
        return QStringLiteral("无法与AI服务建立安全连接。");
    case ChatCompletionsTransportError::Kind::TimedOut:
        return QStringLiteral("AI服务响应超时。");
    case ChatCompletionsTransportError::Kind::Cancelled:
        return QStringLiteral("请求已取消。");
    case ChatCompletionsTransportError::Kind::Failed:
        break;
    }
    // Failed, and any value outside the enum, falls through to the generic connection message.
    return QStringLiteral("无法连接AI服务。");
}

} // namespace

ChatCompletionsTransportError::ChatCompletionsTransportError(Kind kind)
    : Error(messageFor(kind))
    , m_kind(kind)
{
}
