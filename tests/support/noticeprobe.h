#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

class QAbstractItemModel;

// Reads every row of a model, in each role given, inside each of its about-to notices, as views,
// the accessibility bridge and proxy models may. Each row must then give what the model showed
// at some moment it was consistent (before any notice, or after one was done): a row pointing
// at something freed or replaced gives data never shown, or fails under AddressSanitizer.
class NoticeProbe : public QObject
{
public:
    NoticeProbe(const QAbstractItemModel &model, QList<int> roles);

    // One line per row that gave data never shown, naming the notice.
    [[nodiscard]] const QStringList &failures() const { return m_failures; }
    [[nodiscard]] int notices() const { return m_notices; }

    // One line per row, every role described: custom values by their JSON form where they have
    // one, lists joined.
    [[nodiscard]] static QStringList describeRows(const QAbstractItemModel &model, const QList<int> &roles);

private:
    void remember();
    void readInside(const char *notice);

    const QAbstractItemModel &m_model;
    QList<int> m_roles;
    QSet<QString> m_shown;
    QStringList m_failures;
    int m_notices = 0;
};
