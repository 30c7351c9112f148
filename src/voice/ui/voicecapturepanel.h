#pragma once

#include "voice/ui/voicecard.h"
#include "voice/ui/voicelook.h"

#include <QBasicTimer>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVariantAnimation;
class SymbolButton;
class VoiceCaptureView;
class VoiceRim;

// The five level bars while recording, or three bouncing dots while waiting for permission or
// the service. Animates only while shown, analysing and motion is not reduced.
class VoiceCaptureMotion : public QWidget
{
    Q_OBJECT

public:
    explicit VoiceCaptureMotion(QWidget *parent = nullptr);

    void setAnalysing(bool analysing);
    void setSamples(const QList<double> &samples);
    [[nodiscard]] bool isAnalysing() const { return m_analysing; }
    // The dots' redraw timer runs.
    [[nodiscard]] bool isAnimating() const { return m_timer.isActive(); }
    // A bar is moving to a new level.
    [[nodiscard]] bool isMovingBars() const;
    // The height bar i is drawn at now, in points.
    [[nodiscard]] qreal shownBarHeight(int index) const { return m_shown.value(index); }
    [[nodiscard]] QSize sizeHint() const override { return { 120, 100 }; }

    // Qt has no system setting for reduced motion: off unless the app (or a test) turns it on.
    static void setReduceMotion(bool reduce);
    [[nodiscard]] static bool reduceMotion();

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void schedule();
    [[nodiscard]] bool canMove() const;

    bool m_analysing = false;
    QList<double> m_samples;
    QBasicTimer m_timer;
    // Bar heights drawn now, and where a moving bar started.
    QList<qreal> m_shown;
    QList<qreal> m_from;
    QList<qreal> m_to;
    QVariantAnimation *m_bars = nullptr;
};

// The round badge of the failure state: a soft gradient disc with the symbol in a gradient
// (orange to pink when failed, blue to purple otherwise) and the voice rim around it.
class VoiceAICore : public QWidget
{
    Q_OBJECT

public:
    VoiceAICore(const QString &symbol, QWidget *parent = nullptr);

    void setActive(bool active);
    void setFailed(bool failed);
    [[nodiscard]] bool isFailed() const { return m_failed; }
    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] VoiceRim *rim() const { return m_rim; }
    [[nodiscard]] QSize sizeHint() const override { return { 64, 64 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_failed = false;
    VoiceRim *m_rim = nullptr;
};

// The card over the dimmed window while a capture is presented and not in review: the motion
// or the failure badge, the title, the controller's message, the hint with the countdown, and
// the close button. After the controller closes it keeps its last presented texts.
class VoiceCapturePanel : public VoiceCard
{
    Q_OBJECT

public:
    explicit VoiceCapturePanel(VoiceCaptureView *view, QWidget *parent = nullptr);

    [[nodiscard]] VoiceLook::CaptureSnapshot visibleSnapshot() const;
    [[nodiscard]] VoiceRim *rim() const { return m_rim; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    [[nodiscard]] VoiceLook::CaptureSnapshot current() const;
    [[nodiscard]] QLabel *centredLabel(const QString &objectName, qreal scale, QFont::Weight weight, bool secondary);

    VoiceLook::CaptureSnapshot m_lastVisible;
    VoiceCaptureMotion *m_motion = nullptr;
    QWidget *m_badge = nullptr;
    VoiceAICore *m_core = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_hint = nullptr;
    SymbolButton *m_cancel = nullptr;
    VoiceRim *m_rim = nullptr;
};
