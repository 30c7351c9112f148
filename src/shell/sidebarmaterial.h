#pragma once

#include <QWidget>

// The sidebar's background. Qt Widgets cannot show the desktop through a window, so it is an
// opaque fill of the palette's window colour, taken from the Inactive group while the window
// is not active so the sidebar dims with it. Put the sidebar's content inside it.
class SidebarMaterial : public QWidget
{
    Q_OBJECT
public:
    explicit SidebarMaterial(QWidget *parent = nullptr);

    // The colour painted now.
    [[nodiscard]] QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};
