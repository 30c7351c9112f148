#pragma once

#include "boundtextedit.h"

// The title of a task in the detail panel: a borderless field that wraps and grows from one to
// ten lines, then scrolls. Return does not break the line (titles are typed on one line);
// Tab moves on to the next control.
class TaskTitleField : public BoundTextEdit
{
    Q_OBJECT
public:
    static constexpr int kMaximumLines = 10;

    explicit TaskTitleField(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
    [[nodiscard]] int heightForLines() const;
};
