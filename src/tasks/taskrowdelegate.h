#pragma once

#include "tasklistmodel.h"

#include <QFontMetrics>
#include <QHash>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

class QAbstractItemView;

// Paints the task list's rows: section headers, and task rows with the completion control,
// a title of up to two lines, the notes and sub-task progress line, the expand chevron and
// the time column, over the hover and selection backgrounds. No widget per row.
class TaskRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Where the parts of one task row lie inside its item rectangle.
    struct Geometry
    {
        QRect background;
        QRect status;
        QRect text;
        QRect chevron;
        QRect time;
    };

    explicit TaskRowDelegate(QAbstractItemView *view);
    ~TaskRowDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    [[nodiscard]] Geometry geometry(const QRect &itemRect, const QModelIndex &index) const;
    // The id of the row painted with the hover background; empty for none.
    [[nodiscard]] QString hoveredTaskID() const { return m_hovered; }
    void setHoveredTaskID(const QString &taskID) { m_hovered = taskID; }
    // The manual-reorder drag: the source row fades, the target row shows the insertion
    // marker at its top edge or, with `after`, at its bottom edge. Empty ids for none.
    void setDragLook(const QString &sourceID, const QString &targetID, bool after);
    // The insertion marker of a row whose item rectangle is `itemRect`.
    [[nodiscard]] static QRect markerRect(const QRect &itemRect, bool after);
    // The width rows are laid out for (the view's viewport width).
    void setRowWidth(int width) { m_rowWidth = width; }

    // Measures the titles not measured yet, so the next layout finds them all; many at once are
    // spread over a few threads. A layout that follows gives the same heights with or without it.
    void measureTitles(const QStringList &titles);
    // No row is shorter.
    [[nodiscard]] int minimumRowHeight() const;
    // How many title widths are kept.
    [[nodiscard]] qsizetype measuredTitleCount() const;
    // QFontMetrics(font).horizontalAdvance of each title, worked out on up to `threads` threads.
    [[nodiscard]] static QList<int> titleAdvances(const QFont &font, const QStringList &titles, int threads);
    // From this many titles to shape on, measuring them uses more than one thread.
    static constexpr qsizetype kParallelTitles = 4000;

    // An upper bound of a title's advance found without shaping it (most titles are plain
    // Chinese or ASCII and far narrower than the row), or -1 where only measuring will do.
    class TitleBound
    {
    public:
        explicit TitleBound(const QFont &font);
        [[nodiscard]] int operator()(const QString &title) const;
        // The width to keep for `title` (see linesFor()): the bound where there is one, else
        // the advance measured with `metrics`, of the same font.
        [[nodiscard]] int stored(const QString &title, const QFontMetrics &metrics) const;

    private:
        bool m_usable = false;
        int m_ascii = 0;
        int m_wide = 0;
    };
    // A stored title width is its advance, or -(bound + 1) when only a bound is known. The
    // lines it takes at `width`: 1 or 2, or 0 when a bound does not settle it.
    [[nodiscard]] static int linesFor(int stored, int width);

    // Titles measured on other threads while the window around the list is still being built.
    struct TitlePrefetch;
    // Starts measuring the tasks' titles as rows in a view of `viewFont` show them; nothing for
    // a short list. Waited for when dropped.
    [[nodiscard]] static std::shared_ptr<TitlePrefetch> prefetchTitles(const QFont &viewFont, const QList<TaskItem> &tasks);
    // Widths the next layout takes from the prefetch (once it has finished) instead of measuring;
    // unused when the view's font is not the one they were measured for.
    void adoptTitlePrefetch(std::shared_ptr<TitlePrefetch> prefetch);
    // Waits for an adopted prefetch and keeps its widths.
    void takePrefetchedTitles();

private:
    void paintSection(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintTask(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // Fonts and metrics of the view's font, rebuilt when it changes: building a QFontMetrics
    // per row would dominate the layout of a long list.
    struct Fonts
    {
        QFont base;
        QFont title;
        QFontMetrics titleMetrics;
        TitleBound titleBound;
        int notesHeight;
        int sectionTitleHeight;
        int oneTimeLine;
        int twoTimeLines;
    };
    [[nodiscard]] const Fonts &fonts() const;
    [[nodiscard]] int titleLineCount(const QString &title, int width) const;
    // After fonts(): one call of it per row is enough on the layout's path.
    [[nodiscard]] int titleLineCount(const TaskListModel::RowShape &shape, int width) const;
    // Room for `count` more title widths.
    void makeRoomForTitles(qsizetype count) const;
    [[nodiscard]] int sectionHeight(bool firstSection) const;
    [[nodiscard]] int textBlockHeight(const TaskListModel::RowShape &shape, int textWidth) const;
    // The row's shape from the model when it is a TaskListModel, else from its roles.
    [[nodiscard]] static TaskListModel::RowShape shapeOf(const QModelIndex &index);
    [[nodiscard]] Geometry geometry(const QRect &itemRect, const TaskListModel::RowShape &shape) const;

    // Files taken widths by title, as later layouts look them up.
    void fileTakenTitles();

    class TitleJob;
    // titleAdvances(), or with `bounded` the stored form of linesFor(): bounds where they do.
    [[nodiscard]] static QList<int> titleWidths(const QFont &font, const QStringList &titles, int threads, bool bounded);
    // The threads besides the asking one that measure this many titles, at most `most`.
    [[nodiscard]] static int workerCount(qsizetype titles, int most);

    QAbstractItemView *m_view;
    std::shared_ptr<TitlePrefetch> m_prefetch;
    // A finished prefetch until its widths are filed by title: meanwhile a row of one of its
    // tasks finds its width by the task's place, without hashing 100,000 titles before the
    // first paint. It holds those tasks, so they cannot have changed since they were measured.
    mutable std::shared_ptr<TitlePrefetch> m_taken;
    void paintMarker(QPainter *painter, const QRect &itemRect) const;

    QString m_hovered;
    QString m_dragSource;
    QString m_dragTarget;
    bool m_dragAfter = false;
    int m_rowWidth = 600;
    mutable std::optional<Fonts> m_fonts;
    // Title widths, kept across layouts so a relayout after one edit measures one title.
    mutable QHash<QString, int> m_titleWidths;
};
