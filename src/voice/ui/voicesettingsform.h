#pragma once

#include "voice/service/chatcompletionscall.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class UserDefaults;
class VoiceKeyBackend;
class SpeechRecognitionTask;
class SpeechRecognizer;

// Enabled states and titles of the form's buttons, from the form's state.
struct VoiceSettingsControls
{
    bool saveEnabled = false;
    bool testEnabled = false;
    QString testTitle;
    bool removeShown = false;
    bool removeEnabled = false;
    bool speechTestEnabled = false;

    friend bool operator==(const VoiceSettingsControls &, const VoiceSettingsControls &) = default;
};

namespace VoiceSettingsRules {
// `keyringBusy`: a read, save or removal of the key is still waiting for the keyring.
[[nodiscard]] VoiceSettingsControls controls(bool configured, bool keyFieldEmpty, bool testing, bool speechTesting, bool keyringBusy = false);
// The key field's placeholder: replacing a stored key, or the vendor's key form.
[[nodiscard]] QString keyPlaceholder(bool configured);
// The model name to store: trimmed, 1 to 100 characters; nothing when unusable.
[[nodiscard]] std::optional<QString> modelName(const QString &typed);
// The model the connection test and requests use: the stored text, else the default.
[[nodiscard]] QString savedModel(const UserDefaults &defaults);
} // namespace VoiceSettingsRules

// The voice pane of the preferences: the feature switch, the DeepSeek key and model with save,
// connection test and removal, the speech-to-text service, and the help texts. It owns no data:
// the switch and names live in `defaults`, the keys in the keyring behind `keyBackend`.
class VoiceSettingsForm : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        UserDefaults *defaults = nullptr;
        std::shared_ptr<VoiceKeyBackend> keyBackend;
        // The keyring of the speech service's key; the same as `keyBackend` when not given.
        std::shared_ptr<VoiceKeyBackend> speechKeyBackend;
        // Shared by the application; the form never owns it.
        QNetworkAccessManager *network = nullptr;
        // Where the connection test is sent; the built-in service unless a test points elsewhere.
        QUrl chatUrl;
    };

    VoiceSettingsForm(Services services, bool includesFeatureToggle, QWidget *parent = nullptr);
    ~VoiceSettingsForm() override;

    void refresh();
    void save();
    void testConnection();
    void removeKey();
    void testSpeech();

    [[nodiscard]] bool isConfigured() const { return m_configured; }
    [[nodiscard]] bool isTesting() const { return m_testCall != nullptr || m_testReading; }
    [[nodiscard]] bool isSpeechTesting() const { return m_speechTask != nullptr || m_speechReading; }
    // A read, save or removal of the key waits for the keyring; the buttons wait with it.
    [[nodiscard]] bool isKeyringBusy() const { return m_keyringBusy; }
    [[nodiscard]] QString message() const { return m_message; }

Q_SIGNALS:
    // Each test ended (for tests and for anyone waiting on the outcome).
    void connectionTestFinished();
    void speechTestFinished();
    // A read, save or removal of the key was answered and shown.
    void keyringFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    void build();
    void update();
    void setMessage(const QString &text);
    void featureChanged();
    void cancelTests();
    void finishConnectionTest();
    void speechResult(const std::optional<struct SpeechRecognitionResult> &result, const std::optional<struct VoiceRecognitionFailure> &failure);
    void finishSpeechTest(const QString &message);
    void startConnectionTest(const QString &key);
    void startSpeechTest(const QString &key);
    void keyringDone();
    void saveDone(const std::optional<bool> &configured, const std::optional<QString> &error);
    void removeDone(const std::optional<QString> &error);

    Services m_services;
    const bool m_includesFeatureToggle;
    bool m_configured = false;
    QString m_message;
    QPointer<ChatCompletionsCall> m_testCall;
    std::shared_ptr<SpeechRecognizer> m_speechRecognizer;
    std::shared_ptr<SpeechRecognitionTask> m_speechTask;
    bool m_speechReplied = false;
    bool m_keyringBusy = false;
    // A refresh asked for while the keyring was busy runs when it is free.
    bool m_refreshAgain = false;
    // A test reading its key; the generation drops the answer of a cancelled read.
    bool m_testReading = false;
    bool m_speechReading = false;
    quint64 m_readGeneration = 0;
    quint64 m_speechGeneration = 0;
    QString m_speechText;

    QCheckBox *m_switch = nullptr;
    QLabel *m_switchFooter = nullptr;
    QWidget *m_featureBody = nullptr;
    QLabel *m_offLine = nullptr;
    QLabel *m_status = nullptr;
    QLineEdit *m_key = nullptr;
    QLineEdit *m_model = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_remove = nullptr;
    QLabel *m_messageLabel = nullptr;
    QLineEdit *m_speechEndpoint = nullptr;
    QLineEdit *m_speechModel = nullptr;
    QLineEdit *m_speechKey = nullptr;
    QPushButton *m_speechTest = nullptr;
};
