/*
 * Checks the pure layout and wording helpers in VoiceLook through data-driven Qt tests: each _data
 * slot builds a table of rows, and its matching slot fetches one row at a time and compares the
 * helper's result with the expected columns. The helpers are free functions over a phase, flags,
 * sizes or audio samples, so no window or controller is created. The CaptureSnapshot builder and
 * the two metatype declarations let snapshots and optional rectangles travel through the test
 * tables.
 */
#include "voice/voicelook.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using Phase = VoiceController::Phase;
using OptionalRect = std::optional<QRectF>;

// Both declarations are needed so addColumn and QFETCH can store and retrieve these non-builtin
// types in a test row.
Q_DECLARE_METATYPE(VoiceLook::CaptureSnapshot)
Q_DECLARE_METATYPE(OptionalRect)

namespace {

// Builds a snapshot from positional flags; the defaults describe a recording that has heard
// nothing, with 10 seconds left, so most rows only pass the phase and the flags that differ.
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

class VoiceLookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Retry is shown only when the panel is presented and canRetry is set: the idle row with
    // canRetry but not presented still expects the default title. A failure without a transcript
    // expects a disabled entry that is not dimmed.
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
        // Hint and tooltip are checked against whatever showRetry the helper reports, so they must
        // switch together with it rather than with the phase.
        QCOMPARE(state.accessibleHint, state.showRetry ? u"重新整理已录入的内容，不会再次打开麦克风。"_s : u"点击开始说话，再次点击结束收音并整理任务。"_s);
        QCOMPARE(state.toolTip, state.showRetry ? u"重新整理已录入的内容"_s : u"点击开始说话，再次点击结束；AI配置位于设置与备份"_s);
    }

    // While recording, the title follows speaking and the hint follows heardVoice: the pause row
    // has heard voice but is not speaking, so it expects the waiting title with the finish hint.
    // The remaining count is printed as is, including 0.
    void capture_data()
    {
        QTest::addColumn<VoiceLook::CaptureSnapshot>("snapshot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("authorizing") << S(Phase::Authorizing) << u"请允许语音访问"_s << u"授权后自动开始收音"_s << u"取消语音输入"_s;
        QTest::newRow("waiting, 10 s") << S(Phase::Recording) << u"请您说话"_s << u"等待说话 · 10 秒后自动关闭"_s << u"取消语音输入"_s;
        QTest::newRow("waiting, 0 s") << S(Phase::Recording, false, false, false, false, 0) << u"请您说话"_s << u"等待说话 · 0 秒后自动关闭"_s
                                      << u"取消语音输入"_s;
        QTest::newRow("speaking") << S(Phase::Recording, false, false, true, true, 7) << u"正在听取"_s << u"点击下方「结束收音」开始整理"_s
                                  << u"取消语音输入"_s;
        QTest::newRow("pause after voice") << S(Phase::Recording, false, false, false, true, 7) << u"请您说话"_s << u"点击下方「结束收音」开始整理"_s
                                           << u"取消语音输入"_s;
        // Finishing and extracting share title and hint, and both expect the cancel name for the
        // tidying step instead of the one for voice input.
        QTest::newRow("finishing") << S(Phase::Finishing, false, false, false, true) << u"AI 正在分析整理"_s << u"新增会自动添加，修改或删除先核对"_s
                                   << u"取消整理"_s;
        QTest::newRow("extracting") << S(Phase::Extracting) << u"AI 正在分析整理"_s << u"新增会自动添加，修改或删除先核对"_s << u"取消整理"_s;
        // For failures the hint depends only on canRetry; the second failure row sets heardVoice
        // to show that flag is ignored.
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

    // The review panel stays up while reviewing and also while fading out, meaning not presented
    // but not failed and with changes. Any failure hides it, even when presented with changes.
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

    // Expected widths fit the window width minus 32, clamped to 200..360 for capture and notice
    // and to 200..520 for review, whose height is the window height minus 32 capped at 520. For
    // example 400 wide gives 368, capped to 360 for capture, while 300x600 gives 268 by 520.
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

    // Expected notice x centres the notice on the entry, then clamps to 16 from each edge, and y
    // is 12 above the entry top. Example: entry at 820 width 60 has centre 850, x 670, pulled back
    // to 900-16-360 = 524.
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
        // A 150 wide window gives width 200, so the left bound 16 exceeds the right bound
        // 150-16-200 = -66; the right bound is applied last and wins.
        QTest::newRow("too narrow for both bounds: right wins") << QSizeF(150, 700) << OptionalRect(QRectF(0, 620, 60, 44)) << QRectF(-66, 558, 200, 50);
        // Above the entry would be 720-12-50 = 658, but y is capped at 700-16-50 = 634.
        QTest::newRow("entry below the window: 16 above the bottom")
            << QSizeF(900, 700) << OptionalRect(QRectF(400, 720, 100, 44)) << QRectF(270, 634, 360, 50);
    }

    void noticeRect()
    {
        QFETCH(QSizeF, window);
        QFETCH(OptionalRect, entry);
        QTEST(VoiceLook::noticeRect(window, entry, 50), "rect");
    }

    // The entry rectangle is cut out of the mask when recording or idle, but not while reviewing,
    // and with no entry there is nothing to cut.
    void maskHole()
    {
        const QRectF entry(10, 20, 100, 44);
        QCOMPARE(VoiceLook::maskHole(Phase::Recording, entry), OptionalRect(entry));
        QCOMPARE(VoiceLook::maskHole(Phase::Idle, entry), OptionalRect(entry));
        QCOMPARE(VoiceLook::maskHole(Phase::Reviewing, entry), OptionalRect());
        QCOMPARE(VoiceLook::maskHole(Phase::Recording, std::nullopt), OptionalRect());
    }

    // Heights map a sample clamped to 0..1 linearly onto 9..70, so 0.5 gives 9 + 61 * 0.5 = 39.5.
    // NaN, an index past the end and an empty list all fall back to the floor of 9.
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

    // Red rises steadily across the five bars, green falls over the first three and then holds,
    // and blue holds over the first three and then falls.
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
        // Components are compared within 0.003 because QColor stores channels at limited
        // precision, so exact float equality would be brittle.
        QVERIFY(std::abs(colour.redF() - red) < 0.003);
        QVERIFY(std::abs(colour.greenF() - green) < 0.003);
        QVERIFY(std::abs(colour.blueF() - blue) < 0.003);
        QCOMPARE(colour.alphaF(), 1.0F);
    }

    void paletteCloses()
    {
        // Six colours with the first equal to the last, so a gradient cycling through the list
        // wraps without a seam.
        const QList<QColor> colours = VoiceLook::palette();
        QCOMPARE(colours.size(), 6);
        QCOMPARE(colours.first(), colours.last());
        QCOMPARE(colours.at(3), QColor::fromRgbF(1.0F, 0.4F, 0.59F));
    }

    // Success is decided by a marker at the start of the message only: the same marker later in
    // the text, and an empty message, are not success.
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

// Runs the tests without creating a GUI application; QColor and the geometry types are used here
// without one.
QTEST_GUILESS_MAIN(VoiceLookTest)
#include "voicelooktest.moc"
