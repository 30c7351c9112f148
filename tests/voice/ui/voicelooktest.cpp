/*
 * Checks the pure presentation rules of VoiceLook for the voice capture overlay: entry button
 * state, capture texts, panel sizes, the notice rectangle, the dimming mask with its
 * capsule-shaped hole, enter animations, dot and rim motion, bar heights and colours, and notice
 * success detection. Each case calls a static VoiceLook function with fixed inputs and compares
 * the return value, so no widget or controller is built. Most tests use Qt's data-driven pattern:
 * a `_data` slot fills a table of named rows, and the matching slot fetches each row and compares.
 */
#include "voice/ui/voicelook.h"

#include <QTest>

#include <QPainterPath>

#include <cmath>
#include <limits>
#include <numbers>

using namespace Qt::StringLiterals;
using Phase = VoiceController::Phase;
using OptionalRect = std::optional<QRectF>;

// These registrations let QTest table columns hold a capture snapshot and an optional rectangle;
// without them `addColumn` and `QFETCH` for these types do not compile.
Q_DECLARE_METATYPE(VoiceLook::CaptureSnapshot)
Q_DECLARE_METATYPE(OptionalRect)

namespace {

// Builds a capture snapshot from positional flags so table rows stay short. The defaults describe
// a clean state with 10 seconds left, so a row only spells out the flags it changes, in this
// order.
VoiceLook::CaptureSnapshot S(Phase phase, bool failed = false, bool canRetry = false, bool speaking = false, bool heardVoice = false, int remaining = 10)
{
    VoiceLook::CaptureSnapshot snapshot;
    snapshot.phase = phase;
    snapshot.failed = failed;
    snapshot.canRetry = canRetry;
    snapshot.speaking = speaking;
    snapshot.heardVoice = heardVoice;
    snapshot.remaining = remaining;
    return snapshot;
}

} // namespace

// Each slot is run by QTest. Every `_data` slot feeds rows to the slot of the same name without
// the suffix.
class VoiceLookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The entry button's look depends on phase, on whether the overlay is presented, and on
    // whether a retry is possible. Idle but not presented ignores the retry flag. Idle and
    // presented is the failure state: it is enabled with the clockwise-arrow symbol only when a
    // transcript can be retried, otherwise disabled but not dimmed. Reviewing hides the button
    // instead of dimming it.
    void entryState_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("presented");
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("dimmed");
        QTest::newRow("idle") << Phase::Idle << false << false << u"AI语音输入"_s << u"sparkles"_s << true << false << false;
        QTest::newRow("idle, retry kept but not presented") << Phase::Idle << false << true << u"AI语音输入"_s << u"sparkles"_s << true << false << false;
        QTest::newRow("authorizing") << Phase::Authorizing << true << false << u"AI语音输入"_s << u"sparkles"_s << false << false << true;
        QTest::newRow("recording") << Phase::Recording << true << false << u"结束收音"_s << u"stop.fill"_s << true << false << false;
        QTest::newRow("finishing") << Phase::Finishing << true << false << u"正在整理"_s << u"ellipsis"_s << false << false << true;
        QTest::newRow("extracting") << Phase::Extracting << true << false << u"正在整理"_s << u"ellipsis"_s << false << false << true;
        QTest::newRow("reviewing") << Phase::Reviewing << true << false << u"待确认"_s << u"sparkles"_s << false << true << false;
        QTest::newRow("failed with transcript") << Phase::Idle << true << true << u"重新整理"_s << u"arrow.clockwise"_s << true << false << false;
        QTest::newRow("failed without transcript") << Phase::Idle << true << false << u"AI语音输入"_s << u"sparkles"_s << false << false << false;
    }

    // `showRetry` is not a column, so the last two checks only require that the hint and tooltip
    // follow whichever retry flag the state reports.
    void entryState()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, presented);
        QFETCH(bool, canRetry);
        const VoiceLook::EntryState state = VoiceLook::entryState(phase, presented, canRetry);
        QTEST(state.title, "title");
        QTEST(state.symbol, "symbol");
        QTEST(state.enabled, "enabled");
        QTEST(state.hidden, "hidden");
        QTEST(state.dimmed, "dimmed");
        QCOMPARE(state.accessibleHint, state.showRetry ? u"重新整理已录入的内容，不会再次打开麦克风。"_s : u"点击开始说话，再次点击结束收音并整理任务。"_s);
        QCOMPARE(state.toolTip, state.showRetry ? u"重新整理已录入的内容"_s : u"点击开始说话，再次点击结束；AI配置位于设置与备份"_s);
    }

    // Recording splits on the snapshot flags. The title follows `speaking`, while the hint follows
    // `heardVoice`. Once any voice was heard, the hint switches from the countdown to the finish
    // prompt, even during a pause. A failed snapshot takes precedence over `heardVoice`, and
    // `canRetry` picks between the retry hint and the settings hint. The cancel name changes only
    // for Finishing and Extracting.
    void capture_data()
    {
        QTest::addColumn<VoiceLook::CaptureSnapshot>("snapshot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("authorizing") << S(Phase::Authorizing) << u"请允许语音访问"_s << u"授权后自动开始收音"_s << u"取消语音输入"_s;
        QTest::newRow("waiting, 10 s") << S(Phase::Recording) << u"请您说话"_s << u"等待说话 · 10 秒后自动关闭"_s << u"取消语音输入"_s;
        // Zero remaining seconds still renders the countdown text with 0 rather than switching
        // wording.
        QTest::newRow("waiting, 0 s") << S(Phase::Recording, false, false, false, false, 0) << u"请您说话"_s << u"等待说话 · 0 秒后自动关闭"_s
                                      << u"取消语音输入"_s;
        QTest::newRow("speaking") << S(Phase::Recording, false, false, true, true, 7) << u"正在听取"_s << u"点击下方「结束收音」开始整理"_s
                                  << u"取消语音输入"_s;
        QTest::newRow("pause after voice") << S(Phase::Recording, false, false, false, true, 7) << u"请您说话"_s << u"点击下方「结束收音」开始整理"_s
                                           << u"取消语音输入"_s;
        QTest::newRow("finishing") << S(Phase::Finishing, false, false, false, true) << u"AI 正在分析整理"_s << u"新增会自动添加，修改或删除先核对"_s
                                   << u"取消整理"_s;
        QTest::newRow("extracting") << S(Phase::Extracting) << u"AI 正在分析整理"_s << u"新增会自动添加，修改或删除先核对"_s << u"取消整理"_s;
        QTest::newRow("failed with transcript") << S(Phase::Idle, true, true) << u"暂时未能完成"_s << u"录入内容已保留，点击下方「重新整理」重试"_s
                                                << u"取消语音输入"_s;
        QTest::newRow("failed without transcript") << S(Phase::Idle, true, false, false, true) << u"暂时未能完成"_s << u"关闭后可从设置检查配置与权限"_s
                                                   << u"取消语音输入"_s;
    }

    void capture()
    {
        QFETCH(VoiceLook::CaptureSnapshot, snapshot);
        QTEST(VoiceLook::captureTitle(snapshot), "title");
        QTEST(VoiceLook::captureHint(snapshot), "hint");
        QTEST(VoiceLook::captureCancelName(snapshot), "cancel");
    }

    // The review panel shows while reviewing, and it also stays while the overlay fades out to
    // Idle after a review that had changes. A failure suppresses it whether presented or not, and
    // a fade-out after additions alone (no changes) does not show it.
    void showsReviewPanel_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("presented");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<bool>("review");
        QTest::newRow("reviewing") << Phase::Reviewing << true << false << true << true;
        QTest::newRow("fading out after a review") << Phase::Idle << false << false << true << true;
        QTest::newRow("fading out after additions only") << Phase::Idle << false << false << false << false;
        QTest::newRow("fading out after a failure") << Phase::Idle << false << true << true << false;
        QTest::newRow("recording") << Phase::Recording << true << false << false << false;
        QTest::newRow("failed, presented") << Phase::Idle << true << true << true << false;
    }

    void showsReviewPanel()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, presented);
        QFETCH(bool, failed);
        QFETCH(bool, changes);
        QTEST(VoiceLook::showsReviewPanel(phase, presented, failed, changes), "review");
    }

    // Expected sizes follow a 16-point margin on each side (window minus 32). The capture panel
    // and notice width are clamped to 200..360, so 300 gives 268, and 150 still gives 200. The
    // review panel is clamped to at most 520 in each direction and at least 200 wide: 900x700
    // gives 520x520, and 400x300 gives 368x268.
    void sizes_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<qreal>("capture");
        QTest::addColumn<QSizeF>("review");
        QTest::addColumn<qreal>("notice");
        QTest::newRow("900 wide") << QSizeF(900, 700) << 360.0 << QSizeF(520, 520) << 360.0;
        QTest::newRow("400 wide, short") << QSizeF(400, 300) << 360.0 << QSizeF(368, 268) << 360.0;
        QTest::newRow("300 wide") << QSizeF(300, 600) << 268.0 << QSizeF(268, 520) << 268.0;
        QTest::newRow("232 wide") << QSizeF(232, 600) << 200.0 << QSizeF(200, 520) << 200.0;
        QTest::newRow("narrower than 232") << QSizeF(150, 600) << 200.0 << QSizeF(200, 520) << 200.0;
    }

    void sizes()
    {
        QFETCH(QSizeF, window);
        QTEST(VoiceLook::capturePanelWidth(window.width()), "capture");
        QTEST(VoiceLook::reviewPanelSize(window), "review");
        QTEST(VoiceLook::noticeWidth(window.width()), "notice");
    }

    // Worked numbers for a 900x700 window and a 360-wide notice. With no entry, x is (900-360)/2 =
    // 270 and y is 700-112-50 = 538. With an entry, the notice centres on the entry and sits 12
    // above its top (620-12-50 = 558). Centre 850 gives x 670, which is clamped to 900-16-360 =
    // 524. Centre 30 gives -150, which is clamped to 16. At width 150, the right bound 150-16-200
    // = -66 is applied after the left one. An entry top of 720 would give 658, so y is capped at
    // 700-16-50 = 634.
    void noticeRect_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<OptionalRect>("entry");
        QTest::addColumn<QRectF>("rect");
        // Height 50 throughout.
        QTest::newRow("no entry: centred, 112 above the bottom") << QSizeF(900, 700) << OptionalRect() << QRectF(270, 538, 360, 50);
        QTest::newRow("centred over the entry, 12 above it") << QSizeF(900, 700) << OptionalRect(QRectF(400, 620, 100, 44)) << QRectF(270, 558, 360, 50);
        QTest::newRow("entry near the right edge") << QSizeF(900, 700) << OptionalRect(QRectF(820, 620, 60, 44)) << QRectF(524, 558, 360, 50);
        QTest::newRow("entry near the left edge") << QSizeF(900, 700) << OptionalRect(QRectF(0, 620, 60, 44)) << QRectF(16, 558, 360, 50);
        QTest::newRow("too narrow for both bounds: right wins") << QSizeF(150, 700) << OptionalRect(QRectF(0, 620, 60, 44)) << QRectF(-66, 558, 200, 50);
        QTest::newRow("entry below the window: 16 above the bottom")
            << QSizeF(900, 700) << OptionalRect(QRectF(400, 720, 100, 44)) << QRectF(270, 634, 360, 50);
    }

    void noticeRect()
    {
        QFETCH(QSizeF, window);
        QFETCH(OptionalRect, entry);
        QTEST(VoiceLook::noticeRect(window, entry, 50), "rect");
    }

    // A hole is cut only for Recording and Idle with an entry rectangle. Reviewing gets no hole
    // even with an entry, and no entry means no hole in any phase.
    void maskHole()
    {
        const QRectF entry(10, 20, 100, 44);
        QCOMPARE(VoiceLook::maskHole(Phase::Recording, entry), OptionalRect(entry));
        QCOMPARE(VoiceLook::maskHole(Phase::Idle, entry), OptionalRect(entry));
        QCOMPARE(VoiceLook::maskHole(Phase::Reviewing, entry), OptionalRect());
        QCOMPARE(VoiceLook::maskHole(Phase::Recording, std::nullopt), OptionalRect());
    }

    // The hole is the entry grown by 1 on every side, to (99, 199, 122, 34), and rounded into a
    // capsule. Points half a point outside the entry are therefore still clear, while two points
    // out is dimmed.
    void maskPath_data()
    {
        QTest::addColumn<OptionalRect>("hole");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("dimmed");
        const OptionalRect entry(QRectF(100, 200, 120, 32));
        QTest::newRow("no entry: the whole window") << OptionalRect() << QPointF(160, 216) << true;
        QTest::newRow("inside the entry") << entry << QPointF(160, 216) << false;
        QTest::newRow("half a point left of the entry") << entry << QPointF(99.5, 216) << false;
        QTest::newRow("half a point above the entry") << entry << QPointF(160, 199.5) << false;
        QTest::newRow("two points left of the entry") << entry << QPointF(98, 216) << true;
        // A capsule 34 high with radius 17: the entry's square corner lies outside it.
        QTest::newRow("the entry's top-left corner") << entry << QPointF(100.5, 200.5) << true;
        QTest::newRow("far from the entry") << entry << QPointF(20, 20) << true;
    }

    // `contains` on the returned path answers "is this point dimmed". The odd-even fill rule is
    // what makes the inner outline a hole rather than a second filled area.
    void maskPath()
    {
        QFETCH(OptionalRect, hole);
        QFETCH(QPointF, point);
        const QPainterPath path = VoiceLook::maskPath(QRectF(0, 0, 900, 700), hole);
        QCOMPARE(path.fillRule(), Qt::OddEvenFill);
        QTEST(path.contains(point), "dimmed");
    }

    // The path holds exactly two subpaths: the window rectangle first and the capsule second, so
    // `at(1)` is the hole's outline.
    void maskHoleIsACapsule()
    {
        const QPainterPath path = VoiceLook::maskPath(QRectF(0, 0, 900, 700), QRectF(100, 200, 120, 32));
        // The hole's outline: 34 high, 122 wide, on the grown rectangle.
        QCOMPARE(path.boundingRect(), QRectF(0, 0, 900, 700));
        const QList<QPolygonF> outlines = path.toSubpathPolygons();
        QCOMPARE(outlines.size(), 2);
        QCOMPARE(outlines.at(1).boundingRect(), QRectF(99, 199, 122, 34));
        // Radius 17: the point 17 in from the left on the mid-line is on the round end's centre.
        QVERIFY(!path.contains(QPointF(99 + 0.3, 216)));
        // This point lies on the left end's arc (centre 116, 216, radius 17) at 0.7 radians
        // upward, then moved half a point further out in both axes. It falls just outside the
        // curve, in the dimmed area that a square-cornered hole would have left clear.
        QVERIFY(path.contains(QPointF(99 + 17 - 17 * std::cos(0.7) - 0.5, 216 - 17 * std::sin(0.7) - 0.5)));
    }

    // The panel enters over 200 ms from transparent at 96 % scale. Reduced motion shortens this to
    // an 80 ms fade with no scaling. The notice always uses a 180 ms fade, with or without reduced
    // motion.
    void layerMotion_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("duration");
        QTest::addColumn<qreal>("startOpacity");
        QTest::addColumn<qreal>("startScale");
        QTest::newRow("panel: fade and scale from 96 %") << false << false << 200 << 0.0 << 0.96;
        QTest::newRow("panel, reduced motion: a short fade only") << true << false << 80 << 0.0 << 1.0;
        QTest::newRow("notice: a fade") << false << true << 180 << 0.0 << 1.0;
        QTest::newRow("notice, reduced motion: the same fade") << true << true << 180 << 0.0 << 1.0;
    }

    void layerMotion()
    {
        QFETCH(bool, reduce);
        QFETCH(bool, notice);
        const VoiceLook::LayerMotion motion = notice ? VoiceLook::noticeMotion() : VoiceLook::panelMotion(reduce);
        QTEST(motion.duration, "duration");
        QTEST(motion.startOpacity, "startOpacity");
        QTEST(motion.startScale, "startScale");
        // Entering starts there and ends fully shown at scale 1.
        QTEST(VoiceLook::layerOpacity(motion, 0), "startOpacity");
        QTEST(VoiceLook::layerScale(motion, 0), "startScale");
        QCOMPARE(VoiceLook::layerOpacity(motion, 1), 1.0);
        QCOMPARE(VoiceLook::layerScale(motion, 1), 1.0);
    }

    // Between the ends, opacity and scale interpolate linearly, for example scale 0.96 + 0.04 *
    // 0.5 = 0.98 at half-way. Progress outside 0..1 is clamped, so overshooting easing curves
    // never push past the end values.
    void layerFrame_data()
    {
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("gone") << 0.0 << 0.0 << 0.96;
        QTest::newRow("half-way") << 0.5 << 0.5 << 0.98;
        QTest::newRow("shown") << 1.0 << 1.0 << 1.0;
        QTest::newRow("overshoot is held") << 1.2 << 1.0 << 1.0;
        QTest::newRow("undershoot is held") << -0.1 << 0.0 << 0.96;
    }

    void layerFrame()
    {
        QFETCH(qreal, progress);
        const VoiceLook::LayerMotion motion = VoiceLook::panelMotion(false);
        QFETCH(qreal, opacity);
        QFETCH(qreal, scale);
        // One is added to both sides because `qFuzzyCompare` cannot match a value against exactly
        // zero.
        QVERIFY(qFuzzyCompare(1 + VoiceLook::layerOpacity(motion, progress), 1 + opacity));
        QVERIFY(qFuzzyCompare(VoiceLook::layerScale(motion, progress), scale));
    }

    // Expected values sample the cubic Bezier with control points (0, 0) and (0.58, 1). The 0.003
    // tolerance allows for the curve solver's approximation.
    void easeOut_data()
    {
        QTest::addColumn<qreal>("time");
        QTest::addColumn<qreal>("progress");
        // The standard ease-out curve (0, 0, 0.58, 1).
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("a quarter") << 0.25 << 0.3781;
        QTest::newRow("half") << 0.5 << 0.6846;
        QTest::newRow("three quarters") << 0.75 << 0.9065;
        QTest::newRow("end") << 1.0 << 1.0;
    }

    void easeOut()
    {
        QFETCH(qreal, time);
        QFETCH(qreal, progress);
        const qreal value = VoiceLook::easeOut().valueForProgress(time);
        QVERIFY2(std::abs(value - progress) < 0.003, qPrintable(QString::number(value)));
    }

    // Each dot follows a sine of phase 5t minus 0.8 radians per dot index. Opacity is 0.65 + 0.25
    // * sin, and lift is 4 * sin. At t = pi/10, dot 0 has sin 1, giving 0.9 and 4. At 3pi/10, sin
    // is -1, giving 0.4 and -4. Reduced motion freezes every dot at sin 0, that is 0.65 opacity
    // and no lift.
    void dotPose_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("lift");
        const double top = std::numbers::pi / 10; // 5t = pi/2: the first dot at its highest
        QTest::newRow("first dot at its highest") << 0 << top << false << 0.9 << 4.0;
        QTest::newRow("second dot 0.8 radians behind")
            << 1 << top << false << 0.65 + 0.25 * std::sin(std::numbers::pi / 2 - 0.8) << 4 * std::sin(std::numbers::pi / 2 - 0.8);
        QTest::newRow("first dot at its lowest") << 0 << 3 * top << false << 0.4 << -4.0;
        QTest::newRow("reduced motion: still") << 2 << top << true << 0.65 << 0.0;
    }

    void dotPose()
    {
        QFETCH(int, index);
        QFETCH(double, t);
        QFETCH(bool, reduce);
        const VoiceLook::DotPose pose = VoiceLook::dotPose(index, t, reduce);
        QFETCH(qreal, opacity);
        QFETCH(qreal, lift);
        QVERIFY2(std::abs(pose.opacity - opacity) < 1e-9, qPrintable(QString::number(pose.opacity)));
        QVERIFY2(std::abs(pose.lift - lift) < 1e-9, qPrintable(QString::number(pose.lift)));
    }

    // An active rim turns 30 degrees a second, one turn every 12 s. At 3 s it is at 90, at 15 s it
    // wraps back to 90, and at 11.9 s it is at 357. Inactive or reduced-motion rims stay at 0.
    // Opacity depends only on `active`: 0.95 when active, 0.7 otherwise.
    void rim_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<qreal>("angle");
        QTest::addColumn<qreal>("opacity");
        QTest::newRow("active, at 3 s") << 3.0 << true << false << 90.0 << 0.95;
        QTest::newRow("active, one turn later") << 15.0 << true << false << 90.0 << 0.95;
        QTest::newRow("active, just before a turn") << 11.9 << true << false << 357.0 << 0.95;
        QTest::newRow("inactive: still at 0, 70 %") << 3.0 << false << false << 0.0 << 0.7;
        QTest::newRow("reduced motion: still at 0") << 3.0 << true << true << 0.0 << 0.95;
    }

    void rim()
    {
        QFETCH(double, t);
        QFETCH(bool, active);
        QFETCH(bool, reduce);
        const qreal drawn = VoiceLook::rimAngle(t, active, reduce);
        QFETCH(qreal, angle);
        QFETCH(qreal, opacity);
        QVERIFY2(std::abs(drawn - angle) < 1e-9, qPrintable(QString::number(drawn)));
        QCOMPARE(VoiceLook::rimOpacity(active), opacity);
    }

    // The intervals are milliseconds between redraws. The bounds pin the dots to roughly
    // 55.6..58.8 ms and the rim to roughly 66.7..67.1 ms, so a change in either interval must stay
    // in these ranges. Bar motion lasts 25 ms, or 0 with reduced motion.
    void timings()
    {
        QCOMPARE(VoiceLook::barMotionDuration(false), 25);
        QCOMPARE(VoiceLook::barMotionDuration(true), 0);
        // At most 18 and 15 redraws a second.
        QVERIFY(1000.0 / VoiceLook::dotsInterval <= 18.0);
        QVERIFY(1000.0 / VoiceLook::rimInterval <= 15.0);
        QVERIFY(1000.0 / VoiceLook::dotsInterval > 17);
        QVERIFY(1000.0 / VoiceLook::rimInterval > 14.9);
    }

    // Height is 9 + 61 * level, with the level clamped to 0..1, so 0.5 gives 39.5 and 1 gives 70.
    // NaN and negative samples both fall to the 9-point floor. An index past the end of the list,
    // including in an empty list, also gives 9 instead of failing.
    void barHeight_data()
    {
        QTest::addColumn<QList<double>>("samples");
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("height");
        QTest::newRow("silent") << QList<double> { 0, 0, 0, 0, 0 } << 2 << 9.0;
        QTest::newRow("full") << QList<double> { 1, 1, 1, 1, 1 } << 4 << 70.0;
        QTest::newRow("half") << QList<double> { 0.5 } << 0 << 39.5;
        QTest::newRow("above one is capped") << QList<double> { 3.0 } << 0 << 70.0;
        QTest::newRow("negative is floored") << QList<double> { -1.0 } << 0 << 9.0;
        QTest::newRow("not a number") << QList<double> { std::numeric_limits<double>::quiet_NaN() } << 0 << 9.0;
        QTest::newRow("missing sample") << QList<double> { 1.0 } << 3 << 9.0;
        QTest::newRow("no samples") << QList<double>() << 0 << 9.0;
    }

    void barHeight()
    {
        QFETCH(QList<double>, samples);
        QFETCH(int, index);
        QTEST(VoiceLook::barHeight(samples, index), "height");
    }

    // The five bars run along a two-leg gradient. From blue to violet, red rises 0.2 and green
    // falls 0.1 per bar. From violet to warm pink, red rises 0.19 and blue falls 0.165. The 0.003
    // tolerance covers rounding in the stored colour channels.
    void barColor_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        QTest::newRow("0 blue") << 0 << 0.14 << 0.48 << 0.94;
        QTest::newRow("1") << 1 << 0.34 << 0.38 << 0.94;
        QTest::newRow("2 violet") << 2 << 0.54 << 0.28 << 0.94;
        QTest::newRow("3") << 3 << 0.73 << 0.28 << 0.775;
        QTest::newRow("4 warm pink") << 4 << 0.92 << 0.28 << 0.61;
    }

    void barColor()
    {
        QFETCH(int, index);
        const QColor colour = VoiceLook::barColor(index);
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        QVERIFY(std::abs(colour.redF() - red) < 0.003);
        QVERIFY(std::abs(colour.greenF() - green) < 0.003);
        QVERIFY(std::abs(colour.blueF() - blue) < 0.003);
        QCOMPARE(colour.alphaF(), 1.0F);
    }

    // The palette has six stops, with the last equal to the first, so a gradient drawn around a
    // closed shape meets itself without a seam.
    void paletteCloses()
    {
        const QList<QColor> colours = VoiceLook::palette();
        QCOMPARE(colours.size(), 6);
        QCOMPARE(colours.first(), colours.last());
        QCOMPARE(colours.at(3), QColor::fromRgbF(1.0F, 0.4F, 0.59F));
    }

    // A message counts as success only when it begins with one of the success prefixes shown in
    // the true rows. The same word later in the text does not count. A cancellation message that
    // shares the first character is still false, and an empty string is false.
    void noticeIcon_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("success");
        QTest::newRow("added") << u"已添加 3 项任务"_s << true;
        QTest::newRow("plan done") << u"已完成语音操作：修改 1 项"_s << true;
        QTest::newRow("undone") << u"已撤销本次语音操作"_s << true;
        QTest::newRow("added, any text") << u"已添加"_s << true;
        QTest::newRow("cancelled") << u"已取消，本次未更改任务"_s << false;
        QTest::newRow("no voice") << u"没有检测到语音，未添加任务"_s << false;
        QTest::newRow("timed out") << u"10 秒未检测到语音，已自动关闭"_s << false;
        QTest::newRow("added later in the text") << u"任务已添加"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void noticeIcon()
    {
        QFETCH(QString, message);
        QTEST(VoiceLook::noticeIsSuccess(message), "success");
    }
};

// Runs the tests with a core application and no GUI, since every checked function works on plain
// values, colours and painter paths without a window.
QTEST_GUILESS_MAIN(VoiceLookTest)
#include "voicelooktest.moc"
