#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class SymbolButton;

// The small card that reports how a voice operation ended: an icon, the message, "撤销" while
// the operation can be undone, and a close button. It calls only the actions it is given.
class VoiceResultNotice : public QWidget
{
    Q_OBJECT

public:
    VoiceResultNotice(const QString &message, std::function<void()> close, std::function<void()> undo, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    // No undo button without an action.
    void setUndo(std::function<void()> undo);
    [[nodiscard]] QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();

    std::function<void()> m_close;
    std::function<void()> m_undo;
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_undoButton = nullptr;
    SymbolButton *m_closeButton = nullptr;
};
