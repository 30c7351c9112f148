#pragma once

#include <QString>

// One labelled line of a task's time in the task views, such as "开始" / "3月5日 14:05".
struct TaskTimeLine
{
    QString label;
    QString value;

    friend bool operator==(const TaskTimeLine &a, const TaskTimeLine &b) = default;
};
