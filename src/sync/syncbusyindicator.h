#pragma once

#include <QWidget>

class QTimer;

// The small spinning arc beside "正在同步…". Decoration only: the text beside it says the same.
class SyncBusyIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit SyncBusyIndicator(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_angle = 0;
};
