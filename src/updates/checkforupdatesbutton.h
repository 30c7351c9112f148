#pragma once

#include <QPointer>
#include <QPushButton>

class UpdateController;

// "检查更新…" with its symbol: asks the controller for a check, and is disabled while the
// controller cannot check. Used by the about pane of the preferences.
class CheckForUpdatesButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CheckForUpdatesButton(UpdateController &updates, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshEnabled();
    void refreshIcon();

    QPointer<UpdateController> m_updates;
};
