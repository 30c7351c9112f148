#pragma once

#include <QString>

// Key-store texts whose original wording names another platform's keychain, rewritten for the
// desktop's Secret Service keyring ("密钥环"). Kept together so they are easy to review.
namespace VoiceKeyTexts {

inline QString keyReadFailed()
{
    return QStringLiteral("无法读取密钥环中的AI Key，请在设置中重新保存。");
}

inline QString keyAddFailed()
{
    return QStringLiteral("AI Key保存失败，请检查密钥环权限。");
}

} // namespace VoiceKeyTexts
