#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QShortcut;
class Store;
class UserDefaults;
class VoiceCaptureView;
class VoiceCapturePanel;
class VoiceLayerFade;
class VoiceResultNotice;

// The dimming layer over the window content while a capture is presented, with a hole around
// the entry button through which clicks reach it, and the panel centred on it. Clicks anywhere
// else on it are absorbed.
class VoiceCaptureOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit VoiceCaptureOverlay(QWidget *parent = nullptr);

    void setHole(const std::optional<QRectF> &hole);
    [[nodiscard]] std::optional<QRectF> hole() const { return m_hole; }
    // The dimming fades with the layer.
    void setOpacity(qreal opacity);
    [[nodiscard]] qreal opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMask();

    std::optional<QRectF> m_hole;
    qreal m_opacity = 1;
};

// Where voice input meets the window: lays the overlay and the capture panel over `content`
// while the controller presents a capture, shows the result notice above the entry button,
// and cancels when the user leaves the capture (Escape, switching the feature off).
class VoiceCaptureScope : public QObject
{
    Q_OBJECT

public:
    VoiceCaptureScope(VoiceCaptureView *view, QWidget *content, UserDefaults *defaults);
    ~VoiceCaptureScope() override;

    // The entry button whose bounds the hole and the notice follow; none when not on screen.
    void setEntryButton(QWidget *button);
    // Leaving the module or the list while the panel is presented cancels the capture.
    void watchStore(Store *store);
    // The review panel shown in review (the scope sizes and centres it).
    void setReviewPanel(QWidget *panel);

    [[nodiscard]] VoiceCaptureOverlay *overlay() const { return m_overlay; }
    [[nodiscard]] VoiceCapturePanel *capturePanel() const { return m_capture; }
    [[nodiscard]] VoiceResultNotice *notice() const { return m_notice; }
    // The entry button's bounds in the content's coordinates, when it is shown.
    [[nodiscard]] std::optional<QRectF> entryRect() const;
    // The panel layer (mask and panel) and the notice as they come and go.
    [[nodiscard]] VoiceLayerFade *layerFade() const { return m_layerFade; }
    [[nodiscard]] VoiceLayerFade *noticeFade() const { return m_noticeFade; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void layout();
    // Shows the layers' current frames; hides what has faded out.
    void applyFades();
    // Motion only while it can be seen: the content shown and the app active.
    [[nodiscard]] bool canAnimate() const;
    void settingChanged(const QString &key);
    void applicationStateChanged(Qt::ApplicationState state);

    QPointer<VoiceCaptureView> m_view;
    QPointer<QWidget> m_content;
    UserDefaults *m_defaults = nullptr;
    QPointer<QWidget> m_entry;
    VoiceCaptureOverlay *m_overlay = nullptr;
    VoiceCapturePanel *m_capture = nullptr;
    QPointer<QWidget> m_review;
    VoiceResultNotice *m_notice = nullptr;
    QShortcut *m_escape = nullptr;
    VoiceLayerFade *m_layerFade = nullptr;
    VoiceLayerFade *m_noticeFade = nullptr;
};
