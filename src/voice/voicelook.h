#pragma once

#include "shell/voicecontroller.h"

#include <QColor>
#include <QList>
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
