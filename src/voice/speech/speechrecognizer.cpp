/*
 * Maps a recogniser failure to the Chinese message shown to the user, testing domain and code in a
 * fixed order so the first match wins. The code-1700 row matches in any domain, and a failure that
 * no row matches gets the general message.
 */
#include "voice/speech/speechrecognizer.h"

#include "shell/platformtexts.h"
#include "voice/speech/speechtranscription.h"

SpeechRecognitionTask::~SpeechRecognitionTask() = default;
SpeechRecognizer::~SpeechRecognizer() = default;

QString voiceFailureMessage(const VoiceRecognitionFailure &failure)
{
    const QString assistant = QStringLiteral("kAFAssistantErrorDomain");
    const QString recognition = QStringLiteral("kLSRErrorDomain");
    if (failure.domain == SpeechServiceFailure::domain) {
        return PlatformTexts::speechServiceUnavailable();
    }
    if (failure.domain == assistant && failure.code == 1110) {
        return QStringLiteral("没有听到清晰语音，请靠近麦克风重新点击录音。");
    }
    if (failure.domain == recognition && failure.code == 201) {
        return QStringLiteral("系统听写未开启，请在系统设置的键盘中开启听写后重试。");
    }
    if (failure.code == 1700) {
        return QStringLiteral("语音识别未获授权，请在系统设置中允许Tamsel访问。");
    }
    if (failure.domain == recognition && failure.code == 102) {
        return QStringLiteral("系统中文语音资源尚未就绪，请联网后重试。");
    }
    return QStringLiteral("系统语音识别暂不可用，请检查网络或麦克风后重试。");
}
