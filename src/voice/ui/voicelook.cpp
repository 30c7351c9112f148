/*
 * Holds the voice UI's look rules as stateless functions. Each maps the controller's phase and
 * flags, a window size or a time value to texts, sizes, colours and motion values, so widgets call
 * them afresh on each change or frame. Panel and notice widths share one clamp, and fades compute
 * opacity and scale from a LayerMotion and a progress.
 */
#include "voice/ui/voicelook.h"

#include <algorithm>
#include <cmath>

namespace VoiceLook {

namespace {

constexpr qreal margin = 16;

// Keeps a 16-pixel margin on each side, with a floor of 200 and a cap of most. For example, an
// 800-wide window with most = 360 gives min(max(768, 200), 360) = 360.
qreal clampedWidth(qreal windowWidth, qreal most)
{
    return std::min(std::max(windowWidth - 2 * margin, qreal(200)), most);
}

} // namespace

EntryState entryState(Phase phase, bool presented, bool canRetry)
{
    EntryState state;
    const bool busy = phase == Phase::Finishing || phase == Phase::Extracting;
    // Retry is offered only when the panel is presented, the phase is idle and the view can retry.
    state.showRetry = presented && phase == Phase::Idle && canRetry;
    // Titles follow a priority order: review, retry, recording, processing, then the default.
    if (phase == Phase::Reviewing) {
        state.title = QStringLiteral("待确认");
    } else if (state.showRetry) {
        state.title = QStringLiteral("重新整理");
    } else if (phase == Phase::Recording) {
        state.title = QStringLiteral("结束收音");
    } else if (busy) {
        state.title = QStringLiteral("正在整理");
    } else {
        state.title = QStringLiteral("AI语音输入");
    }
    if (state.showRetry) {
        state.symbol = retrySymbol;
    } else if (phase == Phase::Recording) {
        state.symbol = stopSymbol;
    } else if (busy) {
        state.symbol = ellipsisSymbol;
    } else {
        state.symbol = starsSymbol;
    }
    // Disabled in review, while finishing, extracting or authorising, and when presented and idle
    // with no retry to offer.
    state.enabled = !(phase == Phase::Reviewing || busy || phase == Phase::Authorizing || (presented && phase == Phase::Idle && !state.showRetry));
    state.hidden = phase == Phase::Reviewing;
    state.dimmed = busy || phase == Phase::Authorizing;
    state.accessibleHint
        = state.showRetry ? QStringLiteral("重新整理已录入的内容，不会再次打开麦克风。") : QStringLiteral("点击开始说话，再次点击结束收音并整理任务。");
    state.toolTip = state.showRetry ? QStringLiteral("重新整理已录入的内容") : QStringLiteral("点击开始说话，再次点击结束；AI配置位于设置与备份");
    return state;
}

QString captureTitle(const CaptureSnapshot &s)
{
    // Failure outranks every phase.
    if (s.failed) {
        return QStringLiteral("暂时未能完成");
    }
    if (s.phase == Phase::Finishing || s.phase == Phase::Extracting) {
        return QStringLiteral("AI 正在分析整理");
    }
    if (s.phase == Phase::Authorizing) {
        return QStringLiteral("请允许语音访问");
    }
    if (s.speaking) {
        return QStringLiteral("正在听取");
    }
    return QStringLiteral("请您说话");
}

QString captureHint(const CaptureSnapshot &s)
{
    if (s.failed && s.canRetry) {
        return QStringLiteral("录入内容已保留，点击下方「重新整理」重试");
    }
    if (s.failed) {
        return QStringLiteral("关闭后可从设置检查配置与权限");
    }
    if (s.phase == Phase::Finishing || s.phase == Phase::Extracting) {
        return QStringLiteral("新增会自动添加，修改或删除先核对");
    }
    if (s.phase == Phase::Authorizing) {
        return QStringLiteral("授权后自动开始收音");
    }
    if (s.heardVoice) {
        return QStringLiteral("点击下方「结束收音」开始整理");
    }
    // The countdown inserts the snapshot's remaining seconds.
    return QStringLiteral("等待说话 · %1 秒后自动关闭").arg(s.remaining);
}

QString captureCancelName(const CaptureSnapshot &s)
{
    return s.phase == Phase::Finishing || s.phase == Phase::Extracting ? QStringLiteral("取消整理") : QStringLiteral("取消语音输入");
}

bool captureAnalysing(Phase phase)
{
    return phase == Phase::Authorizing || phase == Phase::Finishing || phase == Phase::Extracting;
}

bool showsReviewPanel(Phase phase, bool presented, bool failed, bool hasUpdateOrDelete)
{
    // Outside review, the panel shows only when nothing is presented, nothing failed and there are
    // updates or deletions.
    return phase == Phase::Reviewing || (!presented && !failed && hasUpdateOrDelete);
}

qreal capturePanelWidth(qreal windowWidth)
{
    return clampedWidth(windowWidth, 360);
}

QSizeF reviewPanelSize(QSizeF window)
{
    return { clampedWidth(window.width(), 520), std::min(window.height() - 2 * margin, qreal(520)) };
}

qreal noticeWidth(qreal windowWidth)
{
    return clampedWidth(windowWidth, 360);
}

QRectF noticeRect(QSizeF window, const std::optional<QRectF> &entry, qreal height)
{
    const qreal w = noticeWidth(window.width());
    // Worked example with an 800 × 600 window and the entry button at top 540, centre x 400. The
    // width is 360 and the inset is max(600 − 540 + 12, 16) = 72. x stays 400 within [196, 604],
    // so the notice spans 220 to 580 with its bottom 12 pixels above the button. With no entry
    // button it sits 112 from the bottom, centred.
    const qreal inset = entry ? std::max(window.height() - entry->top() + 12, margin) : qreal(112);
    const qreal x = entry ? std::min(window.width() - w / 2 - margin, std::max(entry->center().x(), margin + w / 2)) : window.width() / 2;
    return { x - w / 2, window.height() - inset - height, w, height };
}

std::optional<QRectF> maskHole(Phase phase, const std::optional<QRectF> &entry)
{
    // In review there is no hole, so the dimming covers the entry button as well.
    if (phase == Phase::Reviewing) {
        return std::nullopt;
    }
    return entry;
}

QPainterPath maskPath(const QRectF &window, const std::optional<QRectF> &hole)
{
    QPainterPath path;
    // Under the odd-even rule, the rounded rectangle inside the full rectangle is cut out of the
    // fill.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(window);
    if (hole) {
        // The hole is grown by a pixel each way so the dimming stays off the button's edge, and a
        // radius of half its height gives a capsule.
        const QRectF grown = hole->adjusted(-1, -1, 1, 1);
        const qreal radius = grown.height() / 2;
        path.addRoundedRect(grown, radius, radius);
    }
    return path;
}

LayerMotion panelMotion(bool reduceMotion)
{
    return reduceMotion ? LayerMotion { 80, 0, 1 } : LayerMotion { 200, 0, 0.96 };
}

LayerMotion noticeMotion()
{
    return { 180, 0, 1 };
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// Moves linearly from the motion's start value to 1, with progress clamped to the range 0 to 1.
// For example, starting at 0.96 with progress 0.5 gives 0.98.
qreal layerOpacity(const LayerMotion &motion, qreal progress)
{
    const qreal p = std::clamp(progress, qreal(0), qreal(1));
    return motion.startOpacity + (1 - motion.startOpacity) * p;
}

qreal layerScale(const LayerMotion &motion, qreal progress)
{
    const qreal p = std::clamp(progress, qreal(0), qreal(1));
    return motion.startScale + (1 - motion.startScale) * p;
}

int barMotionDuration(bool reduceMotion)
{
    return reduceMotion ? 0 : 25;
}

DotPose dotPose(int index, double t, bool reduceMotion)
{
    // Each dot lags the previous one by 0.8 radians of the same sine, so the dots ripple. Under
    // reduced motion they hold at 0.65 with no offset.
    const double c = reduceMotion ? 0.0 : std::sin(5 * t - 0.8 * index);
    return { 0.65 + 0.25 * c, 4 * c };
}

qreal rimAngle(double t, bool active, bool reduceMotion)
{
    if (!active || reduceMotion) {
        return 0;
    }
    // Makes one full 360-degree turn for every 12 units of t, then starts again from 0.
    return std::fmod(t, 12.0) * 30;
}

qreal rimOpacity(bool active)
{
    return active ? 0.95 : 0.7;
}

qreal barHeight(const QList<double> &samples, int index)
{
    // An index outside the samples, or a NaN, reads as 0. Heights run from 9 at 0 to 70 at 1, so
    // 0.5 gives 39.5.
    double v = index >= 0 && index < samples.size() ? samples.at(index) : 0.0;
    if (std::isnan(v)) {
        v = 0;
    }
    return 9 + 61 * std::clamp(v, 0.0, 1.0);
}

QColor barColor(int index)
{
    // The colour comes from two linear segments in steps of 0.25 per index, which meet at index 2,
    // where both give the same colour.
    const double x = 0.25 * index;
    if (x < 0.5) {
        return QColor::fromRgbF(float(0.14 + 0.8 * x), float(0.48 - 0.4 * x), 0.94F);
    }
    return QColor::fromRgbF(float(0.54 + 0.76 * (x - 0.5)), 0.28F, float(0.94 - 0.66 * (x - 0.5)));
}

QColor paletteColor(int index)
{
    static const double colours[6][3]
        = { { 0.22, 0.65, 1.0 }, { 0.48, 0.42, 1.0 }, { 0.8, 0.35, 0.95 }, { 1.0, 0.4, 0.59 }, { 1.0, 0.65, 0.36 }, { 0.22, 0.65, 1.0 } };
    // Indices are clamped into the six rows, and the first and last rows are equal.
    const auto &c = colours[std::clamp(index, 0, 5)];
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]));
}

QList<QColor> palette()
{
    QList<QColor> result;
    for (int i = 0; i < 6; ++i) {
        result.append(paletteColor(i));
    }
    return result;
}

bool noticeIsSuccess(const QString &message)
{
    // Success is judged only by the message's leading words.
    return message.startsWith(QStringLiteral("已添加")) || message.startsWith(QStringLiteral("已完成语音操作")) || message.startsWith(QStringLiteral("已撤销"));
}

} // namespace VoiceLook
