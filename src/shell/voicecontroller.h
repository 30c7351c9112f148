#pragma once

#include <QObject>

// What the shell needs of the voice capture controller, which the root view owns: its phase,
// whether its panel covers the window, and cancelling. The voice module implements it; without
// one no voice operation can be under way.
class VoiceController : public QObject
{
    Q_OBJECT

public:
    enum class Phase {
        Idle,
        Authorizing,
        Recording,
        Finishing,
        Extracting,
        Reviewing,
    };
    Q_ENUM(Phase)

    using QObject::QObject;
    ~VoiceController() override;

    [[nodiscard]] virtual Phase phase() const = 0;
    // The capture or review panel is shown over the window.
    [[nodiscard]] virtual bool isPresented() const = 0;
    // Stops a capture and closes the panel without changing any task; nothing when idle and hidden.
    virtual void cancel() = 0;

Q_SIGNALS:
    void phaseChanged();
    void isPresentedChanged();
};
