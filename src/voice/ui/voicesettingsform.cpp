/*
 * Edits the voice feature's settings: an on/off switch kept in UserDefaults, a chat-completions
 * key and model, and a speech transcription service's endpoint, model and key. Key reads and
 * writes run through VoiceKeyringTask, and m_keyringBusy lets only one of them run at a time.
 * update() derives every control's state from the form's flags through
 * VoiceSettingsRules::controls. Save, removal, the connection test and the speech test each start
 * a keyring call and end in a done or finish method that clears its flag, sets m_message and emits
 * a signal. Turning the feature off, a non-spontaneous hide and destruction all cancel running
 * tests; showing the form re-reads whether a key is stored.
 */
#include "voice/ui/voicesettingsform.h"

#include "data/core/error.h"
#include "data/model/dataissue.h"
#include "shell/fontscale.h"
#include "shell/prominentbuttonstyle.h"
#include "shell/formsection.h"
#include "shell/themecolors.h"
#include "shell/userdefaults.h"
#include "voice/rules/voicetaskrules.h"
#include "voice/service/chatcompletionscall.h"
#include "voice/service/chatcompletionserror.h"
#include "voice/service/speechkeystore.h"
#include "voice/service/voicekeyringtask.h"
#include "voice/service/voicekeystore.h"
#include "voice/service/voicekeytexts.h"
#include "voice/service/voicesettingstexts.h"
#include "voice/service/voicetaskservice.h"
#include "voice/speech/speechrecognizer.h"
#include "voice/speech/speechtranscription.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Read by update(), refresh paths and featureChanged(); a successful removal writes false here,
// which reaches featureChanged() through the valueChanged connection.
const QString enabledSetting = QStringLiteral("voiceAIEnabled");
const QString modelSetting = QStringLiteral("voiceAIModel");
// Upper bound, in characters, on the trimmed model name that modelName() accepts.
constexpr qsizetype maxModelLength = 100;

// Plain text format, so an error message from the keyring or a service is shown as written and
// never read as rich text.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A smaller (85 %) note in the placeholder colour, used for footers under fields and switches.
QLabel *noteLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    QFont font = label->font();
    scaleFont(font, 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The accessible name is the visible title; update() keeps the test button's accessible name in
// step when its title changes.
QPushButton *button(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *result = new QPushButton(text, parent);
    result->setObjectName(objectName);
    result->setAccessibleName(text);
    // Return in a field must not press a button of the hosting dialog.
    result->setAutoDefault(false);
    result->setDefault(false);
    return result;
}

// Predictive text and auto-capitalisation are off because keys, models and addresses must be typed
// exactly.
QLineEdit *field(const QString &objectName, const QString &accessibleName, QWidget *parent)
{
    auto *result = new QLineEdit(parent);
    result->setObjectName(objectName);
    result->setAccessibleName(accessibleName);
    result->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return result;
}

// A section of the form: its header over a rounded box; returns the box's content widget.
QWidget *addSection(QVBoxLayout *column, const QString &header, QWidget *parent)
{
    auto *section = new FormSection(header, parent);
    auto *content = new QWidget;
    section->addRow(content);
    column->addWidget(section);
    return content;
}

// A collapsible group: a disclosure button and the texts it shows.
QWidget *disclosure(const QString &title, const QStringList &texts, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toggle = new QToolButton(box);
    toggle->setText(title);
    toggle->setAccessibleName(title);
    toggle->setCheckable(true);
    // The group starts open, so the checked state and the down arrow agree before any toggle.
    toggle->setChecked(true);
    toggle->setArrowType(Qt::DownArrow);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setAutoRaise(true);
    layout->addWidget(toggle);
    auto *body = new QWidget(box);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 0, 0, 0);
    for (const QString &text : texts) {
        bodyLayout->addWidget(plainLabel(text, body));
    }
    layout->addWidget(body);
    // The body is the connection's context, so the connection ends when the body is destroyed.
    QObject::connect(toggle, &QToolButton::toggled, body, [toggle, body](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        body->setVisible(open);
    });
    return box;
}

// One second of 16 kHz mono audio: half a second of silence, then a tone the segmenter takes
// for voice, so the service really receives a request.
std::vector<float> silenceAndTone()
{
    // 16000 samples make one second at 16 kHz; indexes 0 to 7999 stay zero and 8000 to 15999 carry
    // the tone.
    constexpr int rate = 16000;
    std::vector<float> samples(rate, 0.0F);
    for (int i = rate / 2; i < rate; ++i) {
        // A 220 Hz sine at amplitude 0.4; at i = 8000 the phase is 2π·220·8000/16000 = 2π·110, so
        // the tone starts at a zero crossing.
        samples[size_t(i)] = float(0.4 * std::sin(2 * std::numbers::pi * 220.0 * i / rate));
    }
    return samples;
}

// Failures from any other domain get the general voice message; only speech-service failures are
// mapped here.
QString speechFailureText(const VoiceRecognitionFailure &failure)
{
    if (failure.domain != SpeechServiceFailure::domain) {
        return voiceFailureMessage(failure);
    }
    switch (failure.code) {
    case SpeechServiceFailure::Network:
        return VoiceSettingsTexts::speechNetwork;
    case SpeechServiceFailure::TimedOut:
        return VoiceSettingsTexts::speechTimedOut;
    case SpeechServiceFailure::ResponseTooLarge:
    case SpeechServiceFailure::InvalidResponse:
        return VoiceSettingsTexts::speechInvalidResponse;
    // 401 and 403 are taken as the service refusing the key.
    case 401:
    case 403:
        return SpeechTexts::invalidServiceKey;
    default:
        // Any other code, such as 500, is inserted into the status text.
        return VoiceSettingsTexts::speechStatus.arg(failure.code);
    }
}

} // namespace

namespace VoiceSettingsRules {

// Example: no key stored and a key typed (configured false, field not empty) gives save enabled,
// test disabled and remove hidden. While the keyring is busy, save, test, remove and the speech
// test are all disabled.
VoiceSettingsControls controls(bool configured, bool keyFieldEmpty, bool testing, bool speechTesting, bool keyringBusy)
{
    VoiceSettingsControls result;
    // With a key stored, an empty field may still be saved: the save then keeps the stored key and
    // writes the model and speech settings.
    result.saveEnabled = !testing && !keyringBusy && (configured || !keyFieldEmpty);
    result.testEnabled = !testing && !keyringBusy && configured;
    result.testTitle = testing ? VoiceSettingsTexts::testing : VoiceSettingsTexts::test;
    result.removeShown = configured;
    // Removal ignores whether a key is stored because removeShown already hides the button when
    // none is.
    result.removeEnabled = !testing && !keyringBusy;
    // The speech test depends neither on the chat key nor on the connection test, only on its own
    // run and on the keyring.
    result.speechTestEnabled = !speechTesting && !keyringBusy;
    return result;
}

// With a key stored, the placeholder offers replacement; otherwise it shows the store's key prefix
// as a hint of the expected form.
QString keyPlaceholder(bool configured)
{
    if (configured) {
        return VoiceSettingsTexts::keyReplacePlaceholder;
    }
    return QStringLiteral("输入API Key（%1…）").arg(VoiceKeyStore::keyPrefix());
}

// Example: "  my-model " gives "my-model"; an empty or whitespace-only entry, or one over 100
// characters after trimming, gives nullopt; exactly 100 is accepted.
std::optional<QString> modelName(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > maxModelLength) {
        return std::nullopt;
    }
    return trimmed;
}

// An unset or empty stored value falls back to the default model text.
QString savedModel(const UserDefaults &defaults)
{
    const QString stored = defaults.stringValue(modelSetting);
    return stored.isEmpty() ? VoiceSettingsTexts::defaultModel : stored;
}

} // namespace VoiceSettingsRules

// Needs defaults, a key backend and a network object, asserted in debug builds. An empty chat URL
// takes the service's endpoint, and a missing speech backend shares the chat key backend. Until
// refresh() answers, the key status shows m_configured as initialised.
VoiceSettingsForm::VoiceSettingsForm(Services services, bool includesFeatureToggle, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_includesFeatureToggle(includesFeatureToggle)
{
    Q_ASSERT(m_services.defaults && m_services.keyBackend && m_services.network);
    if (m_services.chatUrl.isEmpty()) {
        m_services.chatUrl = VoiceTaskService::endpoint();
    }
    if (!m_services.speechKeyBackend) {
        m_services.speechKeyBackend = m_services.keyBackend;
    }
    setObjectName(QStringLiteral("voiceSettingsForm"));
    setAccessibleName(VoiceSettingsTexts::title);
    build();
    // Feature changes made anywhere, including by this form's switch or a removal, come through
    // here.
    connect(m_services.defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == enabledSetting) {
            featureChanged();
        }
    });
    update();
}

VoiceSettingsForm::~VoiceSettingsForm()
{
    // Drops pending key-read answers by generation and stops any network call or speech task, so
    // no test result lands on the destroyed form.
    cancelTests();
}

void VoiceSettingsForm::build()
{
    // The sheet shows the pane's title above the form, and its sections look as the other panes'
    // do: the same margins, headers and rounded boxes.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(FormPage::kMargins);
    layout->setSpacing(FormPage::kSpacing);

    if (m_includesFeatureToggle) {
        // The switch's section has no header.
        QWidget *section = addSection(layout, QString(), this);
        auto *sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 0, 0, 0);
        m_switch = new QCheckBox(VoiceSettingsTexts::featureSwitch, section);
        m_switch->setObjectName(enabledSetting);
        m_switch->setAccessibleName(VoiceSettingsTexts::featureSwitch);
        m_switch->setChecked(m_services.defaults->boolValue(enabledSetting));
        // The switch only writes the setting; the valueChanged connection then calls
        // featureChanged(), so the switch and outside changes take one path.
        connect(m_switch, &QCheckBox::toggled, this, [this](bool on) { m_services.defaults->setValue(enabledSetting, on); });
        sectionLayout->addWidget(m_switch);
        m_switchFooter = noteLabel(VoiceSettingsTexts::featureFooter, section);
        sectionLayout->addWidget(m_switchFooter);
    }

    // Everything under this widget is hidden while the feature is off.
    m_featureBody = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_featureBody);
    bodyLayout->setContentsMargins(0, 0, 0, 0);

    bodyLayout->setSpacing(FormPage::kSpacing);
    QWidget *deepSeek = addSection(bodyLayout, VoiceSettingsTexts::deepSeekHeader, m_featureBody);
    auto *deepSeekLayout = new QVBoxLayout(deepSeek);
    deepSeekLayout->setContentsMargins(0, 0, 0, 0);
    m_status = plainLabel(QString(), deepSeek);
    m_status->setObjectName(QStringLiteral("voiceKeyStatus"));
    deepSeekLayout->addWidget(m_status);
    m_key = field(QStringLiteral("voiceAPIKey"), VoiceSettingsTexts::keyName, deepSeek);
    m_key->setEchoMode(QLineEdit::Password);
    // Each keystroke re-runs update(), so save becomes enabled as soon as a key is typed.
    connect(m_key, &QLineEdit::textChanged, this, &VoiceSettingsForm::update);
    deepSeekLayout->addWidget(m_key);
    auto *modelRow = new QHBoxLayout;
    auto *modelLabel = plainLabel(VoiceSettingsTexts::modelLabel, deepSeek);
    modelLabel->setWordWrap(false);
    m_model = field(QStringLiteral("voiceAIModel"), VoiceSettingsTexts::modelLabel, deepSeek);
    // The model field starts with the saved model, or the default when none is stored.
    m_model->setText(VoiceSettingsRules::savedModel(*m_services.defaults));
    modelLabel->setBuddy(m_model);
    modelRow->addWidget(modelLabel);
    modelRow->addWidget(m_model, 1);
    deepSeekLayout->addLayout(modelRow);
    deepSeekLayout->addWidget(noteLabel(VoiceSettingsTexts::modelNote, deepSeek));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_save = button(VoiceSettingsTexts::save, QStringLiteral("saveVoiceAI"), deepSeek);
    ProminentButtonStyle::apply(m_save);
    m_test = button(VoiceSettingsTexts::test, QStringLiteral("testVoiceAI"), deepSeek);
    m_remove = button(VoiceSettingsTexts::remove, QStringLiteral("removeVoiceAIKey"), deepSeek);
    // The remove button's text takes the theme's red; event() reapplies it when the palette
    // changes.
    QPalette removePalette = m_remove->palette();
    removePalette.setColor(QPalette::ButtonText, ThemeColors::forPalette(palette()).red);
    m_remove->setPalette(removePalette);
    connect(m_save, &QPushButton::clicked, this, &VoiceSettingsForm::save);
    connect(m_test, &QPushButton::clicked, this, &VoiceSettingsForm::testConnection);
    connect(m_remove, &QPushButton::clicked, this, &VoiceSettingsForm::removeKey);
    buttons->addWidget(m_save, 0, Qt::AlignVCenter);
    buttons->addWidget(m_test, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_remove, 0, Qt::AlignVCenter);
    deepSeekLayout->addLayout(buttons);
    m_messageLabel = plainLabel(QString(), deepSeek);
    m_messageLabel->setObjectName(QStringLiteral("voiceSettingsMessage"));
    // The message can be selected, so an error text can be copied.
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    deepSeekLayout->addWidget(m_messageLabel);

    QWidget *speech = addSection(bodyLayout, VoiceSettingsTexts::speechHeader, m_featureBody);
    auto *speechLayout = new QVBoxLayout(speech);
    speechLayout->setContentsMargins(0, 0, 0, 0);
    // The speech endpoint and model are prefilled from stored settings; the speech key field is
    // never prefilled and a typed key replaces the stored one.
    const SpeechServiceSettings speechSettings = SpeechServiceSettings::load(*m_services.defaults);
    // Labels get a minimum width of 72 so the three speech rows line up; the buddy links each
    // label to its field.
    const auto addRow = [speech, speechLayout](const QString &label, QLineEdit *edit) {
        auto *row = new QHBoxLayout;
        auto *text = plainLabel(label, speech);
        text->setWordWrap(false);
        text->setMinimumWidth(72);
        text->setBuddy(edit);
        row->addWidget(text);
        row->addWidget(edit, 1);
        speechLayout->addLayout(row);
    };
    m_speechEndpoint = field(QStringLiteral("voiceSpeechEndpoint"), VoiceSettingsTexts::speechEndpoint, speech);
    m_speechEndpoint->setPlaceholderText(QStringLiteral("http://127.0.0.1:8080/v1/audio/transcriptions"));
    m_speechEndpoint->setText(speechSettings.endpoint);
    addRow(VoiceSettingsTexts::speechEndpoint, m_speechEndpoint);
    m_speechModel = field(QStringLiteral("voiceSpeechModel"), VoiceSettingsTexts::speechModel, speech);
    m_speechModel->setPlaceholderText(SpeechServiceSettings::defaultModel);
    m_speechModel->setText(speechSettings.model);
    addRow(VoiceSettingsTexts::speechModel, m_speechModel);
    m_speechKey = field(QStringLiteral("voiceSpeechKey"), VoiceSettingsTexts::speechKey, speech);
    m_speechKey->setEchoMode(QLineEdit::Password);
    addRow(VoiceSettingsTexts::speechKey, m_speechKey);
    speechLayout->addWidget(noteLabel(VoiceSettingsTexts::speechNote, speech));
    auto *speechButtons = new QHBoxLayout;
    m_speechTest = button(VoiceSettingsTexts::speechTest, QStringLiteral("testVoiceSpeech"), speech);
    connect(m_speechTest, &QPushButton::clicked, this, &VoiceSettingsForm::testSpeech);
    speechButtons->addWidget(m_speechTest);
    speechButtons->addStretch(1);
    speechLayout->addLayout(speechButtons);

    const QStringList usage { VoiceSettingsTexts::usageFirst, VoiceSettingsTexts::usageSecond };
    const QStringList privacy { VoiceSettingsTexts::privacyFirst, VoiceSettingsTexts::privacySecond };
    // With the switch (settings pane) the help goes into one section of collapsible groups;
    // without it, usage and privacy each get their own section of plain labels.
    if (m_includesFeatureToggle) {
        QWidget *help = addSection(bodyLayout, VoiceSettingsTexts::helpHeader, m_featureBody);
        auto *helpLayout = new QVBoxLayout(help);
        helpLayout->setContentsMargins(0, 0, 0, 0);
        helpLayout->addWidget(disclosure(VoiceSettingsTexts::usageHeader, usage, help));
        helpLayout->addWidget(disclosure(VoiceSettingsTexts::privacyHeader, privacy, help));
    } else {
        for (const auto &[header, texts] : { std::pair { VoiceSettingsTexts::usageHeader, usage }, std::pair { VoiceSettingsTexts::privacyHeader, privacy } }) {
            QWidget *section = addSection(bodyLayout, header, m_featureBody);
            auto *sectionLayout = new QVBoxLayout(section);
            sectionLayout->setContentsMargins(0, 0, 0, 0);
            for (const QString &text : texts) {
                sectionLayout->addWidget(plainLabel(text, section));
            }
        }
    }
    layout->addWidget(m_featureBody);

    // Shown only while the feature is off and this form has no switch to turn it on.
    m_offLine = plainLabel(VoiceSettingsTexts::featureOff, this);
    m_offLine->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_offLine);
    layout->addStretch(1);
}

// Recomputes every control from the stored switch value, m_configured, the key field, the test
// flags, m_keyringBusy and m_message; each state change in this form ends here.
void VoiceSettingsForm::update()
{
    const bool on = m_services.defaults->boolValue(enabledSetting);
    // Blocking the switch's signals keeps this sync from writing the setting back through the
    // toggled connection.
    if (m_switch && m_switch->isChecked() != on) {
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(on);
    }
    m_featureBody->setVisible(on);
    m_offLine->setVisible(!on && !m_includesFeatureToggle);

    m_status->setText(m_configured ? VoiceSettingsTexts::keyConfigured : VoiceSettingsTexts::keyMissing);
    m_status->setForegroundRole(m_configured ? QPalette::WindowText : QPalette::PlaceholderText);
    m_key->setPlaceholderText(VoiceSettingsRules::keyPlaceholder(m_configured));

    // The rules receive isTesting() and isSpeechTesting(), so running tests also disable buttons.
    const VoiceSettingsControls controls = VoiceSettingsRules::controls(m_configured, m_key->text().isEmpty(), isTesting(), isSpeechTesting(), m_keyringBusy);
    // The fields wait with the keyring: a save clears what it stored when it is answered.
    for (QLineEdit *edit : { m_key, m_model, m_speechEndpoint, m_speechModel, m_speechKey }) {
        edit->setReadOnly(m_keyringBusy);
    }
    // A busy cursor signals that the keyring is being waited on.
    if (m_keyringBusy) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
    m_save->setEnabled(controls.saveEnabled);
    m_test->setEnabled(controls.testEnabled);
    m_test->setText(controls.testTitle);
    m_test->setAccessibleName(controls.testTitle);
    m_remove->setVisible(controls.removeShown);
    m_remove->setEnabled(controls.removeEnabled);
    m_speechTest->setEnabled(controls.speechTestEnabled);

    m_messageLabel->setText(m_message);
    // An empty message hides the label but still leaves it a fixed accessible name.
    m_messageLabel->setAccessibleName(m_message.isEmpty() ? VoiceSettingsTexts::messageName : m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
}

void VoiceSettingsForm::setMessage(const QString &text)
{
    // Stores the text and redraws at once; paths that set m_message directly end in update() or
    // keyringDone() instead.
    m_message = text;
    update();
}

namespace {

// What a keyring call answered: a value, or the keyring's message.
struct KeyAnswer
{
    // The factories each fill one member; save's worker can fill configured and error together
    // when the chat key was stored but the speech key failed.
    std::optional<QString> key;
    std::optional<bool> configured;
    std::optional<QString> error;

    static KeyAnswer ofKey(const QString &key) { return { key, std::nullopt, std::nullopt }; }
    static KeyAnswer ofConfigured(bool configured) { return { std::nullopt, configured, std::nullopt }; }
    static KeyAnswer ofError(const QString &error) { return { std::nullopt, std::nullopt, error }; }
};

// Runs one keyring call and reports its failure as the keyring's message; any other failure
// gets `otherFailure`, so the form never waits for an answer that cannot come.
template<typename Work>
KeyAnswer answerOf(Work work, const QString &otherFailure)
{
    // work must return a KeyAnswer; it runs on the keyring task's side and must not touch the
    // form.
    try {
        return work();
    } catch (const Error &error) {
        return KeyAnswer::ofError(error.message());
    } catch (...) {
        return KeyAnswer::ofError(otherFailure);
    }
}

} // namespace

// Reports only whether a key is stored, never its text. A call while the keyring is busy is
// remembered in m_refreshAgain and rerun by keyringDone() once the keyring is free and the feature
// is still on.
void VoiceSettingsForm::refresh()
{
    if (m_keyringBusy) {
        m_refreshAgain = true;
        return;
    }
    m_keyringBusy = true;
    update();
    // The backend is copied into the worker so that the worker never reads the form.
    const std::shared_ptr<VoiceKeyBackend> backend = m_services.keyBackend;
    VoiceKeyringTask::run<KeyAnswer>(
        this,
        [backend] { return answerOf([&] { return KeyAnswer::ofConfigured(!VoiceKeyStore(backend).readKey().isEmpty()); }, VoiceKeyTexts::keyReadFailed()); },
        [this](const KeyAnswer &answer) {
            // On an error, the message is shown and m_configured keeps its previous value.
            m_keyringBusy = false;
            if (answer.error) {
                m_message = *answer.error;
            } else if (answer.configured) {
                m_configured = *answer.configured;
            }
            keyringDone();
        });
}

// Redraws, signals listeners, and then runs one remembered refresh. The !m_keyringBusy check
// covers a keyringFinished slot that has already started another keyring call.
void VoiceSettingsForm::keyringDone()
{
    update();
    Q_EMIT keyringFinished();
    if (m_refreshAgain && !m_keyringBusy) {
        m_refreshAgain = false;
        if (m_services.defaults->boolValue(enabledSetting)) {
            refresh();
        }
    }
}

// Ignored while the keyring is busy or the connection test runs, so two writes never overlap.
void VoiceSettingsForm::save()
{
    if (m_keyringBusy || isTesting()) {
        return;
    }
    if (QWidget *focused = focusWidget()) {
        focused->clearFocus();
    }
    // An invalid model ends the save with a message, before any keyring call.
    const std::optional<QString> model = VoiceSettingsRules::modelName(m_model->text());
    if (!model) {
        setMessage(VoiceSettingsTexts::modelMissing);
        return;
    }
    // The speech address is checked before anything is stored, so a refused save changes nothing.
    const QString endpoint = m_speechEndpoint->text().trimmed();
    // An empty endpoint is allowed and is saved as empty; a non-empty one must parse through
    // speechEndpointUrl.
    if (!endpoint.isEmpty() && !speechEndpointUrl(endpoint)) {
        setMessage(VoiceSettingsTexts::speechEndpointInvalid);
        return;
    }
    m_keyringBusy = true;
    update();
    const std::shared_ptr<VoiceKeyBackend> backend = m_services.keyBackend;
    const std::shared_ptr<VoiceKeyBackend> speechBackend = m_services.speechKeyBackend;
    // The typed keys are copied now; the fields stay read-only until the answer, so the copies
    // match what is shown.
    const QString typedKey = m_key->text();
    const QString typedSpeechKey = m_speechKey->text();
    SpeechServiceSettings speech;
    speech.endpoint = endpoint;
    speech.model = m_speechModel->text().trimmed();
    // The settings follow a stored key even when the form closes meanwhile: they answer to the
    // settings store, which outlives the form.
    UserDefaults *defaults = m_services.defaults;
    VoiceKeyringTask::run<KeyAnswer>(
        defaults,
        [backend, speechBackend, typedKey, typedSpeechKey] {
            // An empty chat key field keeps the stored key, and configured comes from a read after
            // any write. The speech key is saved only when it is not blank after trimming. If the
            // chat key write fails, configured stays unset and the speech key is not written.
            KeyAnswer answer;
            try {
                const VoiceKeyStore store(backend);
                if (!typedKey.isEmpty()) {
                    store.saveKey(typedKey);
                }
                answer.configured = !store.readKey().isEmpty();
                if (!typedSpeechKey.trimmed().isEmpty()) {
                    SpeechKeyStore(speechBackend).saveKey(typedSpeechKey);
                }
            } catch (const Error &error) {
                answer.error = error.message();
            } catch (...) {
                answer.error = VoiceKeyTexts::keyAddFailed();
            }
            return answer;
        },
        [self = QPointer(this), defaults, model = *model, speech](const KeyAnswer &answer) {
            if (!answer.error) {
                defaults->setValue(modelSetting, model);
                speech.save(*defaults);
            }
            if (self) {
                self->saveDone(answer.configured, answer.error);
            }
        });
}

// On success, the fields are reloaded from what was stored and both key fields are emptied; on an
// error they keep the typed text so the user can retry.
void VoiceSettingsForm::saveDone(const std::optional<bool> &configured, const std::optional<QString> &error)
{
    m_keyringBusy = false;
    if (configured) {
        m_configured = *configured;
    }
    if (error) {
        m_message = *error;
    } else {
        const SpeechServiceSettings speech = SpeechServiceSettings::load(*m_services.defaults);
        m_speechEndpoint->setText(speech.endpoint);
        m_speechModel->setText(speech.model);
        m_speechKey->clear();
        m_key->clear();
        m_model->setText(VoiceSettingsRules::savedModel(*m_services.defaults));
        m_message = VoiceSettingsTexts::saved;
    }
    keyringDone();
}

// Runs in two stages: the stored key is read through the keyring, then the chat call is made with
// it. m_message is cleared first so an old result does not stay on screen.
void VoiceSettingsForm::testConnection()
{
    if (isTesting() || m_keyringBusy) {
        return;
    }
    if (QWidget *focused = focusWidget()) {
        focused->clearFocus();
    }
    m_message.clear();
    m_testReading = true;
    // Example: a test starts with generation 1 and is cancelled, which raises it to 2, and a new
    // test takes 3; the first read's answer carries 1 and is dropped.
    const quint64 generation = ++m_readGeneration;
    update();
    const std::shared_ptr<VoiceKeyBackend> backend = m_services.keyBackend;
    VoiceKeyringTask::run<KeyAnswer>(
        this, [backend] { return answerOf([&] { return KeyAnswer::ofKey(VoiceKeyStore(backend).readKey()); }, VoiceKeyTexts::keyReadFailed()); },
        [this, generation](const KeyAnswer &answer) {
            if (!m_testReading || generation != m_readGeneration) {
                return; // cancelled meanwhile: no message
            }
            m_testReading = false;
            if (answer.error) {
                setMessage(VoiceSettingsTexts::testFailedPrefix + *answer.error);
                Q_EMIT connectionTestFinished();
                return;
            }
            // With no key stored, the test runs with an empty key and the service's refusal
            // becomes the message.
            startConnectionTest(answer.key.value_or(QString()));
        });
}

void VoiceSettingsForm::startConnectionTest(const QString &key)
{
    // The saved configuration is tested, not unsaved edits in the fields.
    m_testCall = VoiceTaskService::extract(VoiceSettingsTexts::testTranscript, key, VoiceSettingsRules::savedModel(*m_services.defaults),
                                           VoiceSettingsTexts::testContext, *m_services.network, m_services.chatUrl, this);
    // The call's finished signal is the only way a started connection test reports.
    connect(m_testCall, &ChatCompletionsCall::finished, this, &VoiceSettingsForm::finishConnectionTest);
    update();
}

void VoiceSettingsForm::finishConnectionTest()
{
    // m_testCall is cleared first, so a second finished signal finds nothing. deleteLater is used
    // because this runs from the call's own signal.
    ChatCompletionsCall *call = m_testCall;
    if (!call) {
        return;
    }
    m_testCall = nullptr;
    call->deleteLater();
    try {
        // The reply must also parse as task proposals; the proposals are discarded, and an Error
        // from either step becomes the failure message.
        const QString answer = call->answer();
        (void)VoiceTaskRules::proposals(answer, {}, std::nullopt, QTimeZone::systemTimeZone(), std::nullopt);
        m_message = VoiceSettingsTexts::testSucceeded;
    } catch (const Error &error) {
        m_message = VoiceSettingsTexts::testFailedPrefix + error.message();
    }
    update();
    Q_EMIT connectionTestFinished();
}

// Removal stores an empty key. On success, the answer also turns the feature off through the
// stored setting.
void VoiceSettingsForm::removeKey()
{
    if (m_keyringBusy || isTesting()) {
        return;
    }
    m_keyringBusy = true;
    update();
    const std::shared_ptr<VoiceKeyBackend> backend = m_services.keyBackend;
    UserDefaults *defaults = m_services.defaults;
    // Like a save, a removal that the keyring carried out also switches the feature off when
    // the form has closed meanwhile.
    VoiceKeyringTask::run<KeyAnswer>(
        defaults,
        [backend] {
            return answerOf(
                [&] {
                    // An empty key is what refresh() and save() read as no key stored.
                    VoiceKeyStore(backend).saveKey(QString());
                    return KeyAnswer {};
                },
                VoiceKeyTexts::keyAddFailed());
        },
        [self = QPointer(this), defaults](const KeyAnswer &answer) {
            if (self) {
                self->removeDone(answer.error);
            }
            if (!answer.error) {
                defaults->setValue(enabledSetting, false);
            }
        });
}

void VoiceSettingsForm::removeDone(const std::optional<QString> &error)
{
    m_keyringBusy = false;
    if (error) {
        m_message = *error;
    } else {
        m_configured = false;
        m_key->clear();
        m_message = VoiceSettingsTexts::removed;
    }
    // A remembered refresh is dropped, since the key is known to be gone or the error is already
    // shown.
    m_refreshAgain = false;
    keyringDone();
}

// Ignored while a speech test runs or the keyring is busy.
void VoiceSettingsForm::testSpeech()
{
    if (isSpeechTesting() || m_keyringBusy) {
        return;
    }
    if (QWidget *focused = focusWidget()) {
        focused->clearFocus();
    }
    m_message.clear();
    UserDefaults *defaults = m_services.defaults;
    // This recognizer has no key provider and serves only to check availability; an unavailable
    // service ends the test before the keyring is touched.
    const TranscriptionSpeechRecognizer check([defaults] { return SpeechServiceSettings::load(*defaults); }, nullptr);
    if (!check.isAvailable()) {
        finishSpeechTest(VoiceSettingsTexts::speechFailedPrefix + check.unavailableMessage());
        return;
    }
    // The service's key comes from the keyring first, off the interface thread.
    m_speechReading = true;
    // Uses its own counter, so cancelling one test never drops the other test's key read.
    const quint64 generation = ++m_speechGeneration;
    update();
    const std::shared_ptr<VoiceKeyBackend> backend = m_services.speechKeyBackend;
    VoiceKeyringTask::run<KeyAnswer>(
        this, [backend] { return answerOf([&] { return KeyAnswer::ofKey(SpeechKeyStore(backend).readKey()); }, VoiceKeyTexts::keyReadFailed()); },
        [this, generation](const KeyAnswer &answer) {
            if (!m_speechReading || generation != m_speechGeneration) {
                return;
            }
            m_speechReading = false;
            if (answer.error) {
                finishSpeechTest(VoiceSettingsTexts::speechFailedPrefix + *answer.error);
                return;
            }
            startSpeechTest(answer.key.value_or(QString()));
        });
}

// Builds the recognizer that runs the test, its key provider returning the key just read. It
// resets the reply tracking and reports a refused start through finishSpeechTest().
void VoiceSettingsForm::startSpeechTest(const QString &key)
{
    UserDefaults *defaults = m_services.defaults;
    m_speechRecognizer = std::make_shared<TranscriptionSpeechRecognizer>([defaults] { return SpeechServiceSettings::load(*defaults); }, [key] { return key; });
    m_speechReplied = false;
    m_speechText.clear();
    try {
        if (!m_speechRecognizer->isAvailable()) {
            throw DataIssue(m_speechRecognizer->unavailableMessage());
        }
        // The callback captures this; finishSpeechTest() and cancelTests() release the task so it
        // cannot outlive its use.
        m_speechTask = m_speechRecognizer->startTask([this](const auto &result, const auto &failure) { speechResult(result, failure); });
    } catch (const Error &error) {
        m_speechRecognizer.reset();
        finishSpeechTest(VoiceSettingsTexts::speechFailedPrefix + error.message());
        return;
    }
    update();
    const std::vector<float> samples = silenceAndTone();
    // One buffer of 16000 mono frames at 16 kHz, followed by endAudio() to mark the end of the
    // input.
    VoiceAudioBuffer buffer;
    buffer.frameLength = qsizetype(samples.size());
    buffer.sampleRate = 16000;
    buffer.channelCount = 1;
    buffer.channels = { samples.data() };
    // The local copy keeps the task alive through append() and endAudio() even if a callback
    // clears m_speechTask meanwhile.
    const std::shared_ptr<SpeechRecognitionTask> task = m_speechTask;
    task->append(buffer);
    task->endAudio();
}

void VoiceSettingsForm::speechResult(const std::optional<SpeechRecognitionResult> &result, const std::optional<VoiceRecognitionFailure> &failure)
{
    // A failure ends the test whatever was heard before.
    if (failure) {
        finishSpeechTest(VoiceSettingsTexts::speechFailedPrefix + speechFailureText(*failure));
        return;
    }
    if (!result) {
        return;
    }
    // Partial results show that the service answered. Example: partials "he" and "llo" give
    // "hello" and the success text with it; the final result's own text is not appended.
    if (!result->isFinal) {
        m_speechReplied = true;
        m_speechText += result->text;
        return;
    }
    if (!m_speechReplied) {
        // Nothing reached the service: not a success.
        finishSpeechTest(VoiceSettingsTexts::speechFailedPrefix + VoiceSettingsTexts::speechNothingSent);
        return;
    }
    const QString heard = m_speechText.trimmed();
    finishSpeechTest(heard.isEmpty() ? VoiceSettingsTexts::speechSucceeded : VoiceSettingsTexts::speechSucceededWithText.arg(heard));
}

// Ends a speech test with a message whether it succeeded or failed, then emits speechTestFinished.
void VoiceSettingsForm::finishSpeechTest(const QString &message)
{
    // The task may be the caller: drop it only after this turn of the event loop.
    if (m_speechTask) {
        // The empty queued lambda owns the task and recognizer, so both are released when it runs
        // on a later turn of the event loop.
        QMetaObject::invokeMethod(
            this, [task = std::move(m_speechTask), recognizer = std::move(m_speechRecognizer)] {}, Qt::QueuedConnection);
    }
    // The resets also cover the paths that reach here with no task.
    m_speechTask.reset();
    m_speechRecognizer.reset();
    setMessage(message);
    Q_EMIT speechTestFinished();
}

// Turning on re-reads the key state; turning off empties the key field and stops any running
// tests.
void VoiceSettingsForm::featureChanged()
{
    if (m_services.defaults->boolValue(enabledSetting)) {
        refresh();
        return;
    }
    if (QWidget *focused = focusWidget()) {
        focused->clearFocus();
    }
    m_key->clear();
    cancelTests();
    update();
}

// Answers of pending key reads are dropped by raising the generation counter. The network call is
// disconnected before deletion so finishConnectionTest() never runs, and the speech task is
// cancelled and released without a message.
void VoiceSettingsForm::cancelTests()
{
    // A key read ends on its own; its answer is dropped.
    if (m_testReading) {
        m_testReading = false;
        ++m_readGeneration;
    }
    if (m_speechReading) {
        m_speechReading = false;
        ++m_speechGeneration;
    }
    if (ChatCompletionsCall *call = m_testCall) {
        // A cancelled test writes no message.
        m_testCall = nullptr;
        QObject::disconnect(call, nullptr, this, nullptr);
        delete call;
    }
    if (m_speechTask) {
        m_speechTask->cancel();
        m_speechTask.reset();
        m_speechRecognizer.reset();
    }
}

void VoiceSettingsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_services.defaults->boolValue(enabledSetting)) {
        refresh();
    }
}

void VoiceSettingsForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide, such as the system minimising the window, leaves tests running; only a
    // hide made by the application cancels them.
    if (!event->spontaneous()) {
        cancelTests();
        update();
    }
}

bool VoiceSettingsForm::event(QEvent *event)
{
    // m_remove is checked because palette events can arrive before build() has created the button.
    if (event->type() == QEvent::PaletteChange && m_remove) {
        QPalette removePalette = m_remove->palette();
        removePalette.setColor(QPalette::ButtonText, ThemeColors::forPalette(palette()).red);
        m_remove->setPalette(removePalette);
    }
    return QWidget::event(event);
}
