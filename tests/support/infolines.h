#pragma once

#include <QStringList>

// Collects the info-level lines logged while it lives (the "[QA]" lines among them); the
// message handler before it is back once it is gone. One at a time.
class InfoLines
{
public:
    InfoLines();
    ~InfoLines();
    InfoLines(const InfoLines &) = delete;
    InfoLines &operator=(const InfoLines &) = delete;

    [[nodiscard]] const QStringList &lines() const;
};
