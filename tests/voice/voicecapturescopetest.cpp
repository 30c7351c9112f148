/*
 * Tests VoiceCaptureScope, which joins a voice capture view to a window through an overlay mask
 * with a hole over the entry button, a capture panel, a result notice and an optional review
 * panel. Each test builds a fresh Fixture, drives FakeVoiceCaptureView with change() to set its
 * phase, presented flag, toast and other fields, and then checks widget state, geometry and the
 * calls recorded on the view (toggle, cancel, retry, undo, clearToast). Input goes through real
 * mouse and key events on the window or through accessibility actions, as a user or screen reader
 * would send them. The voiceAIEnabled switch in UserDefaults gates the feature, and turning it off
 * must cancel and clear.
 */
#include "accessibility.h"
#include "fakevoicecaptureview.h"
#include "storefixture.h"

#include "shell/themeprovider.h"
#include "shell/userdefaults.h"
#include "voice/voicecapturepanel.h"
#include "voice/voicecapturescope.h"
#include "voice/voiceentrybutton.h"
#include "voice/voiceresultnotice.h"
#include "voice/voicereviewpanel.h"
#include "voice/voicerim.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using Phase = VoiceController::Phase;

namespace {

// A window content of 900 × 700 with the entry button near its bottom, as the task pane has it.
struct Fixture
{
    UserDefaults defaults;
    FakeVoiceCaptureView view;
    // Declared after defaults and view, so C++ destroys it first: every widget holding pointers to
    // the view or the defaults is gone before those objects are.
    std::unique_ptr<QWidget> content = std::make_unique<QWidget>();
    // Raw pointers whose widgets are owned by content through Qt parenting.
    QPushButton *other = nullptr;
    VoiceEntryButton *entry = nullptr;
    VoiceCaptureScope *scope = nullptr;

    Fixture()
    {
        // Set before the scope exists, so the scope starts with the feature already on.
        defaults.setValue(u"voiceAIEnabled"_s, true);
        content->resize(900, 700);
        // A target well outside the hole, used to show that the mask swallows clicks.
        other = new QPushButton(u"别处"_s, content.get());
        other->setGeometry(20, 20, 100, 30);
        entry = new VoiceEntryButton(&view, true, content.get());
        // This rectangle is the hole the overlay must cut; its centre, 400 + 120/2 = 460 and 620 +
        // 44/2 = 642, is where the tests click.
        entry->setGeometry(400, 620, 120, 44);
        scope = new VoiceCaptureScope(&view, content.get(), &defaults);
        // Given after construction; the scope takes the hole from this button's geometry.
        scope->setEntryButton(entry);
        content->show();
        // Mouse events need a mapped window; on failure QVERIFY records it and only leaves the
        // constructor.
        QVERIFY(QTest::qWaitForWindowExposed(content.get()));
    }

    void clickAt(QPoint position)
    {
        // Through the window, so the widget under the point is found as for a real click.
        QTest::mouseClick(content->windowHandle(), Qt::LeftButton, {}, position);
    }

    // Looks up a label by object name anywhere under content, so it also reaches the panel and
    // notice the scope places there.
    [[nodiscard]] QString text(const QString &objectName) const { return content->findChild<QLabel *>(objectName)->text(); }
};

} // namespace

class VoiceCaptureScopeTest : public QObject
{
    Q_OBJECT

private:
    // Used as XDG_CONFIG_HOME so that settings written through XDG paths land in a throwaway
    // directory.
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        // Animation checks need motion on; the tests that turn reduce motion on reset it before
        // returning.
        VoiceCaptureMotion::setReduceMotion(false);
    }

    void clickInTheHoleReachesTheEntryButton()
    {
        Fixture f;
        f.entry->click();
        QCOMPARE(f.view.calls, QStringList { u"toggle"_s });
        QVERIFY(f.scope->overlay()->isVisible());
        QCOMPARE(f.scope->overlay()->hole(), std::optional<QRectF>(QRectF(400, 620, 120, 44)));
        QCOMPARE(f.entry->text(), u"结束收音"_s);
        // Elsewhere the mask absorbs the click: nothing underneath reacts, the capture stays.
        QSignalSpy otherClicked(f.other, &QPushButton::clicked);
        // (70, 35) lies inside the other button, which spans 20–120 by 20–50.
        f.clickAt(QPoint(70, 35));
        QCOMPARE(otherClicked.count(), 0);
        QCOMPARE(f.view.calls, QStringList { u"toggle"_s });
        // The entry's centre, inside the hole: the click passes the mask, and the second toggle
        // moves the fake to Finishing, which disables the button.
        f.clickAt(QPoint(460, 642));
        QCOMPARE(f.view.calls, QStringList({ u"toggle"_s, u"toggle"_s }));
        QCOMPARE(f.view.phase(), Phase::Finishing);
        QCOMPARE(f.entry->text(), u"正在整理"_s);
        QVERIFY(!f.entry->isEnabled());
    }

    void reviewDimsTheWholeWindow()
    {
        Fixture f;
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Reviewing;
            v.m_presented = true;
        });
        // No hole: in review the mask covers the whole window, entry button included, so the click
        // below reaches nothing.
        QCOMPARE(f.scope->overlay()->hole(), std::optional<QRectF>());
        f.clickAt(QPoint(460, 642));
        QVERIFY(f.view.calls.isEmpty());
        QVERIFY(!f.entry->isEnabled());
    }

    void escapeCancels()
    {
        Fixture f;
        QTest::keyClick(f.other, Qt::Key_Escape);
        // Escape is only acted on while something is presented.
        QVERIFY(f.view.calls.isEmpty()); // nothing presented: nothing happens
        f.entry->click();
        // The trailing true keeps activation optional, since some environments never activate the
        // window; the key is then sent to the focus widget if any, else to the capture panel.
        QVERIFY(QTest::qWaitForWindowActive(f.content.get()) || true);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.scope->capturePanel(), Qt::Key_Escape);
        QCOMPARE(f.view.calls, QStringList({ u"toggle"_s, u"cancel"_s }));
        QVERIFY(!f.scope->overlay()->isVisible());
        // The cancel leaves its notice.
        QVERIFY(f.scope->notice()->isVisible());
        // The notice's label carries the object name voiceToast, which Fixture::text finds.
        QCOMPARE(f.text(u"voiceToast"_s), u"已取消，本次未更改任务"_s);
    }

    void switchingTheFeatureOffCancelsAndRemovesTheNotice()
    {
        Fixture f;
        f.entry->click();
        f.defaults.setValue(u"voiceAIEnabled"_s, false);
        // The order matters: the running capture is cancelled first, then the notice is cleared.
        QCOMPARE(f.view.calls, QStringList({ u"toggle"_s, u"cancel"_s, u"clearToast"_s }));
        QVERIFY(!f.scope->overlay()->isVisible());
        QVERIFY(!f.scope->notice()->isVisible());
    }

    void panelAndNoticeGeometry()
    {
        Fixture f;
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Recording;
            v.m_presented = true;
            v.m_toast = u"已添加 3 项任务"_s;
            v.m_canUndo = true;
        });
        // The panel is 360 wide and centred in the 900-wide content. QRect::center() uses (left +
        // right) / 2 with right = left + width − 1, so left 270 gives right 629 and centre 449,
        // that is 450 − 1 + 360 % 2.
        const QRect panel = f.scope->capturePanel()->geometry();
        QCOMPARE(panel.width(), 360);
        QCOMPARE(panel.center().x(), 450 - 1 + panel.width() % 2);
        const QRect notice = f.scope->notice()->geometry();
        QCOMPARE(notice.width(), 360);
        // The notice sits 12 px above the entry's top edge: 620 − 12 = 608 is one past its bottom
        // row.
        QCOMPARE(notice.bottom() + 1, 620 - 12);
        // The notice is centred on the entry: its centre 460 minus half of 360 gives left 280.
        QCOMPARE(notice.left(), 460 - 180);
    }

    void notice_data()
    {
        // Each row gives the toast text, whether undo is offered, and the symbol the notice must
        // show: a checkmark for added or undone, info otherwise. The last row shows that markup is
        // displayed literally rather than rendered.
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("canUndo");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("added, undoable") << u"已添加 3 项任务"_s << true << u"checkmark.circle.fill"_s;
        QTest::newRow("undone") << u"已撤销本次语音操作"_s << false << u"checkmark.circle.fill"_s;
        QTest::newRow("no voice") << u"没有检测到语音，未添加任务"_s << false << u"info.circle.fill"_s;
        QTest::newRow("markup is shown as typed") << u"<img src=file:///etc/passwd>"_s << false << u"info.circle.fill"_s;
    }

    void notice()
    {
        Fixture f;
        QFETCH(QString, message);
        QFETCH(bool, canUndo);
        f.view.change([&](FakeVoiceCaptureView &v) {
            v.m_toast = message;
            v.m_canUndo = canUndo;
        });
        VoiceResultNotice *notice = f.scope->notice();
        QVERIFY(notice->isVisible());
        auto *label = notice->findChild<QLabel *>(u"voiceToast"_s);
        QCOMPARE(label->text(), message);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // findChild without a name returns the first QLabel found under the notice, which carries
        // the symbol as a property.
        QTEST(notice->findChild<QLabel *>()->property("symbol").toString(), "symbol");
        QAccessibleInterface *undo = Accessibility::find(notice, QAccessible::Button, u"撤销"_s);
        // The undo button exists exactly when canUndo is set.
        QCOMPARE(undo != nullptr, canUndo);
        if (undo) {
            QVERIFY(Accessibility::doAction(undo, QAccessibleActionInterface::pressAction()));
            // QTRY_ polls with event processing until the call is recorded or the wait times out.
            QTRY_COMPARE(f.view.calls, QStringList { u"undo"_s });
        }
        QAccessibleInterface *close = Accessibility::find(notice, QAccessible::Button, u"关闭提示"_s);
        QVERIFY(close);
        QVERIFY(Accessibility::doAction(close, QAccessibleActionInterface::pressAction()));
        // endsWith, because the undoable row has already recorded undo before this.
        QTRY_VERIFY(f.view.calls.endsWith(u"clearToast"_s));
        QVERIFY(!notice->isVisible());
    }

    void noticeNeedsTheFeature()
    {
        Fixture f;
        f.defaults.setValue(u"voiceAIEnabled"_s, false);
        // The toast arrives after the feature is off, so the notice must never appear.
        f.view.change([](FakeVoiceCaptureView &v) { v.m_toast = u"已添加 1 项任务"_s; });
        QVERIFY(!f.scope->notice()->isVisible());
    }

    void entryButtonThroughAccessibility()
    {
        Fixture f;
        // The entry button is found by its accessible name, and its description is checked too.
        QAccessibleInterface *button = Accessibility::find(f.content.get(), QAccessible::Button, u"AI语音输入"_s);
        QVERIFY(button);
        QCOMPARE(button->text(QAccessible::Description), u"点击开始说话，再次点击结束收音并整理任务。"_s);
        QVERIFY(Accessibility::doAction(button, QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(f.view.calls, QStringList { u"toggle"_s });
        // A failure with a kept transcript: the button sends it again, without the microphone.
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_failed = true;
            v.m_canRetry = true;
        });
        QAccessibleInterface *retry = Accessibility::find(f.content.get(), QAccessible::Button, u"重新整理"_s);
        QVERIFY(retry);
        QVERIFY(Accessibility::doAction(retry, QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(f.view.calls, QStringList({ u"toggle"_s, u"retry"_s }));
        // Without a transcript it stays disabled until the panel closes.
        f.view.change([](FakeVoiceCaptureView &v) { v.m_canRetry = false; });
        QVERIFY(!f.entry->isEnabled());
        f.entry->click();
        // The disabled button ignores the click, so the count stays at toggle and retry.
        QCOMPARE(f.view.calls.size(), 2);
    }

    void capturePanelFollowsTheController()
    {
        Fixture f;
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Recording;
            v.m_presented = true;
            // remaining shows up in the hint as the seconds left before the panel closes itself.
            v.m_remaining = 7;
            v.m_message = u"<b>正在收音</b>"_s;
        });
        QCOMPARE(f.text(u"voiceDialogTitle"_s), u"请您说话"_s);
        QCOMPARE(f.text(u"voiceTaskStatus"_s), u"<b>正在收音</b>"_s);
        // Plain text format, so the tags in the message appear as typed.
        QCOMPARE(f.content->findChild<QLabel *>(u"voiceTaskStatus"_s)->textFormat(), Qt::PlainText);
        QCOMPARE(f.text(u"voiceCaptureHint"_s), u"等待说话 · 7 秒后自动关闭"_s);
        QVERIFY(Accessibility::find(f.content.get(), QAccessible::Button, u"取消语音输入"_s));
        // In Extracting the title changes, and the cancel button's accessible name becomes the one
        // for cancelling analysis.
        f.view.change([](FakeVoiceCaptureView &v) { v.m_phase = Phase::Extracting; });
        QCOMPARE(f.text(u"voiceDialogTitle"_s), u"AI 正在分析整理"_s);
        QAccessibleInterface *cancel = Accessibility::find(f.content.get(), QAccessible::Button, u"取消整理"_s);
        QVERIFY(cancel);
        // Closing keeps the last presented texts while the panel goes, and disables its button.
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_presented = false;
        });
        QCOMPARE(f.text(u"voiceDialogTitle"_s), u"AI 正在分析整理"_s);
        // voiceCancel is the object name of the panel's cancel button, whatever its accessible
        // name is at the time.
        QVERIFY(!f.content->findChild<QAbstractButton *>(u"voiceCancel"_s)->isEnabled());
    }

    void motionRunsOnlyWhileShownAndAnalysing()
    {
        Fixture f;
        auto *motion = f.scope->capturePanel()->findChild<VoiceCaptureMotion *>();
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Recording;
            v.m_presented = true;
        });
        // Recording alone starts no motion; only Extracting does.
        QVERIFY(!motion->isAnalysing());
        QVERIFY(!motion->isAnimating());
        f.view.change([](FakeVoiceCaptureView &v) { v.m_phase = Phase::Extracting; });
        QVERIFY(motion->isAnimating());
        f.content->hide();
        // Hiding the window stops the animation even though the phase is still Extracting.
        QVERIFY(!motion->isAnimating());
        f.content->show();
        VoiceCaptureMotion::setReduceMotion(true);
        // Going back to Recording first makes the next Extracting a new transition, now seen with
        // reduce motion on.
        f.view.change([](FakeVoiceCaptureView &v) { v.m_phase = Phase::Recording; });
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Extracting;
            v.m_presented = true;
        });
        QVERIFY(!motion->isAnimating());
        VoiceCaptureMotion::setReduceMotion(false);
    }

    void rimTurnsOnlyWhileShownAndActive()
    {
        Fixture f;
        VoiceRim *panelRim = f.scope->capturePanel()->rim();
        QVERIFY(!f.entry->rim()->isTurning());
        f.entry->click();
        QVERIFY(panelRim->isActive());
        // Turning also depends on the application being active, so the test compares against the
        // real state and holds in headless runs where the app may be inactive.
        QCOMPARE(panelRim->isTurning(), QGuiApplication::applicationState() == Qt::ApplicationActive);
        QCOMPARE(f.entry->rim()->isTurning(), QGuiApplication::applicationState() == Qt::ApplicationActive);
        // A hidden window burns no CPU: nothing is left ticking.
        f.view.change([](FakeVoiceCaptureView &v) { v.m_phase = Phase::Authorizing; });
        f.content->hide();
        QVERIFY(!panelRim->isTurning());
        QVERIFY(!f.entry->rim()->isTurning());
        QVERIFY(!f.scope->capturePanel()->findChild<VoiceCaptureMotion *>()->isAnimating());
        // A failure stops the panel's rim.
        f.content->show();
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_presented = true;
            v.m_failed = true;
        });
        // The rim is inactive in the failed state even while the panel is still presented.
        QVERIFY(!panelRim->isActive());
        QVERIFY(!panelRim->isTurning());
    }

    void leavingTheModuleOrListCancels_data()
    {
        // presented says whether a capture is on screen; module chooses leaving for the calendar
        // module instead of switching to another list.
        QTest::addColumn<bool>("presented");
        QTest::addColumn<bool>("module");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("calendar while recording") << true << true << QStringList { u"cancel"_s };
        QTest::newRow("another list while recording") << true << false << QStringList { u"cancel"_s };
        QTest::newRow("calendar with only a notice") << false << true << QStringList();
        QTest::newRow("another list with only a notice") << false << false << QStringList();
    }

    void leavingTheModuleOrListCancels()
    {
        StoreFixture fixture;
        // A real Store, so the scope reacts to its module and view changes through watchStore.
        Store &store = fixture.open();
        Fixture f;
        f.scope->watchStore(&store);
        QFETCH(bool, presented);
        f.view.change([&](FakeVoiceCaptureView &v) {
            v.m_phase = presented ? Phase::Recording : Phase::Idle;
            v.m_presented = presented;
            // A toast is set in every row, so the notice's survival is checked in each case.
            v.m_toast = u"已添加 1 项任务"_s;
        });
        QFETCH(bool, module);
        if (module) {
            store.setModule(u"calendar"_s);
        } else {
            // Picks a list other than the current one, so the view really changes: today goes to
            // all, anything else goes to today.
            store.setView(store.view() == u"today"_s ? u"all"_s : u"today"_s);
        }
        QTEST(f.view.calls, "calls");
        // Navigation cancels only the capture; the notice stays in every row.
        QVERIFY(f.scope->notice()->isVisible());
    }

    void closingTheContentCancels()
    {
        Fixture f;
        f.entry->click();
        f.content->hide();
        // Hiding the content while a capture is running cancels it, just as leaving the module
        // does.
        QCOMPARE(f.view.calls, QStringList({ u"toggle"_s, u"cancel"_s }));
    }

    // Pictures for checking the look by eye under Xvfb: TAMSEL_SCREENSHOT_DIR=<dir>.
    void screenshots()
    {
        const QString directory = qEnvironmentVariable("TAMSEL_SCREENSHOT_DIR");
        if (directory.isEmpty()) {
            // Skipped in ordinary runs; pictures are written only when a directory is given.
            QSKIP("TAMSEL_SCREENSHOT_DIR is not set");
        }
        QDir().mkpath(directory);
        // Fusion style and fixed palettes keep the pictures from depending on the desktop's theme.
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        // Several passes, so events posted while earlier ones are handled also run before the
        // grab.
        const auto settle = [] {
            for (int i = 0; i < 3; ++i) {
                QApplication::processEvents();
            }
        };
        // A fresh Fixture per palette, so each theme starts again from idle with the new palette
        // applied.
        for (const auto &[name, palette] : { std::pair { u"light"_s, ThemeProvider::lightPalette() }, std::pair { u"dark"_s, ThemeProvider::darkPalette() } }) {
            QApplication::setPalette(palette);
            Fixture f;
            f.content->setAutoFillBackground(true);
            auto *review = new VoiceReviewPanel(&f.view);
            // The review panel is handed to the scope, which shows it in the Reviewing step below.
            f.scope->setReviewPanel(review);
            settle();
            QVERIFY(f.content->grab().save(directory + u"/voice-idle-"_s + name + u".png"_s));
            f.view.change([](FakeVoiceCaptureView &v) {
                v.m_phase = Phase::Recording;
                v.m_presented = true;
                v.m_remaining = 8;
                v.m_heardVoice = true;
                v.m_speaking = true;
                v.m_waveform = { 0.2, 0.6, 1.0, 0.5, 0.1 };
                v.m_message = u"正在收音…"_s;
            });
            settle();
            QVERIFY(f.content->grab().save(directory + u"/voice-recording-"_s + name + u".png"_s));
            f.view.change([](FakeVoiceCaptureView &v) {
                v.m_phase = Phase::Idle;
                v.m_failed = true;
                v.m_canRetry = true;
                v.m_message = u"AI服务暂时无法连接，请稍后重试。"_s;
            });
            settle();
            QVERIFY(f.content->grab().save(directory + u"/voice-failed-"_s + name + u".png"_s));
            f.view.change([](FakeVoiceCaptureView &v) {
                v.m_phase = Phase::Reviewing;
                v.m_failed = false;
                VoiceTaskRules::Proposal create;
                create.kind = VoiceTaskRules::Kind::Create;
                TaskItem item;
                item.id = u"n"_s;
                item.title = u"给妈妈打电话"_s;
                create.task = item;
                VoiceTaskRules::Proposal remove;
                remove.kind = VoiceTaskRules::Kind::Delete;
                remove.target = VoiceTaskRules::Target { u"周报"_s, std::nullopt, std::nullopt, std::nullopt };
                // Two proposals: index 0 creates a task, and index 1 deletes by title only.
                v.m_proposals = { create, remove };
                TaskItem a;
                a.id = u"a"_s;
                a.title = u"周报"_s;
                a.folderID = u"工作"_s;
                a.notes = u"整理本周进展，周五前发给团队。"_s;
                TaskItem b = a;
                b.id = u"b"_s;
                // b differs from a only by id and by having no folder, so the review has to tell
                // the two apart.
                b.folderID = std::nullopt;
                // Key 1 is the index of the delete proposal: it gets two same-titled candidates,
                // "a" is selected, and "a" reports two subtasks.
                v.m_candidates.insert(1, { a, b });
                v.m_selections.insert(1, u"a"_s);
                v.m_subtasks.insert(u"a"_s, 2);
            });
            settle();
            QVERIFY(f.content->grab().save(directory + u"/voice-review-"_s + name + u".png"_s));
            // Closing the review leaves only the summary notice with undo on offer.
            f.view.change([](FakeVoiceCaptureView &v) {
                v.m_phase = Phase::Idle;
                v.m_presented = false;
                v.m_proposals.clear();
                v.m_toast = u"已完成语音操作：新增 1 项，删除 1 项"_s;
                v.m_canUndo = true;
            });
            settle();
            QVERIFY(f.content->grab().save(directory + u"/voice-notice-"_s + name + u".png"_s));
        }
    }
};

// Creates the QApplication and runs each private slot as a test; the moc include is needed because
// the Q_OBJECT class is defined in this file.
QTEST_MAIN(VoiceCaptureScopeTest)
#include "voicecapturescopetest.moc"
