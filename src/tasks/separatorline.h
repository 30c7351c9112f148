#pragma once

#include <QWidget>

// A one-pixel horizontal line in the separator colour, optionally indented from the leading
// edge. Read from the current look at paint time.
class SeparatorLine : public QWidget
{
    Q_OBJECT
public:
    explicit SeparatorLine(int indent = 0, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_indent;
};
