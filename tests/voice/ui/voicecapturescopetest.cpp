/*
 * Widget tests of VoiceCaptureScope, which covers the content widget with a mask that leaves a
 * hole over the VoiceEntryButton, shows the capture panel, the result notice and the review panel
 * as the fake view's state requires, and fades them in and out. Each test builds a Fixture and
 * then drives the fake through change() or by real clicks, keys and accessibility actions,
 * checking calls, geometry and texts. Tests whose checks need motion first make the window active
 * through activate(), since several animations run only in an active, visible window. Other tests
 * cover cancelling when the feature, the window, the module or the list changes, reduced motion,
 * theme switches and optional screenshots.
 */
#include "accessibility.h"
#include "fakevoicecaptureview.h"
#include "lookcomparison.h"
#include "storefixture.h"

#include "shell/themeprovider.h"
#include "shell/userdefaults.h"
#include "voice/ui/voicecapturepanel.h"
#include "voice/ui/voicecapturescope.h"
#include "voice/ui/voicecardeffect.h"
#include "voice/ui/voiceentrybutton.h"
#include "voice/ui/voicelayerfade.h"
#include "voice/ui/voiceresultnotice.h"
#include "voice/ui/voicereviewpanel.h"
#include "voice/ui/voicerim.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using Phase = VoiceController::Phase;

namespace {

// A window content of 900 × 700 with the entry button near its bottom, as the task pane has it.
struct Fixture
{
    // The scope reads voiceAIEnabled from these defaults, and tests set it to false to turn the
    // feature off.
    UserDefaults defaults;
    // Declared before content, so content and every widget holding a pointer to the view are
    // destroyed first.
    FakeVoiceCaptureView view;
    // other, entry and scope are children of content, so resetting content destroys them all.
    std::unique_ptr<QWidget> content = std::make_unique<QWidget>();
    QPushButton *other = nullptr;
    VoiceEntryButton *entry = nullptr;
    VoiceCaptureScope *scope = nullptr;

    Fixture()
    {
        defaults.setValue(u"voiceAIEnabled"_s, true);
        content->resize(900, 700);
        other = new QPushButton(u"别处"_s, content.get());
        other->setGeometry(20, 20, 100, 30);
        entry = new VoiceEntryButton(&view, true, content.get());
        entry->setGeometry(400, 620, 120, 44);
        scope = new VoiceCaptureScope(&view, content.get(), &defaults);
        // Gives the scope the rectangle for the mask's hole; later tests expect it at 400, 620,
        // 120 by 44.
        scope->setEntryButton(entry);
        content->show();
        QVERIFY(QTest::qWaitForWindowExposed(content.get()));
    }

    void clickAt(QPoint position)
    {
        // Through the window, so the widget under the point is found as for a real click.
        QTest::mouseClick(content->windowHandle(), Qt::LeftButton, {}, position);
    }

    // The label with that object name must exist inside content.
    [[nodiscard]] QString text(const QString &objectName) const { return content->findChild<QLabel *>(objectName)->text(); }

    // Motion runs only where it can be seen: in the active window.
    [[nodiscard]] bool activate() const
    {
        content->activateWindow();
        // Both must hold: the window active and the application active, since the motion checks
        // depend on either.
        return QTest::qWaitForWindowActive(content.get()) && QGuiApplication::applicationState() == Qt::ApplicationActive;
    }

    // Null if the panel has no effect or one of another type.
    [[nodiscard]] VoiceCardEffect *captureEffect() const { return qobject_cast<VoiceCardEffect *>(scope->capturePanel()->graphicsEffect()); }
};

// A plan under review: create "给妈妈打电话", delete "周报".
QList<VoiceTaskRules::Proposal> reviewedPlan()
{
    // The delete proposal names only a title and has no candidates, so the review shows it as not
    // found.
    VoiceTaskRules::Proposal create;
    create.kind = VoiceTaskRules::Kind::Create;
    TaskItem item;
    item.id = u"n"_s;
    item.title = u"给妈妈打电话"_s;
    create.task = item;
    VoiceTaskRules::Proposal remove;
    remove.kind = VoiceTaskRules::Kind::Delete;
    remove.target = VoiceTaskRules::Target { u"周报"_s, std::nullopt, std::nullopt, std::nullopt };
    return { create, remove };
}

// Reduced motion for one test, restored however it ends.
struct ReducedMotion
{
    // The setting is global, so the destructor restores it even when a QVERIFY returns early.
    ReducedMotion() { VoiceCaptureMotion::setReduceMotion(true); }
    ~ReducedMotion() { VoiceCaptureMotion::setReduceMotion(false); }
    ReducedMotion(const ReducedMotion &) = delete;
    ReducedMotion &operator=(const ReducedMotion &) = delete;
};

} // namespace

class VoiceCaptureScopeTest : public QObject
{
    Q_OBJECT

private:
    // A temporary directory that lives as long as the test object.
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before any Fixture is built, so UserDefaults writes under the temporary directory.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        // Every test starts with full motion.
        VoiceCaptureMotion::setReduceMotion(false);
    }

    // The capture panel and the notice in each of their looks: every element a screen reader
    // meets has a Chinese name, and the painted motion, badge and icon are not met at all.
    void noUnnamedElements_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("failed");
        QTest::addRow("recording") << int(Phase::Recording) << false;
        QTest::addRow("authorizing") << int(Phase::Authorizing) << false;
        QTest::addRow("extracting") << int(Phase::Extracting) << false;
        QTest::addRow("failed") << int(Phase::Idle) << true;
    }

    // Phase travels as an int in the data column and is cast back. The ornaments must be marked
    // invisible and must not appear among the panel's accessible children, where indexOfChild
    // gives -1.
    void noUnnamedElements()
    {
        QFETCH(int, phase);
        QFETCH(bool, failed);
        Fixture f;
        f.view.change([&](FakeVoiceCaptureView &v) {
            v.m_phase = Phase(phase);
            v.m_presented = true;
            v.m_failed = failed;
            v.m_waveform = { 0.2, 0.6, 1.0, 0.5, 0.1 };
            v.m_message = u"正在收音…"_s;
            v.m_toast = u"已添加 1 项任务"_s;
        });
        QTRY_VERIFY(f.scope->capturePanel() && f.scope->capturePanel()->isVisible());
        QVERIFY2(Accessibility::unnamed(f.scope->capturePanel()).isEmpty(), qPrintable(Accessibility::unnamed(f.scope->capturePanel()).join(u"; "_s)));
        QTRY_VERIFY(f.scope->notice() && f.scope->notice()->isVisible());
        QVERIFY2(Accessibility::unnamed(f.scope->notice()).isEmpty(), qPrintable(Accessibility::unnamed(f.scope->notice()).join(u"; "_s)));
        // The ornaments are there for the eye only.
        const QList<QWidget *> ornaments
            = { f.scope->capturePanel()->findChild<VoiceCaptureMotion *>(), f.scope->capturePanel()->findChild<QWidget *>(u"voiceAICore"_s) };
        for (QWidget *ornament : ornaments) {
            QVERIFY(ornament);
            QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(ornament);
            QVERIFY(interface->state().invisible);
            QCOMPARE(QAccessible::queryAccessibleInterface(f.scope->capturePanel())->indexOfChild(interface), -1);
        }
    }

    void clickInTheHoleReachesTheEntryButton()
    {
        Fixture f;
        // A direct click on the entry button toggles; the overlay then appears with its hole
        // exactly over the button's geometry.
        f.entry->click();
        QCOMPARE(f.view.calls, QStringList { u"toggle"_s });
        QVERIFY(f.scope->overlay()->isVisible());
        QCOMPARE(f.scope->overlay()->hole(), std::optional<QRectF>(QRectF(400, 620, 120, 44)));
        QCOMPARE(f.entry->text(), u"结束收音"_s);
        // Elsewhere the mask absorbs the click: nothing underneath reacts, the capture stays.
        QSignalSpy otherClicked(f.other, &QPushButton::clicked);
        f.clickAt(QPoint(70, 35));
        QCOMPARE(otherClicked.count(), 0);
        QCOMPARE(f.view.calls, QStringList { u"toggle"_s });
        // 460, 642 lies inside the entry's rectangle, which spans x 400 to 520 and y 620 to 664,
        // so the click passes the hole and reaches the button, moving the fake to Finishing, where
        // the button is relabelled and disabled.
        f.clickAt(QPoint(460, 642));
        QCOMPARE(f.view.calls, QStringList({ u"toggle"_s, u"toggle"_s }));
        QCOMPARE(f.view.phase(), Phase::Finishing);
        QCOMPARE(f.entry->text(), u"正在整理"_s);
        QVERIFY(!f.entry->isEnabled());
    }

    // In review the hole is empty, so the mask covers the entry too and a click on it records
    // nothing.
    void reviewDimsTheWholeWindow()
    {
        Fixture f;
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Reviewing;
            v.m_presented = true;
        });
        QCOMPARE(f.scope->overlay()->hole(), std::optional<QRectF>());
        f.clickAt(QPoint(460, 642));
        QVERIFY(f.view.calls.isEmpty());
        QVERIFY(!f.entry->isEnabled());
    }

    void escapeCancels()
    {
        Fixture f;
        QTest::keyClick(f.other, Qt::Key_Escape);
        QVERIFY(f.view.calls.isEmpty()); // nothing presented: nothing happens
        f.entry->click();
        // Activation is attempted but not required; Escape then goes to whichever widget has the
        // focus, or to the panel.
        QVERIFY(QTest::qWaitForWindowActive(f.content.get()) || true);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.scope->capturePanel(), Qt::Key_Escape);
        QCOMPARE(f.view.calls, QStringList({ u"toggle"_s, u"cancel"_s }));
        QTRY_VERIFY(!f.scope->overlay()->isVisible());
        // The cancel leaves its notice.
        QVERIFY(f.scope->notice()->isVisible());
        QCOMPARE(f.text(u"voiceToast"_s), u"已取消，本次未更改任务"_s);
    }

    // Turning the feature off while recording cancels and clears the toast at once, in that order,
    // and then both layers hide.
    void switchingTheFeatureOffCancelsAndRemovesTheNotice()
    {
        Fixture f;
        f.entry->click();
        f.defaults.setValue(u"voiceAIEnabled"_s, false);
        QCOMPARE(f.view.calls, QStringList({ u"toggle"_s, u"cancel"_s, u"clearToast"_s }));
        QTRY_VERIFY(!f.scope->overlay()->isVisible());
        QTRY_VERIFY(!f.scope->notice()->isVisible());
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
        const QRect panel = f.scope->capturePanel()->geometry();
        QCOMPARE(panel.width(), 360);
        // The panel is 360 wide and centred on the 900-wide content: it spans 270 to 629, and
        // QRect::center() gives (270 + 629) / 2 = 449, matching 450 - 1 + 0 for an even width.
        QCOMPARE(panel.center().x(), 450 - 1 + panel.width() % 2);
        const QRect notice = f.scope->notice()->geometry();
        QCOMPARE(notice.width(), 360);
        // bottom() + 1 is the exclusive bottom, so the notice ends 12 px above the entry's top
        // edge 620, at 608.
        QCOMPARE(notice.bottom() + 1, 620 - 12);
        // Centred over the entry: its centre 460 minus half the width, 180, gives 280.
        QCOMPARE(notice.left(), 460 - 180);
    }

    void notice_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("canUndo");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("added, undoable") << u"已添加 3 项任务"_s << true << u"checkmark.circle.fill"_s;
        QTest::newRow("undone") << u"已撤销本次语音操作"_s << false << u"checkmark.circle.fill"_s;
        QTest::newRow("no voice") << u"没有检测到语音，未添加任务"_s << false << u"info.circle.fill"_s;
        // Markup in a message must appear as typed, which the PlainText check on the label
        // enforces.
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
        // The first QLabel found in the notice carries the icon's symbol name as a property,
        // compared with the symbol column.
        QTEST(notice->findChild<QLabel *>()->property("symbol").toString(), "symbol");
        // The undo button exists only when canUndo is set, and pressing it records undo.
        QAccessibleInterface *undo = Accessibility::find(notice, QAccessible::Button, u"撤销"_s);
        QCOMPARE(undo != nullptr, canUndo);
        if (undo) {
            QVERIFY(Accessibility::doAction(undo, QAccessibleActionInterface::pressAction()));
            QTRY_COMPARE(f.view.calls, QStringList { u"undo"_s });
        }
        QAccessibleInterface *close = Accessibility::find(notice, QAccessible::Button, u"关闭提示"_s);
        QVERIFY(close);
        QVERIFY(Accessibility::doAction(close, QAccessibleActionInterface::pressAction()));
        // endsWith, since an undo may already have been recorded before the clearToast.
        QTRY_VERIFY(f.view.calls.endsWith(u"clearToast"_s));
        QTRY_VERIFY(!notice->isVisible());
    }

    void noticeNeedsTheFeature()
    {
        Fixture f;
        f.defaults.setValue(u"voiceAIEnabled"_s, false);
        f.view.change([](FakeVoiceCaptureView &v) { v.m_toast = u"已添加 1 项任务"_s; });
        // With the feature off, a toast is not shown.
        QVERIFY(!f.scope->notice()->isVisible());
    }

    void entryButtonThroughAccessibility()
    {
        Fixture f;
        QAccessibleInterface *button = Accessibility::find(f.content.get(), QAccessible::Button, u"AI语音输入"_s);
        QVERIFY(button);
        // The entry button is found by its accessible name and has the usage description.
        QCOMPARE(button->text(QAccessible::Description), u"点击开始说话，再次点击结束收音并整理任务。"_s);
        QVERIFY(Accessibility::doAction(button, QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(f.view.calls, QStringList { u"toggle"_s });
        // A failure with a kept transcript: the button sends it again, without the microphone.
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_failed = true;
            v.m_canRetry = true;
        });
        // After a failure with canRetry set, the button found as 重新整理 records retry instead of
        // toggle.
        QAccessibleInterface *retry = Accessibility::find(f.content.get(), QAccessible::Button, u"重新整理"_s);
        QVERIFY(retry);
        QVERIFY(Accessibility::doAction(retry, QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(f.view.calls, QStringList({ u"toggle"_s, u"retry"_s }));
        // Without a transcript it stays disabled until the panel closes.
        f.view.change([](FakeVoiceCaptureView &v) { v.m_canRetry = false; });
        // With no retry possible after a failure the entry is disabled, and clicking it adds no
        // call.
        QVERIFY(!f.entry->isEnabled());
        f.entry->click();
        QCOMPARE(f.view.calls.size(), 2);
    }

    void capturePanelFollowsTheController()
    {
        Fixture f;
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Recording;
            v.m_presented = true;
            v.m_remaining = 7;
            v.m_message = u"<b>正在收音</b>"_s;
        });
        QCOMPARE(f.text(u"voiceDialogTitle"_s), u"请您说话"_s);
        // The message is shown as plain text, so the tags appear literally.
        QCOMPARE(f.text(u"voiceTaskStatus"_s), u"<b>正在收音</b>"_s);
        QCOMPARE(f.content->findChild<QLabel *>(u"voiceTaskStatus"_s)->textFormat(), Qt::PlainText);
        // The hint includes the remaining seconds from the view.
        QCOMPARE(f.text(u"voiceCaptureHint"_s), u"等待说话 · 7 秒后自动关闭"_s);
        QVERIFY(Accessibility::find(f.content.get(), QAccessible::Button, u"取消语音输入"_s));
        f.view.change([](FakeVoiceCaptureView &v) { v.m_phase = Phase::Extracting; });
        QCOMPARE(f.text(u"voiceDialogTitle"_s), u"AI 正在分析整理"_s);
        QAccessibleInterface *cancel = Accessibility::find(f.content.get(), QAccessible::Button, u"取消整理"_s);
        QVERIFY(cancel);
        // Closing keeps the last presented texts while the panel goes, and disables its button.
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_presented = false;
        });
        // After closing, the panel keeps the Extracting title for its fade-out, while its cancel
        // button is disabled.
        QCOMPARE(f.text(u"voiceDialogTitle"_s), u"AI 正在分析整理"_s);
        QVERIFY(!f.content->findChild<QAbstractButton *>(u"voiceCancel"_s)->isEnabled());
    }

    // The motion animates only in Extracting and only while the window is shown; hiding stops it,
    // and with reduced motion it does not start again.
    void motionRunsOnlyWhileShownAndAnalysing()
    {
        Fixture f;
        auto *motion = f.scope->capturePanel()->findChild<VoiceCaptureMotion *>();
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Recording;
            v.m_presented = true;
        });
        QVERIFY(!motion->isAnalysing());
        QVERIFY(!motion->isAnimating());
        f.view.change([](FakeVoiceCaptureView &v) { v.m_phase = Phase::Extracting; });
        QVERIFY(motion->isAnimating());
        f.content->hide();
        QVERIFY(!motion->isAnimating());
        f.content->show();
        VoiceCaptureMotion::setReduceMotion(true);
        // Going back to Recording and then to Extracting makes the motion re-evaluate under
        // reduced motion.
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
        // Both rims turn only while the application is active, so the expectation follows the real
        // application state.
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
        // A presented failure deactivates the panel's rim as well as stopping it.
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_presented = true;
            v.m_failed = true;
        });
        QVERIFY(!panelRim->isActive());
        QVERIFY(!panelRim->isTurning());
    }

    void leavingTheModuleOrListCancels_data()
    {
        QTest::addColumn<bool>("presented");
        QTest::addColumn<bool>("module");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("calendar while recording") << true << true << QStringList { u"cancel"_s };
        QTest::newRow("another list while recording") << true << false << QStringList { u"cancel"_s };
        QTest::newRow("calendar with only a notice") << false << true << QStringList();
        QTest::newRow("another list with only a notice") << false << false << QStringList();
    }

    // Leaving the module or the list cancels only a presented capture; a notice alone stays, and
    // stays visible in every row.
    void leavingTheModuleOrListCancels()
    {
        StoreFixture fixture;
        Store &store = fixture.open();
        Fixture f;
        // The scope follows the store's module and view changes from here on.
        f.scope->watchStore(&store);
        QFETCH(bool, presented);
        f.view.change([&](FakeVoiceCaptureView &v) {
            v.m_phase = presented ? Phase::Recording : Phase::Idle;
            v.m_presented = presented;
            v.m_toast = u"已添加 1 项任务"_s;
        });
        QFETCH(bool, module);
        if (module) {
            store.setModule(u"calendar"_s);
        } else {
            // Switches between today and all, so the view changes whatever it started as.
            store.setView(store.view() == u"today"_s ? u"all"_s : u"today"_s);
        }
        QTEST(f.view.calls, "calls");
        QVERIFY(f.scope->notice()->isVisible());
    }

    void closingTheContentCancels()
    {
        Fixture f;
        f.entry->click();
        f.content->hide();
        // Hiding the content while recording cancels the capture.
        QCOMPARE(f.view.calls, QStringList({ u"toggle"_s, u"cancel"_s }));
    }

    // Destroying the window hides it, which cancels the review; the review panel inside then
    // made new rows in a window under destruction, and Qt crashed.
    void destroyingTheWindowDuringAReviewCancelsIt()
    {
        Fixture f;
        auto *review = new VoiceReviewPanel(&f.view);
        f.scope->setReviewPanel(review);
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Reviewing;
            v.m_presented = true;
            v.m_proposals = reviewedPlan();
        });
        const QList<QLabel *> labels = review->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel *label) { return label->text() == u"没有找到「周报」"_s; }));

        // Destroying content destroys the scope and the review panel with it; only the cancel is
        // recorded, because the review state was set directly.
        f.content.reset();

        QCOMPARE(f.view.calls, QStringList { u"cancel"_s });
    }

    void panelLayerFadesAndScalesInAndOut()
    {
        Fixture f;
        QVERIFY(f.activate());
        VoiceLayerFade *fade = f.scope->layerFade();
        VoiceCardEffect *effect = f.captureEffect();
        QVERIFY(effect);
        f.entry->click();
        // Entering: from nothing at 96 %, about the panel's centre.
        QVERIFY(f.scope->overlay()->isVisible());
        // Entering starts part-way transparent and scaled from at least 96 %, and comes to rest at
        // full opacity and scale with the overlay taking clicks.
        QVERIFY(fade->isRunning());
        QVERIFY(effect->opacity() < 1);
        QVERIFY(effect->scale() >= 0.96 && effect->scale() < 1);
        QTRY_VERIFY(!fade->isRunning());
        QVERIFY(effect->isAtRest());
        QCOMPARE(effect->opacity(), 1.0);
        QCOMPARE(effect->scale(), 1.0);
        QCOMPARE(f.scope->overlay()->opacity(), 1.0);
        QVERIFY(!f.scope->overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Leaving: the layer stays while it fades, keeps its texts and takes no more clicks.
        f.view.change([](FakeVoiceCaptureView &v) { v.m_phase = Phase::Extracting; });
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_presented = false;
        });
        QVERIFY(f.scope->overlay()->isVisible());
        QVERIFY(fade->isRunning());
        // While leaving, the overlay ignores the mouse but stays visible with its last title.
        QVERIFY(f.scope->overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(f.text(u"voiceDialogTitle"_s), u"AI 正在分析整理"_s);
        QElapsedTimer waited;
        waited.start();
        // Waits up to two seconds for progress to fall below 1, so the checks below see the fade
        // mid-way.
        while (fade->progress() >= 1 && waited.elapsed() < 2000) {
            QTest::qWait(1);
        }
        QVERIFY(fade->progress() > 0 && fade->progress() < 1);
        QVERIFY(effect->scale() < 1 && effect->opacity() < 1);
        QVERIFY(f.scope->overlay()->isVisible());
        QCOMPARE(f.text(u"voiceDialogTitle"_s), u"AI 正在分析整理"_s);
        QTRY_VERIFY(!f.scope->overlay()->isVisible());
        QVERIFY(!fade->isRunning());
        // After the fade the overlay is hidden and progress is back at 0.
        QCOMPARE(fade->progress(), 0.0);
        // A click where the mask was reaches the window again.
        QSignalSpy otherClicked(f.other, &QPushButton::clicked);
        f.clickAt(QPoint(70, 35));
        QCOMPARE(otherClicked.count(), 1);
    }

    void reducedMotionOnlyFades()
    {
        // Declared before the Fixture, so reduced motion is on before the scope is built and is
        // restored after the Fixture is gone.
        const ReducedMotion reduced;
        Fixture f;
        QVERIFY(f.activate());
        VoiceLayerFade *fade = f.scope->layerFade();
        f.entry->click();
        QVERIFY(fade->isRunning());
        // With reduced motion only the opacity changes; the scale stays at 1 both in and out.
        QCOMPARE(f.captureEffect()->scale(), 1.0);
        QVERIFY(f.captureEffect()->opacity() < 1);
        QTRY_VERIFY_WITH_TIMEOUT(!fade->isRunning(), 1000);
        QVERIFY(f.captureEffect()->isAtRest());
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_presented = false;
        });
        QCOMPARE(f.captureEffect()->scale(), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!f.scope->overlay()->isVisible(), 1000);
    }

    void noticeFades()
    {
        Fixture f;
        QVERIFY(f.activate());
        auto *effect = qobject_cast<VoiceCardEffect *>(f.scope->notice()->graphicsEffect());
        QVERIFY(effect);
        f.view.change([](FakeVoiceCaptureView &v) { v.m_toast = u"已添加 1 项任务"_s; });
        QVERIFY(f.scope->notice()->isVisible());
        QVERIFY(f.scope->noticeFade()->isRunning());
        QTRY_VERIFY(effect->isAtRest());
        // Going, it keeps its message until it is gone.
        f.view.change([](FakeVoiceCaptureView &v) { v.m_toast.reset(); });
        QVERIFY(f.scope->notice()->isVisible());
        QCOMPARE(f.text(u"voiceToast"_s), u"已添加 1 项任务"_s);
        // Leaving, the notice fades without scaling and keeps its message until it is hidden, and
        // afterwards too.
        QCOMPARE(effect->scale(), 1.0);
        QTRY_VERIFY(!f.scope->notice()->isVisible());
        QCOMPARE(f.text(u"voiceToast"_s), u"已添加 1 项任务"_s);
    }

    // With the window hidden, changes apply at once: no fade runs and progress is already 1.
    void changesOutOfSightAreInstant()
    {
        Fixture f;
        f.content->hide();
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Recording;
            v.m_presented = true;
            v.m_toast = u"已添加 1 项任务"_s;
        });
        QVERIFY(!f.scope->layerFade()->isRunning());
        QCOMPARE(f.scope->layerFade()->progress(), 1.0);
        QVERIFY(f.captureEffect()->isAtRest());
        QCOMPARE(f.scope->noticeFade()->progress(), 1.0);
        // Hiding the window half-way through a fade ends it at once.
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_presented = false;
        });
        f.content->show();
        QVERIFY(f.activate());
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Recording;
            v.m_presented = true;
        });
        QVERIFY(f.scope->layerFade()->isRunning());
        f.content->hide();
        // Hiding the window mid-fade stops the fade and leaves the overlay hidden within content.
        QVERIFY(!f.scope->layerFade()->isRunning());
        QVERIFY(!f.scope->overlay()->isVisibleTo(f.content.get()));
    }

    // A hidden window burns no CPU: no animation and no timer is left running below it.
    void nothingRunsWhileTheWindowIsHidden()
    {
        Fixture f;
        QVERIFY(f.activate());
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Recording;
            v.m_presented = true;
            v.m_toast = u"已添加 1 项任务"_s;
            v.m_waveform = { 0.1, 0.2, 0.3, 0.4, 0.5 };
        });
        // Two waveform changes and a move to Extracting start as many animations and timers as
        // possible before the hidden check.
        f.view.change([](FakeVoiceCaptureView &v) { v.m_waveform = { 0.9, 0.8, 0.7, 0.6, 0.5 }; });
        f.view.change([](FakeVoiceCaptureView &v) { v.m_phase = Phase::Extracting; });
        // Names each animation not stopped and each active timer by its parent's class, plus the
        // motion and the rims, so a failure shows what still runs.
        const auto running = [&f] {
            QStringList names;
            for (QAbstractAnimation *animation : f.content->findChildren<QAbstractAnimation *>()) {
                if (animation->state() != QAbstractAnimation::Stopped) {
                    names << u"animation of "_s + QString::fromLatin1(animation->parent()->metaObject()->className());
                }
            }
            for (QTimer *timer : f.content->findChildren<QTimer *>()) {
                if (timer->isActive()) {
                    names << u"timer of "_s + QString::fromLatin1(timer->parent()->metaObject()->className());
                }
            }
            auto *motion = f.scope->capturePanel()->findChild<VoiceCaptureMotion *>();
            if (motion->isAnimating() || motion->isMovingBars()) {
                names << u"motion"_s;
            }
            if (f.scope->capturePanel()->rim()->isTurning() || f.entry->rim()->isTurning()) {
                names << u"rim"_s;
            }
            return names;
        };
        // Something must run before hiding, so the empty result below cannot pass by default.
        QVERIFY(!running().isEmpty());
        f.content->hide();
        QCOMPARE(running(), QStringList());
        // Shown again without a capture: still nothing runs once the layers have settled.
        f.content->show();
        // QTRY, since the layers may still be settling after being shown again.
        QTRY_COMPARE(running(), QStringList());
    }

    void barsFollowTheLevels()
    {
        Fixture f;
        QVERIFY(f.activate());
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Recording;
            v.m_presented = true;
            v.m_waveform = { 0, 0, 0, 0, 0 };
        });
        auto *motion = f.scope->capturePanel()->findChild<VoiceCaptureMotion *>();
        QTRY_VERIFY(!motion->isMovingBars());
        f.view.change([](FakeVoiceCaptureView &v) { v.m_waveform = { 1, 0.5, 0, 2, -1 }; });
        QVERIFY(motion->isMovingBars());
        QTRY_VERIFY(!motion->isMovingBars());
        // Levels are clamped to 0 through 1 and mapped linearly to heights 9 through 70: 1 gives
        // 70, 0.5 gives 9 + 0.5 × 61 = 39.5, 0 gives 9, 2 is clamped to 70 and -1 to 9.
        const QList<qreal> expected { 70, 39.5, 9, 70, 9 };
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(motion->shownBarHeight(i), expected.at(i));
        }
        const ReducedMotion reduced;
        // With reduced motion the bars jump without moving; bar 4, beyond the three levels given,
        // shows the minimum height 9.
        f.view.change([](FakeVoiceCaptureView &v) { v.m_waveform = { 0, 0, 1 }; });
        QVERIFY(!motion->isMovingBars());
        QCOMPARE(motion->shownBarHeight(0), 9.0);
        QCOMPARE(motion->shownBarHeight(2), 70.0);
        QCOMPARE(motion->shownBarHeight(4), 9.0);
    }

    void failureShowsTheBadge()
    {
        Fixture f;
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_presented = true;
            v.m_failed = true;
        });
        auto *core = f.scope->capturePanel()->findChild<VoiceAICore *>();
        QVERIFY(core);
        QVERIFY(core->isVisible());
        QVERIFY(core->isFailed());
        QCOMPARE(core->symbol(), u"exclamationmark"_s);
        // A failure shows the 64 by 64 core with an exclamation mark, with its rim inactive and
        // the motion hidden.
        QCOMPARE(core->size(), QSize(64, 64));
        QVERIFY(!core->rim()->isActive());
        QVERIFY(!f.scope->capturePanel()->findChild<VoiceCaptureMotion *>()->isVisible());
    }

    void entryButtonIsHiddenFromAccessibilityInReview()
    {
        Fixture f;
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(f.entry);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QVERIFY(!button->state().invisible);
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Reviewing;
            v.m_presented = true;
        });
        // In review the entry button leaves the accessibility tree: invisible, not focusable,
        // without actions, and not found under its review label.
        QVERIFY(button->state().invisible);
        QVERIFY(!button->state().focusable);
        QVERIFY(Accessibility::actionNames(button).isEmpty());
        QCOMPARE(Accessibility::find(f.content.get(), QAccessible::Button, u"待确认"_s), nullptr);
        QVERIFY(!Accessibility::doAction(button, QAccessibleActionInterface::pressAction()));
        // Calls the action interface directly, bypassing the helper, to show that the button
        // itself ignores the press.
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(f.view.calls.isEmpty());
        // It keeps its place and its bounds.
        QVERIFY(f.entry->isVisible());
        // The button keeps its place, so entryRect still gives its geometry.
        QCOMPARE(f.scope->entryRect(), std::optional<QRectF>(QRectF(400, 620, 120, 44)));
        f.view.change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_presented = false;
        });
        QVERIFY(!button->state().invisible);
        QVERIFY(Accessibility::find(f.content.get(), QAccessible::Button, u"AI语音输入"_s));
    }

    void maskHoleIsACapsuleAroundTheEntry()
    {
        Fixture f;
        f.entry->click();
        const QRegion mask = f.scope->overlay()->mask();
        // The mask contains the points the overlay takes, so the hole's inside is excluded: 399 is
        // one pixel left of the button yet still in the hole.
        QVERIFY(!mask.contains(QPoint(460, 642)));
        QVERIFY(!mask.contains(QPoint(399, 642))); // the point to spare
        QVERIFY(mask.contains(QPoint(400, 620))); // outside the capsule's round end
        // Four pixels above the button's top edge lies outside the hole.
        QVERIFY(mask.contains(QPoint(460, 616)));
    }

    void everyColourFollowsAThemeSwitch_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("toDark");
        // Six rows: notice, failure and review, each switched to dark and to light.
        for (const bool toDark : { true, false }) {
            const char *direction = toDark ? "浅色 → 深色" : "深色 → 浅色";
            for (const char *state : { "notice", "failed", "review" }) {
                QTest::addRow("%s, %s", state, direction) << QString::fromLatin1(state) << toDark;
            }
        }
    }

    // The review's list kept the whole palette of the look it was opened in: a style sheet had
    // fixed it.
    void everyColourFollowsAThemeSwitch()
    {
        // Opens a fixture in the starting palette, switches the palette, then opens a fresh
        // fixture in the target palette and compares the two looks; any difference means a colour
        // was fixed when the first one opened.
        QFETCH(QString, state);
        QFETCH(bool, toDark);
        const QPalette start = QApplication::palette();
        // The guard restores the application palette however the test ends.
        const auto restore = qScopeGuard([&start] { LookComparison::switchTo(start); });
        const auto open = [&state] {
            auto f = std::make_unique<Fixture>();
            f->scope->setReviewPanel(new VoiceReviewPanel(&f->view));
            f->view.change([&state](FakeVoiceCaptureView &v) {
                if (state == u"notice") {
                    v.m_toast = u"已添加 1 项任务"_s;
                    v.m_canUndo = true;
                } else if (state == u"failed") {
                    v.m_presented = true;
                    v.m_failed = true;
                    v.m_canRetry = true;
                    v.m_message = u"AI服务暂时无法连接，请稍后重试。"_s;
                } else {
                    v.m_phase = Phase::Reviewing;
                    v.m_presented = true;
                    v.m_proposals = reviewedPlan();
                }
            });
            return f;
        };
        // Both fades must have finished before the looks are compared.
        const auto still = [](const Fixture &f) { return !f.scope->layerFade()->isRunning() && !f.scope->noticeFade()->isRunning(); };
        LookComparison::switchTo(toDark ? ThemeProvider::lightPalette() : ThemeProvider::darkPalette());
        const std::unique_ptr<Fixture> switched = open();
        QTRY_VERIFY(still(*switched));

        LookComparison::switchTo(toDark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());

        const std::unique_ptr<Fixture> fresh = open();
        QTRY_VERIFY(still(*fresh));
        const QStringList differences = LookComparison::differences(switched->content.get(), fresh->content.get());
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
        // Fusion style for every picture.
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        // The same sequence runs once per palette: idle, recording mid-fade and settled, failed,
        // review, leaving and notice.
        for (const auto &[name, palette] : { std::pair { u"light"_s, ThemeProvider::lightPalette() }, std::pair { u"dark"_s, ThemeProvider::darkPalette() } }) {
            QApplication::setPalette(palette);
            Fixture f;
            f.content->setAutoFillBackground(true);
            (void)f.activate();
            const auto settle = [&f] {
                // Waits for both fades to end, then runs a few event turns so the last paints are
                // done before the grab.
                QTRY_VERIFY(!f.scope->layerFade()->isRunning() && !f.scope->noticeFade()->isRunning());
                for (int i = 0; i < 3; ++i) {
                    QApplication::processEvents();
                }
            };
            // Half-way through a fade: a picture while the layer moves.
            const auto midway = [&f](const QString &file) {
                QElapsedTimer waited;
                waited.start();
                // Waits up to two seconds for progress between 0.15 and 0.85, then grabs whatever
                // is shown.
                while (!(f.scope->layerFade()->progress() > 0.15 && f.scope->layerFade()->progress() < 0.85) && waited.elapsed() < 2000) {
                    QTest::qWait(2);
                }
                QVERIFY(f.content->grab().save(file));
            };
            auto *review = new VoiceReviewPanel(&f.view);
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
            midway(directory + u"/voice-recording-entering-"_s + name + u".png"_s);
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
                v.m_proposals = reviewedPlan();
                TaskItem a;
                a.id = u"a"_s;
                a.title = u"周报"_s;
                a.folderID = u"工作"_s;
                a.notes = u"整理本周进展，周五前发给团队。"_s;
                TaskItem b = a;
                b.id = u"b"_s;
                b.folderID = std::nullopt;
                // Proposal index 1, the delete, gets two candidates, with a preselected and given
                // two subtasks.
                v.m_candidates.insert(1, { a, b });
                v.m_selections.insert(1, u"a"_s);
                v.m_subtasks.insert(u"a"_s, 2);
            });
            settle();
            QVERIFY(f.content->grab().save(directory + u"/voice-review-"_s + name + u".png"_s));
            f.view.change([](FakeVoiceCaptureView &v) {
                v.m_phase = Phase::Idle;
                v.m_presented = false;
                // Leaving the review with a toast grabs the layer while it fades out and the
                // notice fades in.
                v.m_toast = u"已完成语音操作：新增 1 项，删除 1 项"_s;
                v.m_canUndo = true;
            });
            midway(directory + u"/voice-review-leaving-"_s + name + u".png"_s);
            settle();
            QVERIFY(f.content->grab().save(directory + u"/voice-notice-"_s + name + u".png"_s));
        }
    }
};

QTEST_MAIN(VoiceCaptureScopeTest)
#include "voicecapturescopetest.moc"
