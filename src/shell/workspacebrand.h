#pragma once

#include <QWidget>

// The product's brand at the top of the side columns: the check symbol, "Tamsel" and its line.
class WorkspaceBrand : public QWidget
{
    Q_OBJECT

public:
    explicit WorkspaceBrand(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
