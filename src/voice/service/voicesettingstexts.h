#pragma once

#include <QString>

// The texts of the voice settings form. The help texts describe this build: speech is turned
// into text by a service the user configures, and the key lives in the desktop keyring.
namespace VoiceSettingsTexts {
inline const QString title = QStringLiteral("AI语音输入");
inline const QString featureSwitch = QStringLiteral("开启AI语音输入");
inline const QString featureFooter = QStringLiteral("关闭后隐藏语音入口与Key配置，已保存的Key会保留。");
inline const QString deepSeekHeader = QStringLiteral("DeepSeek");
inline const QString keyConfigured = QStringLiteral("API Key已配置");
inline const QString keyMissing = QStringLiteral("未配置，AI语音输入不可用");
inline const QString keyReplacePlaceholder = QStringLiteral("输入新的Key以替换");
inline const QString keyName = QStringLiteral("API Key");
inline const QString modelLabel = QStringLiteral("模型");
inline const QString modelNote = QStringLiteral("默认使用deepseek-chat。也可填写此账号支持的DeepSeek模型名称。");
inline const QString defaultModel = QStringLiteral("deepseek-chat");
inline const QString save = QStringLiteral("保存配置");
inline const QString test = QStringLiteral("测试连接");
inline const QString testing = QStringLiteral("正在测试…");
inline const QString remove = QStringLiteral("移除Key并停用");
inline const QString messageName = QStringLiteral("结果");
inline const QString helpHeader = QStringLiteral("帮助与隐私");
inline const QString usageHeader = QStringLiteral("使用方式");
inline const QString privacyHeader = QStringLiteral("数据与隐私");
// Changed from the original: speech goes to the recognition service the user configures.
inline const QString usageFirst = QStringLiteral("点击「AI语音输入」开始说话，再次点击结束并自动整理。开始后10秒没有语音将自动关闭。"
                                                 "首次使用需先配置语音识别服务，每次最长约55秒。");
inline const QString usageSecond = QStringLiteral("可新增、修改或删除任务。修改和删除会先在本机匹配任务，并显示变更供核对；同名任务需选择。"
                                                  "删除只移入垃圾桶，操作完成可点提示中的「撤销」。新增没有日期就不设时间，重复安排和提醒要求保留在备注中。");
// Changed from the original: names the configured service instead of the system recogniser.
inline const QString privacyFirst
    = QStringLiteral("语音由你配置的语音识别服务转写，录音会发送到该服务；使用本机运行的服务时，录音不离开本机。"
                     "本次转写、当前时间和文件夹名称会发送到DeepSeek以识别操作。不会附带上传现有任务列表；已有任务匹配在本机完成。");
// Changed from the original: the desktop keyring, and no cloud sync of the key.
inline const QString privacySecond
    = QStringLiteral("Key仅存入本机密钥环，不随任务备份或同步文件夹同步。移除Key后无法使用此功能。AI请求费用由该Key的账号承担。");
inline const QString featureOff = QStringLiteral("AI语音输入已关闭，请先在设置中开启。");
inline const QString modelMissing = QStringLiteral("请填写模型名称。");
inline const QString saved = QStringLiteral("配置已保存。");
inline const QString testTranscript = QStringLiteral("这是一条连接测试，没有要添加的任务。");
inline const QString testContext = QStringLiteral("仅测试连接，不创建任务。");
inline const QString testSucceeded = QStringLiteral("连接成功，可以使用AI语音输入。");
inline const QString testFailedPrefix = QStringLiteral("连接失败。");
inline const QString removed = QStringLiteral("AI语音输入已停用。");
// The speech-to-text section of this build.
inline const QString speechHeader = QStringLiteral("语音识别服务");
inline const QString speechEndpoint = QStringLiteral("服务地址");
inline const QString speechModel = QStringLiteral("模型");
inline const QString speechKey = QStringLiteral("Key（可选）");
inline const QString speechTest = QStringLiteral("测试语音识别");
inline const QString speechNote = QStringLiteral("可使用本机运行的 whisper.cpp 等兼容 OpenAI 语音转写接口的服务。");
inline const QString speechEndpointInvalid = QStringLiteral("请填写有效的语音识别服务地址（https，或本机的http）。");
inline const QString speechKeyFailed = QStringLiteral("语音识别服务的Key保存失败，请检查密钥环权限。");
inline const QString speechKeyReadFailed = QStringLiteral("无法读取密钥环中的语音识别服务Key，请在设置中重新保存。");
inline const QString speechFailedPrefix = QStringLiteral("语音识别测试失败。");
inline const QString speechSucceeded = QStringLiteral("语音识别服务连接成功。");
inline const QString speechSucceededWithText = QStringLiteral("语音识别服务连接成功，识别结果：%1");
inline const QString speechNothingSent = QStringLiteral("测试音频未能发送到服务。");
inline const QString speechNetwork = QStringLiteral("无法连接语音识别服务，请检查服务地址。");
inline const QString speechTimedOut = QStringLiteral("语音识别服务响应超时。");
inline const QString speechInvalidResponse = QStringLiteral("语音识别服务的回复无法识别。");
inline const QString speechStatus = QStringLiteral("语音识别服务返回错误（HTTP %1）。");
} // namespace VoiceSettingsTexts
