#pragma once

#include "shell/voicecontroller.h"

#include <QColor>
#include <QEasingCurve>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The pure rules of the voice surfaces: texts, enabled states, geometry and colours, worked
// out from the capture controller's state so the widgets only draw what these return.
namespace VoiceLook {

using Phase = VoiceController::Phase;

// The symbols the voice surfaces draw (names of the app's symbol set).
inline const QString starsSymbol = QStringLiteral("sparkles");
inline const QString stopSymbol = QStringLiteral("stop.fill");
inline const QString ellipsisSymbol = QStringLiteral("ellipsis");
inline const QString retrySymbol = QStringLiteral("arrow.clockwise");

struct EntryState
{
    QString title;
    QString symbol;
    bool enabled = true;
    // In review the button keeps its place but is not shown and not reachable.
    bool hidden = false;
    // The label at 70 %: waiting for permission or for the service.
    bool dimmed = false;
    bool showRetry = false;
    QString accessibleHint;
    QString toolTip;

    friend bool operator==(const EntryState &, const EntryState &) = default;
};

[[nodiscard]] EntryState entryState(Phase phase, bool presented, bool canRetry);

// What the capture panel shows; it keeps the last presented one while it fades out.
struct CaptureSnapshot
{
    Phase phase = Phase::Idle;
    bool failed = false;
    bool canRetry = false;
    bool speaking = false;
    bool heardVoice = false;
    int remaining = 10;
    QString message;

    friend bool operator==(const CaptureSnapshot &, const CaptureSnapshot &) = default;
};

[[nodiscard]] QString captureTitle(const CaptureSnapshot &snapshot);
[[nodiscard]] QString captureHint(const CaptureSnapshot &snapshot);
// The close button's accessible name.
[[nodiscard]] QString captureCancelName(const CaptureSnapshot &snapshot);
// The dots replace the bars while waiting for permission or the service.
[[nodiscard]] bool captureAnalysing(Phase phase);

// Which panel covers the window: the review panel in review, and while a reviewed request
// fades out (not presented, not failed, with an update or deletion among the proposals).
[[nodiscard]] bool showsReviewPanel(Phase phase, bool presented, bool failed, bool hasUpdateOrDelete);

// Panel and notice sizes for a window content of `window` points.
[[nodiscard]] qreal capturePanelWidth(qreal windowWidth);
[[nodiscard]] QSizeF reviewPanelSize(QSizeF window);
[[nodiscard]] qreal noticeWidth(qreal windowWidth);
// The notice of height `height`: 12 points above the entry button, centred over it but kept
// 16 points inside the window; 112 points above the bottom and centred without a button.
[[nodiscard]] QRectF noticeRect(QSizeF window, const std::optional<QRectF> &entry, qreal height);
// The hole of the dimming mask: around the entry button, none in review.
[[nodiscard]] std::optional<QRectF> maskHole(Phase phase, const std::optional<QRectF> &entry);

// The dimming layer for a window rectangle: the rectangle, with the entry button's hole as a
// capsule grown by 1 point on every side, filled with the even-odd rule.
[[nodiscard]] QPainterPath maskPath(const QRectF &window, const std::optional<QRectF> &hole);

// How a voice layer enters and leaves: over `duration` milliseconds along `curve`, from
// `startOpacity` and `startScale` (about its centre) to fully shown at scale 1.
struct LayerMotion
{
    int duration = 0;
    qreal startOpacity = 0;
    qreal startScale = 1;

    friend bool operator==(const LayerMotion &, const LayerMotion &) = default;
};

// The panel layer: a fade and a scale from 96 %; with reduced motion only a short fade.
[[nodiscard]] LayerMotion panelMotion(bool reduceMotion);
// The result notice: a fade.
[[nodiscard]] LayerMotion noticeMotion();
// Both layers ease out (the standard ease-out: a cubic Bézier through (0.58, 1)).
[[nodiscard]] QEasingCurve easeOut();
// Opacity and scale of a layer `progress` of the way in (0 gone, 1 fully shown).
[[nodiscard]] qreal layerOpacity(const LayerMotion &motion, qreal progress);
[[nodiscard]] qreal layerScale(const LayerMotion &motion, qreal progress);

// A new level moves its bar linearly over this many milliseconds; at once with reduced motion.
[[nodiscard]] int barMotionDuration(bool reduceMotion);
// Redraw intervals of the bouncing dots and the turning rim, in milliseconds: at most 18 and
// 15 redraws a second.
inline constexpr int dotsInterval = 56;
inline constexpr int rimInterval = 67;
// Dot i at time t (seconds): its opacity and its lift in points (upwards when positive).
struct DotPose
{
    qreal opacity = 0.65;
    qreal lift = 0;
};
[[nodiscard]] DotPose dotPose(int index, double t, bool reduceMotion);
// The rim's start angle in degrees (clockwise) at time t: one turn every 12 seconds while
// active and motion is not reduced, else 0; and its opacity.
[[nodiscard]] qreal rimAngle(double t, bool active, bool reduceMotion);
[[nodiscard]] qreal rimOpacity(bool active);

// Bar i of the level display: 9 to 70 points high for a level of 0 to 1 (0 when missing or NaN).
[[nodiscard]] qreal barHeight(const QList<double> &samples, int index);
// From blue through violet to a warm pink, for bars 0 to 4.
[[nodiscard]] QColor barColor(int index);
// The six colours of the voice gradient; the last repeats the first.
[[nodiscard]] QColor paletteColor(int index);
[[nodiscard]] QList<QColor> palette();

// The result notice shows the green check for a completed operation, else the information mark.
[[nodiscard]] bool noticeIsSuccess(const QString &message);

} // namespace VoiceLook
