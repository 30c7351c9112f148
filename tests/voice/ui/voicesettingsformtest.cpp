/*
 * Tests the voice settings form, which edits the AI chat key, model and on/off switch, plus the
 * speech service endpoint, model and optional key. The pure VoiceSettingsRules functions are
 * checked through data rows. The widget is checked through Fixture, which builds it in a dialog of
 * its own over two fake key backends, a UserDefaults instance and a chat URL. The fake backends
 * can hold keyring calls, and VoiceKeyringTask's pool is awaited, so tests can check that buttons
 * and fields wait, that second calls are refused, and what happens when the form is hidden or
 * destroyed mid-call. Fake chat and speech servers record their requests, so tests can check what
 * was sent.
 */
#include "accessibility.h"
#include "fakechatserver.h"
#include "fakespeechserver.h"
#include "fakevoicekeybackend.h"
#include "lookcomparison.h"

#include "shell/formsection.h"
#include "shell/themeprovider.h"
#include "shell/userdefaults.h"
#include "voice/service/speechkeystore.h"
#include "voice/service/voicekeyringtask.h"
#include "voice/service/voicesettingstexts.h"
#include "voice/speech/speechrecognizer.h"
#include "voice/speech/speechtranscription.h"
#include "voice/ui/voicesettingsform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A key that the form's check accepts, used wherever a stored or typed key must count as valid.
const QString validKey = u"sk-0123456789abcdef"_s;

// Wraps content as the single assistant message of a chat completion reply. Backslashes are
// escaped before quotes; in the other order, the backslashes added for quotes would be doubled
// again. For example, a"b becomes a\"b.
QByteArray chatAnswer(const QByteArray &content)
{
    QByteArray escaped = content;
    escaped.replace('\\', "\\\\").replace('"', "\\\"");
    return "{\"choices\":[{\"index\":0,\"message\":{\"role\":\"assistant\",\"content\":\"" + escaped + "\"},\"finish_reason\":\"stop\"}]}";
}

// The form in a window of its own, over fake keyrings and the test's settings file.
struct Fixture
{
    // keys backs the chat API key and speechKeys the optional speech service key. Both are shared
    // pointers, so the test can keep reading and steering the backends the form uses.
    std::shared_ptr<FakeVoiceKeyBackend> keys = std::make_shared<FakeVoiceKeyBackend>();
    std::shared_ptr<FakeVoiceKeyBackend> speechKeys = std::make_shared<FakeVoiceKeyBackend>();
    // Reads and writes the settings file under the XDG_CONFIG_HOME set in initTestCase.
    UserDefaults defaults;
    QNetworkAccessManager network;
    std::unique_ptr<QDialog> window;
    // Parented to window through its layout, so the pointer dangles once window is reset.
    VoiceSettingsForm *form = nullptr;

    // The enabled flag is written before create, so the form is built already on or off.
    explicit Fixture(bool on = true, const QUrl &chatUrl = QUrl(), bool toggle = true)
    {
        defaults.setValue(u"voiceAIEnabled"_s, on);
        create(chatUrl, toggle);
    }

    // An empty chatUrl becomes a local URL, so tests that never talk to a chat server still pass a
    // non-empty address. toggle decides whether the form shows its on/off checkbox. create ends
    // with idle, so the form's first keyring read has been answered before the test goes on.
    void create(const QUrl &chatUrl = QUrl(), bool toggle = true)
    {
        window = std::make_unique<QDialog>();
        auto *layout = new QVBoxLayout(window.get());
        VoiceSettingsForm::Services services { &defaults, keys, speechKeys, &network,
                                               chatUrl.isEmpty() ? QUrl(u"http://127.0.0.1:9/chat/completions"_s) : chatUrl };
        form = new VoiceSettingsForm(services, toggle, window.get());
        layout->addWidget(form);
        window->resize(560, 900);
        window->show();
        idle();
    }

    // Waits until the form's keyring call has been answered and shown.
    void idle() const { QTRY_VERIFY(!form->isKeyringBusy()); }

    // Makes the form re-read the keyring after a test changed the fake's stored item, then waits
    // for the answer.
    void refresh() const
    {
        form->refresh();
        idle();
    }

    template<typename T>
    T *child(const QString &name) const
    {
        return form->findChild<T *>(name);
    }
    // The accessors look children up by object name and return null when none matches; status
    // dereferences its label without checking.
    QLineEdit *key() const { return child<QLineEdit>(u"voiceAPIKey"_s); }
    QLineEdit *model() const { return child<QLineEdit>(u"voiceAIModel"_s); }
    QPushButton *saveButton() const { return child<QPushButton>(u"saveVoiceAI"_s); }
    QPushButton *testButton() const { return child<QPushButton>(u"testVoiceAI"_s); }
    QPushButton *removeButton() const { return child<QPushButton>(u"removeVoiceAIKey"_s); }
    QLabel *messageLabel() const { return child<QLabel>(u"voiceSettingsMessage"_s); }
    QString status() const { return child<QLabel>(u"voiceKeyStatus"_s)->text(); }
};

} // namespace

class VoiceSettingsFormTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        // A settings file of this test's own: other tests run beside it.
        QVERIFY(m_home.isValid());
        // Pointing XDG_CONFIG_HOME at the temporary directory gives UserDefaults a settings file
        // that lasts only as long as the test.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }

    // Each test starts with these settings unset, so the default model and an empty endpoint come
    // from the form and not from an earlier test.
    void init()
    {
        UserDefaults defaults;
        for (const QString &key : { u"voiceAIEnabled"_s, u"voiceAIModel"_s, SpeechServiceSettings::endpointSetting, SpeechServiceSettings::modelSetting }) {
            defaults.remove(key);
        }
    }

    // The pane once repeated the sheet's title, sat in grey group boxes and started 14 px
    // further left than the other panes.
    void looksAsTheOtherPanesDo_data()
    {
        QTest::addColumn<bool>("on");

        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    // The form must have no group boxes and no label repeating the sheet title, and it must use
    // the shared FormPage margins. Each visible section must start at the left margin; hidden
    // sections are not checked.
    void looksAsTheOtherPanesDo()
    {
        QFETCH(bool, on);
        Fixture fixture(on);

        QVERIFY(fixture.form->findChildren<QGroupBox *>().isEmpty());
        for (const QLabel *label : fixture.form->findChildren<QLabel *>()) {
            QVERIFY2(label->text() != VoiceSettingsTexts::title, "the sheet already shows the title");
        }
        QCOMPARE(fixture.form->layout()->contentsMargins(), FormPage::kMargins);
        const QList<FormSection *> sections = fixture.form->findChildren<FormSection *>();
        QVERIFY(!sections.isEmpty());
        for (const FormSection *section : sections) {
            if (section->isVisibleTo(fixture.form)) {
                QCOMPARE(section->mapTo(fixture.form, QPoint(0, 0)).x(), FormPage::kMargins.left());
            }
        }
    }

    // Save needs a stored key or a typed one, while test needs a stored key. During a test, save,
    // test and remove are disabled and the test button reads 正在测试…. Remove is shown only when a
    // key is configured.
    void controls_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("keyEmpty");
        QTest::addColumn<bool>("testing");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("test");
        QTest::addColumn<QString>("testTitle");
        QTest::addColumn<bool>("removeShown");
        QTest::addColumn<bool>("removeEnabled");
        QTest::newRow("nothing stored, nothing typed") << false << true << false << false << false << u"测试连接"_s << false << true;
        QTest::newRow("nothing stored, key typed") << false << false << false << true << false << u"测试连接"_s << false << true;
        QTest::newRow("stored, nothing typed") << true << true << false << true << true << u"测试连接"_s << true << true;
        QTest::newRow("stored, testing") << true << true << true << false << false << u"正在测试…"_s << true << false;
        QTest::newRow("stored, key typed, testing") << true << false << true << false << false << u"正在测试…"_s << true << false;
    }

    void controls()
    {
        QFETCH(bool, configured);
        QFETCH(bool, keyEmpty);
        QFETCH(bool, testing);
        // The fourth argument is false in every row. controlsWaitForTheKeyring passes a fifth.
        const VoiceSettingsControls c = VoiceSettingsRules::controls(configured, keyEmpty, testing, false);
        QTEST(c.saveEnabled, "save");
        QTEST(c.testEnabled, "test");
        QTEST(c.testTitle, "testTitle");
        QTEST(c.removeShown, "removeShown");
        QTEST(c.removeEnabled, "removeEnabled");
    }

    // Names are trimmed of surrounding spaces and line breaks, then must be 1 to 100 characters.
    // The limit applies after trimming, so 100 characters wrapped in spaces still pass.
    void modelName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("default") << u"deepseek-chat"_s << std::optional<QString>(u"deepseek-chat"_s);
        QTest::newRow("surrounding spaces and line breaks") << u"  deepseek-reasoner\n"_s << std::optional<QString>(u"deepseek-reasoner"_s);
        QTest::newRow("spaces only") << u"   "_s << std::optional<QString>();
        QTest::newRow("empty") << QString() << std::optional<QString>();
        QTest::newRow("100 characters") << QString(100, u'm') << std::optional<QString>(QString(100, u'm'));
        QTest::newRow("101 characters") << QString(101, u'm') << std::optional<QString>();
        QTest::newRow("100 characters inside spaces") << (u" "_s + QString(100, u'm') + u" "_s) << std::optional<QString>(QString(100, u'm'));
    }

    void modelName()
    {
        QFETCH(QString, typed);
        QTEST(VoiceSettingsRules::modelName(typed), "expected");
    }

    void keyPlaceholder()
    {
        QCOMPARE(VoiceSettingsRules::keyPlaceholder(true), u"输入新的Key以替换"_s);
        QCOMPARE(VoiceSettingsRules::keyPlaceholder(false), u"输入API Key（sk-…）"_s);
    }

    // The form starts with AI off, so the fields are hidden. Turning the setting on from outside
    // shows them at once. After the keyring read, the status says configured, the key field stays
    // empty and masked, and the model shows its default.
    void showsStoredStateAndHidesWhenOff()
    {
        Fixture f(false);
        f.keys->item = validKey.toUtf8();
        QVERIFY(!f.key()->isVisible());
        f.defaults.setValue(u"voiceAIEnabled"_s, true);
        QVERIFY(f.key()->isVisible());
        f.idle();
        QCOMPARE(f.status(), u"API Key已配置"_s);
        QVERIFY(f.key()->text().isEmpty()); // the stored key is never shown back
        QCOMPARE(f.key()->echoMode(), QLineEdit::Password);
        QCOMPARE(f.model()->text(), u"deepseek-chat"_s);
        QVERIFY(f.removeButton()->isVisible());
    }

    void offWithoutSwitchShowsTheLine()
    {
        // The setting is written before the fixture so the form starts off. Without the switch,
        // the form shows a line pointing to the settings instead.
        UserDefaults().setValue(u"voiceAIEnabled"_s, false);
        Fixture f(false, QUrl(), false);
        QVERIFY(f.form->findChild<QCheckBox *>(u"voiceAIEnabled"_s) == nullptr);
        QVERIFY(Accessibility::find(f.form, QAccessible::StaticText, u"AI语音输入已关闭，请先在设置中开启。"_s) != nullptr);
    }

    // An empty key field keeps the stored key. An invalid key, or a blank or over-long model,
    // refuses the whole save and leaves both key and model as they were.
    void save_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("typedKey");
        QTest::addColumn<QString>("typedModel");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("storedAfter");
        QTest::addColumn<QString>("modelAfter");
        QTest::newRow("new key") << QByteArray() << validKey << u" deepseek-chat "_s << u"配置已保存。"_s << validKey.toUtf8() << u"deepseek-chat"_s;
        QTest::newRow("empty key field keeps the stored key")
            << QByteArray("sk-old") << QString() << u"deepseek-reasoner"_s << u"配置已保存。"_s << QByteArray("sk-old") << u"deepseek-reasoner"_s;
        QTest::newRow("invalid key saves nothing") << QByteArray("sk-old") << u"not a key"_s << u"deepseek-reasoner"_s << u"请填写有效的DeepSeek API Key。"_s
                                                   << QByteArray("sk-old") << QString();
        QTest::newRow("blank model saves nothing") << QByteArray() << validKey << u"   "_s << u"请填写模型名称。"_s << QByteArray() << QString();
        QTest::newRow("long model saves nothing") << QByteArray() << validKey << QString(101, u'x') << u"请填写模型名称。"_s << QByteArray() << QString();
    }

    void save()
    {
        QFETCH(QByteArray, stored);
        Fixture f;
        // A key is stored only for rows that have one, and refresh makes the form read it before
        // anything is typed.
        if (!stored.isEmpty()) {
            f.keys->item = stored;
            f.refresh();
        }
        QFETCH(QString, typedKey);
        QFETCH(QString, typedModel);
        f.key()->setText(typedKey);
        f.model()->setText(typedModel);
        // Save is enabled even in the failing rows, so the refusal comes from save itself and
        // shows as a message.
        QVERIFY(f.saveButton()->isEnabled());
        f.saveButton()->click();
        f.idle();
        QTEST(f.messageLabel()->text(), "message");
        QVERIFY(f.messageLabel()->isVisible());
        QFETCH(QByteArray, storedAfter);
        // An absent stored item compares as an empty array.
        QCOMPARE(f.keys->item.value_or(QByteArray()), storedAfter);
        QTEST(f.defaults.stringValue(u"voiceAIModel"_s), "modelAfter");
        if (f.form->message() == u"配置已保存。"_s) {
            QVERIFY(f.key()->text().isEmpty());
            QCOMPARE(f.status(), u"API Key已配置"_s);
        } else {
            QCOMPARE(f.key()->text(), typedKey); // a refused save leaves the fields as they were
        }
    }

    void saveNeedsAKey()
    {
        Fixture f;
        QCOMPARE(f.status(), u"未配置，AI语音输入不可用"_s);
        QVERIFY(!f.saveButton()->isEnabled());
        QVERIFY(!f.testButton()->isEnabled());
        QVERIFY(!f.removeButton()->isVisible());
        f.key()->setText(u"s"_s);
        QVERIFY(f.saveButton()->isEnabled());
    }

    void returnInAFieldDoesNothing()
    {
        Fixture f;
        // A default button is added to the dialog so that a Return keypress has something it could
        // trigger. Return in either field must neither store a key nor set a message.
        auto *accept = new QPushButton(u"好"_s, f.window.get());
        accept->setDefault(true);
        f.window->layout()->addWidget(accept);
        QSignalSpy accepted(f.window.get(), &QDialog::accepted);
        f.key()->setText(validKey);
        f.key()->setFocus();
        QTest::keyClick(f.key(), Qt::Key_Return);
        f.model()->setFocus();
        QTest::keyClick(f.model(), Qt::Key_Return);
        QVERIFY(!f.keys->item.has_value());
        QVERIFY(f.form->message().isEmpty());
    }

    // For an answer the rules refuse, the exact text is not fixed; only its 连接失败。 prefix is
    // checked.
    void connectionTest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("no actions") << 200 << chatAnswer(R"({"actions":[]})") << u"连接成功，可以使用AI语音输入。"_s;
        QTest::newRow("refused key") << 401 << QByteArray("{}") << u"连接失败。API Key无效或无权访问，请检查AI设置。"_s;
        QTest::newRow("answer the rules refuse") << 200 << chatAnswer("<img src=file:///etc/passwd>") << QString();
    }

    void connectionTest()
    {
        FakeChatServer server;
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server.setReply(FakeChatServer::reply(status, body));
        Fixture f(true, server.url());
        f.keys->item = validKey.toUtf8();
        // A saved model is set and a different, unsaved one is typed. The test must use the saved
        // model and touch the keyring with a single find.
        f.defaults.setValue(u"voiceAIModel"_s, u"saved-model"_s);
        f.refresh();
        f.model()->setText(u"unsaved-model"_s);
        QSignalSpy finished(f.form, &VoiceSettingsForm::connectionTestFinished);
        // Clearing operations after refresh leaves only the keyring calls the connection test
        // makes.
        f.keys->operations.clear();
        f.testButton()->click();
        QVERIFY(finished.wait(10000));
        QFETCH(QString, message);
        if (message.isEmpty()) {
            QVERIFY2(f.form->message().startsWith(u"连接失败。"_s), qPrintable(f.form->message()));
        } else {
            QCOMPARE(f.form->message(), message);
        }
        // Plain text format keeps markup in a reply from being rendered in the label.
        QCOMPARE(f.messageLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!f.form->isTesting());
        QCOMPARE(f.testButton()->text(), u"测试连接"_s);
        QVERIFY(f.testButton()->isEnabled());
        // The saved model was tested, and nothing was changed.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(server.requests().first().body.contains("\"saved-model\""));
        QCOMPARE(f.keys->operations, QStringList { u"find"_s });
        QCOMPARE(f.defaults.stringValue(u"voiceAIModel"_s), u"saved-model"_s);
    }

    void hidingCancelsTheTest()
    {
        FakeChatServer server;
        // A silent reply never answers, so the test stays in progress until the window is hidden.
        FakeChatServer::Reply silent;
        silent.silent = true;
        server.setReply(silent);
        Fixture f(true, server.url());
        f.keys->item = validKey.toUtf8();
        f.refresh();
        f.testButton()->click();
        QVERIFY(f.form->isTesting());
        QCOMPARE(f.testButton()->text(), u"正在测试…"_s);
        QVERIFY(!f.testButton()->isEnabled());
        QVERIFY(!f.saveButton()->isEnabled());
        QVERIFY(!f.removeButton()->isEnabled());
        // Waiting for the request makes sure it is in flight before the hide cancels it.
        QTRY_COMPARE(server.requests().size(), 1);
        f.window->hide();
        QVERIFY(!f.form->isTesting());
        // The short wait gives any late result a chance to arrive; none may set a message.
        QTest::qWait(50);
        QVERIFY(f.form->message().isEmpty());
    }

    void switchingOffCancelsTheTestAndClearsTheKey()
    {
        FakeChatServer server;
        FakeChatServer::Reply silent;
        silent.silent = true;
        server.setReply(silent);
        Fixture f(true, server.url());
        f.keys->item = validKey.toUtf8();
        f.refresh();
        f.testButton()->click();
        f.key()->setText(u"sk-typed"_s);
        // Turning AI off mid-test cancels the test, clears and hides the typed key, and leaves the
        // stored key untouched.
        f.defaults.setValue(u"voiceAIEnabled"_s, false);
        QVERIFY(!f.form->isTesting());
        QVERIFY(f.key()->text().isEmpty());
        QVERIFY(!f.key()->isVisible());
        QCOMPARE(f.keys->item.value_or(QByteArray()), validKey.toUtf8());
    }

    void removeKey_data()
    {
        QTest::addColumn<std::optional<FakeVoiceKeyBackend::Status>>("removeStatus");
        QTest::addColumn<QString>("message");
        // A nullopt status lets removal succeed, while Failed makes the fake keyring refuse it.
        QTest::newRow("removed") << std::optional<FakeVoiceKeyBackend::Status>() << u"AI语音输入已停用。"_s;
        QTest::newRow("keyring fails") << std::optional(FakeVoiceKeyBackend::Status::Failed) << QString();
    }

    void removeKey()
    {
        Fixture f;
        f.keys->item = validKey.toUtf8();
        f.refresh();
        QFETCH(std::optional<FakeVoiceKeyBackend::Status>, removeStatus);
        f.keys->removeStatus = removeStatus;
        f.removeButton()->click();
        f.idle();
        QFETCH(QString, message);
        // When removal fails, some message is shown, AI stays on and the key still counts as
        // configured.
        if (message.isEmpty()) {
            QVERIFY(!f.form->message().isEmpty());
            QVERIFY(f.defaults.boolValue(u"voiceAIEnabled"_s));
            QVERIFY(f.form->isConfigured());
            return;
        }
        QCOMPARE(f.form->message(), message);
        QVERIFY(!f.keys->item.has_value());
        QVERIFY(!f.defaults.boolValue(u"voiceAIEnabled"_s));
        QVERIFY(!f.key()->isVisible());
        // On again while the sheet stayed open: not configured, and the message is still there.
        f.form->findChild<QCheckBox *>(u"voiceAIEnabled"_s)->click();
        QVERIFY(f.key()->isVisible());
        f.idle();
        QCOMPARE(f.status(), u"未配置，AI语音输入不可用"_s);
        QCOMPARE(f.messageLabel()->text(), message);
    }

    void accessibleControls()
    {
        // The form starts off with a stored key and is turned on through the accessible toggle.
        // Each field and button must then be found by its Chinese accessible name, and save must
        // work through the accessible press action.
        Fixture f(false);
        f.keys->item = validKey.toUtf8();
        QAccessibleInterface *toggle = Accessibility::find(f.form, QAccessible::CheckBox, u"开启AI语音输入"_s);
        QVERIFY(toggle);
        QVERIFY(Accessibility::doAction(toggle, QAccessibleActionInterface::toggleAction()));
        QVERIFY(f.defaults.boolValue(u"voiceAIEnabled"_s));
        f.idle();
        for (const QString &name : { u"API Key"_s, u"模型"_s, u"服务地址"_s, u"Key（可选）"_s }) {
            QVERIFY2(!Accessibility::findAll(f.form, QAccessible::EditableText, name).isEmpty(), qPrintable(name));
        }
        for (const QString &name : { u"测试连接"_s, u"移除Key并停用"_s, u"测试语音识别"_s }) {
            QVERIFY2(Accessibility::find(f.form, QAccessible::Button, name) != nullptr, qPrintable(name));
        }
        // The help groups fold and unfold.
        for (const QString &name : { u"使用方式"_s, u"数据与隐私"_s }) {
            // A help group may be exposed as either a checkbox or a button, so both roles are
            // tried. On failure, the message lists the checkbox names.
            QAccessibleInterface *group = Accessibility::find(f.form, QAccessible::CheckBox, name);
            if (!group) {
                group = Accessibility::find(f.form, QAccessible::Button, name);
            }
            QVERIFY2(group, qPrintable(Accessibility::namesOf(f.form, QAccessible::CheckBox).join(u',')));
        }
        QVERIFY(Accessibility::find(f.form, QAccessible::StaticText, VoiceSettingsTexts::privacyFirst));
        f.model()->setText(u"deepseek-reasoner"_s);
        QAccessibleInterface *save = Accessibility::find(f.form, QAccessible::Button, u"保存配置"_s);
        QVERIFY(save);
        QVERIFY(Accessibility::doAction(save, QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(f.defaults.stringValue(u"voiceAIModel"_s), u"deepseek-reasoner"_s);
        QVERIFY(Accessibility::find(f.form, QAccessible::StaticText, u"配置已保存。"_s) != nullptr);
    }

    // The endpoint is trimmed and must be https, or plain http to the local machine; an empty
    // endpoint saves as empty. A refused endpoint saves neither the speech key nor the speech
    // model.
    void speechSettingsSave_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("endpointAfter");
        QTest::newRow("local server") << u" http://127.0.0.1:8080/v1/audio/transcriptions "_s << u"配置已保存。"_s
                                      << u"http://127.0.0.1:8080/v1/audio/transcriptions"_s;
        QTest::newRow("https service") << u"https://speech.example.com/v1/audio/transcriptions"_s << u"配置已保存。"_s
                                       << u"https://speech.example.com/v1/audio/transcriptions"_s;
        QTest::newRow("plain http to another host") << u"http://speech.example.com/v1"_s << u"请填写有效的语音识别服务地址（https，或本机的http）。"_s
                                                    << QString();
        QTest::newRow("empty") << QString() << u"配置已保存。"_s << QString();
    }

    void speechSettingsSave()
    {
        Fixture f;
        f.keys->item = validKey.toUtf8();
        f.refresh();
        QFETCH(QString, endpoint);
        f.child<QLineEdit>(u"voiceSpeechEndpoint"_s)->setText(endpoint);
        f.child<QLineEdit>(u"voiceSpeechModel"_s)->setText(u"large-v3"_s);
        f.child<QLineEdit>(u"voiceSpeechKey"_s)->setText(u" local-key "_s);
        f.saveButton()->click();
        f.idle();
        QTEST(f.form->message(), "message");
        QFETCH(QString, endpointAfter);
        QCOMPARE(f.defaults.stringValue(SpeechServiceSettings::endpointSetting), endpointAfter);
        const bool saved = f.form->message() == u"配置已保存。"_s;
        QCOMPARE(f.speechKeys->item.value_or(QByteArray()), saved ? QByteArray("local-key") : QByteArray());
        QCOMPARE(f.defaults.stringValue(SpeechServiceSettings::modelSetting), saved ? u"large-v3"_s : QString());
        // A successful save clears the speech key field, while a refused one leaves the typed key
        // there.
        QCOMPARE(f.child<QLineEdit>(u"voiceSpeechKey"_s)->text().isEmpty(), saved);
    }

    void speechTest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The heard text, markup included, is reported verbatim and shown as plain text.
        QTest::newRow("heard") << 200 << QByteArray(R"({"text":"<b>滴</b>"})") << u"语音识别服务连接成功，识别结果：<b>滴</b>"_s;
        QTest::newRow("heard nothing") << 200 << QByteArray(R"({"text":""})") << u"语音识别服务连接成功。"_s;
        QTest::newRow("refused key") << 401 << QByteArray("{}") << (u"语音识别测试失败。"_s + SpeechTexts::invalidServiceKey);
        QTest::newRow("server error") << 500 << QByteArray("{}") << u"语音识别测试失败。语音识别服务返回错误（HTTP 500）。"_s;
        QTest::newRow("not json") << 200 << QByteArray("<html>") << u"语音识别测试失败。语音识别服务的回复无法识别。"_s;
    }

    void speechTest()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The fake server answers every request with the row's status and body.
        FakeSpeechServer server([status, body](int, const FakeSpeechServer::Request &) { return FakeSpeechServer::Answer { status, body }; });
        QVERIFY(server.isListening());
        Fixture f;
        f.defaults.setValue(SpeechServiceSettings::endpointSetting, server.url());
        f.speechKeys->item = QByteArray("local-key");
        QSignalSpy finished(f.form, &VoiceSettingsForm::speechTestFinished);
        f.child<QPushButton>(u"testVoiceSpeech"_s)->click();
        // The finished signal may fire before wait is called, so the count is checked first.
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        QTEST(f.form->message(), "message");
        QCOMPARE(f.messageLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!f.form->isSpeechTesting());
        QVERIFY(f.child<QPushButton>(u"testVoiceSpeech"_s)->isEnabled());
        // One WAV file of 16 kHz mono audio went out, with the saved key.
        QCOMPARE(server.requests().size(), 1);
        const FakeSpeechServer::Request &request = server.requests().first();
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer local-key"));
        // The audio goes out as a multipart field named file, whose WAV header parseWav reads.
        const FakeSpeechServer::Wav wav = FakeSpeechServer::parseWav(request.fields.value("file"));
        QVERIFY(wav.valid);
        QCOMPARE(wav.rate, 16000u);
    }

    void speechTestWithoutService()
    {
        // With no endpoint set, speechTestFinished fires at once, before click returns, with the
        // not-configured message.
        Fixture f;
        QSignalSpy finished(f.form, &VoiceSettingsForm::speechTestFinished);
        f.child<QPushButton>(u"testVoiceSpeech"_s)->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(f.form->message(), u"语音识别测试失败。"_s + SpeechTexts::serviceNotConfigured);
    }

    void controlsWaitForTheKeyring_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("keyEmpty");
        QTest::newRow("nothing stored, key typed") << false << false;
        QTest::newRow("stored, nothing typed") << true << true;
        QTest::newRow("stored, key typed") << true << false;
    }

    void controlsWaitForTheKeyring()
    {
        QFETCH(bool, configured);
        QFETCH(bool, keyEmpty);
        // The fifth argument marks the keyring as busy. Every action is then disabled, the test
        // title stays normal, and remove is still shown only when a key is configured.
        const VoiceSettingsControls c = VoiceSettingsRules::controls(configured, keyEmpty, false, false, true);
        QVERIFY(!c.saveEnabled);
        QVERIFY(!c.testEnabled);
        QVERIFY(!c.removeEnabled);
        QVERIFY(!c.speechTestEnabled);
        QCOMPARE(c.testTitle, u"测试连接"_s);
        QCOMPARE(c.removeShown, configured);
    }

    // A keyring that takes its time (a locked collection waiting for its prompt): the form
    // stays responsive, waits with its buttons, refuses a second call, and then shows the answer.
    void saveWaitsForASlowKeyring()
    {
        Fixture f;
        // hold makes the fake keep each keyring call waiting until release.
        f.keys->hold();
        f.key()->setText(validKey);
        f.model()->setText(u"deepseek-reasoner"_s);
        f.saveButton()->click();
        QVERIFY(f.form->isKeyringBusy());
        QTRY_COMPARE(f.keys->waiting(), 1);
        for (QPushButton *button : { f.saveButton(), f.testButton(), f.child<QPushButton>(u"testVoiceSpeech"_s) }) {
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        }
        QVERIFY(f.key()->isReadOnly());
        QVERIFY(f.model()->isReadOnly());
        QCOMPARE(f.form->cursor().shape(), Qt::BusyCursor);
        QVERIFY(f.form->message().isEmpty());
        QVERIFY(f.defaults.stringValue(u"voiceAIModel"_s).isEmpty());
        // No second call while the first waits, from any button.
        f.form->save();
        f.form->removeKey();
        f.form->testConnection();
        QVERIFY(!f.form->isTesting());
        QTest::qWait(20);
        QCOMPARE(f.keys->waiting(), 1);
        f.keys->release();
        f.idle();
        QCOMPARE(f.form->message(), u"配置已保存。"_s);
        QCOMPARE(f.keys->item.value_or(QByteArray()), validKey.toUtf8());
        // A single add shows that the held save was carried out once and not repeated.
        QCOMPARE(f.keys->adds, 1);
        QCOMPARE(f.defaults.stringValue(u"voiceAIModel"_s), u"deepseek-reasoner"_s);
        QVERIFY(f.key()->text().isEmpty());
        QVERIFY(!f.key()->isReadOnly());
        // With WA_SetCursor cleared, the busy cursor has been unset rather than replaced by
        // another cursor.
        QVERIFY(!f.form->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(f.status(), u"API Key已配置"_s);
        QVERIFY(f.testButton()->isEnabled());
    }

    void removeWaitsForASlowKeyring()
    {
        Fixture f;
        f.keys->item = validKey.toUtf8();
        f.refresh();
        f.keys->hold();
        f.removeButton()->click();
        QVERIFY(f.form->isKeyringBusy());
        QVERIFY(!f.removeButton()->isEnabled());
        // While removal waits, AI stays enabled; it turns off only after the keyring has answered.
        QVERIFY(f.defaults.boolValue(u"voiceAIEnabled"_s));
        f.keys->release();
        f.idle();
        QCOMPARE(f.form->message(), u"AI语音输入已停用。"_s);
        QVERIFY(!f.keys->item.has_value());
        QVERIFY(!f.defaults.boolValue(u"voiceAIEnabled"_s));
    }

    void hidingDuringTheTestsKeyReadWritesNothing()
    {
        FakeChatServer server;
        Fixture f(true, server.url());
        f.keys->item = validKey.toUtf8();
        f.refresh();
        // The test's key read is held, then the window is hidden. Cancelling must keep the request
        // from ever going out and leave no message.
        f.keys->hold();
        f.testButton()->click();
        QVERIFY(f.form->isTesting());
        QCOMPARE(f.testButton()->text(), u"正在测试…"_s);
        QTRY_COMPARE(f.keys->waiting(), 1);
        f.window->hide();
        QVERIFY(!f.form->isTesting());
        f.keys->release();
        // waitForDone lets the released pool task finish before the check that its result was
        // dropped.
        VoiceKeyringTask::pool().waitForDone();
        QTest::qWait(50);
        QVERIFY(f.form->message().isEmpty());
        QVERIFY(server.requests().isEmpty());
    }

    // The sheet replaces its pane content on every pane change: a form can go while the keyring
    // still works for it. A save or removal the keyring carried out still takes its settings.
    void destroyedWhileTheKeyringWorks_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("save") << u"save"_s;
        QTest::newRow("remove") << u"remove"_s;
        QTest::newRow("connection test") << u"test"_s;
        QTest::newRow("refresh") << u"refresh"_s;
    }

    void destroyedWhileTheKeyringWorks()
    {
        Fixture f;
        QFETCH(QString, action);
        // Every action but save needs a stored key first. The window is then destroyed, taking the
        // form with it, while the held call waits.
        if (action != u"save"_s) {
            f.keys->item = validKey.toUtf8();
            f.refresh();
        }
        f.keys->hold();
        if (action == u"save"_s) {
            f.key()->setText(validKey);
            f.model()->setText(u"deepseek-reasoner"_s);
            f.form->save();
        } else if (action == u"remove"_s) {
            f.form->removeKey();
        } else if (action == u"test"_s) {
            f.form->testConnection();
        } else {
            f.form->refresh();
        }
        QTRY_COMPARE(f.keys->waiting(), 1);
        f.window.reset();
        f.keys->release();
        VoiceKeyringTask::pool().waitForDone();
        // A save or removal the keyring finished still writes its settings, with no form left to
        // show them. A test or refresh changes nothing, and the stored key remains.
        if (action == u"save"_s) {
            QTRY_COMPARE(f.defaults.stringValue(u"voiceAIModel"_s), u"deepseek-reasoner"_s);
            QCOMPARE(f.keys->item.value_or(QByteArray()), validKey.toUtf8());
        } else if (action == u"remove"_s) {
            QTRY_VERIFY(!f.defaults.boolValue(u"voiceAIEnabled"_s));
            QVERIFY(!f.keys->item.has_value());
        } else {
            QTest::qWait(20);
            QCOMPARE(f.keys->item.value_or(QByteArray()), validKey.toUtf8());
        }
    }

    void everyColourFollowsAThemeSwitchWhileOpen_data()
    {
        QTest::addColumn<bool>("toDark");
        QTest::newRow("浅色 → 深色") << true;
        QTest::newRow("深色 → 浅色") << false;
    }

    void everyColourFollowsAThemeSwitchWhileOpen()
    {
        QFETCH(bool, toDark);
        // A form opened in one palette and then switched is compared with a fresh form opened in
        // the target palette; any difference means something missed the switch. The scope guard
        // restores the starting palette even when a check fails.
        const QPalette start = QApplication::palette();
        const auto restore = qScopeGuard([&start] { LookComparison::switchTo(start); });
        const auto open = [] {
            auto f = std::make_unique<Fixture>();
            f->keys->item = validKey.toUtf8();
            f->refresh();
            return f;
        };
        LookComparison::switchTo(toDark ? ThemeProvider::lightPalette() : ThemeProvider::darkPalette());
        const std::unique_ptr<Fixture> switched = open();

        LookComparison::switchTo(toDark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());

        const std::unique_ptr<Fixture> fresh = open();
        const QStringList differences = LookComparison::differences(switched->form, fresh->form);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    // Pictures for checking the look by eye under Xvfb: TAMSEL_SCREENSHOT_DIR=<dir>.
    void screenshots()
    {
        const QString directory = qEnvironmentVariable("TAMSEL_SCREENSHOT_DIR");
        if (directory.isEmpty()) {
            QSKIP("TAMSEL_SCREENSHOT_DIR is not set");
        }
        QDir().mkpath(directory);
        // Fusion is set so the pictures do not depend on the platform style.
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        for (const auto &[name, palette] : { std::pair { u"light"_s, ThemeProvider::lightPalette() }, std::pair { u"dark"_s, ThemeProvider::darkPalette() } }) {
            QApplication::setPalette(palette);
            Fixture f;
            f.keys->item = validKey.toUtf8();
            f.refresh();
            // Removing while a new key is typed, then turning AI back on, gives the first picture
            // a removal message and an unconfigured form.
            f.key()->setText(u"sk-new"_s);
            f.form->removeKey();
            f.idle();
            f.defaults.setValue(u"voiceAIEnabled"_s, true);
            // Several event passes let the form lay itself out again before the window is grabbed.
            for (int i = 0; i < 3; ++i) {
                QApplication::processEvents();
            }
            QVERIFY(f.window->grab().save(directory + u"/voice-settings-"_s + name + u".png"_s));
            // Waiting for a slow keyring: the buttons and fields wait with it.
            f.keys->hold();
            f.key()->setText(validKey);
            f.saveButton()->click();
            QTRY_COMPARE(f.keys->waiting(), 1);
            QVERIFY(f.window->grab().save(directory + u"/voice-settings-saving-"_s + name + u".png"_s));
            f.keys->release();
            f.idle();
        }
    }
};

QTEST_MAIN(VoiceSettingsFormTest)
#include "voicesettingsformtest.moc"
