#pragma once

#include <QPixmap>
#include <QString>

// The floating card under the pointer while a task is dragged: its title on up to two lines
// in a 340 px card with an accent border.
class TaskDragPreview
{
public:
    static constexpr int kWidth = 340;

    [[nodiscard]] static QPixmap render(const QString &title, const QFont &base, qreal devicePixelRatio);
};
