/*
 * Sizes and paints the rows of the task list: section headers, and task cards with a status
 * symbol, a title of one or two lines, an optional notes and progress line, an expand chevron and
 * a time column. geometry() is shared by sizeHint() and paintTask(), so a row's height follows the
 * same title line count that is painted. That count comes from a per-title cache of widths that
 * holds either an exact advance or a cheap upper bound, and fonts() empties the cache whenever the
 * view's font changes. For long lists, TitleJob spreads title shaping over threads, and a prefetch
 * started before the view exists can be adopted and then taken at the first layout. setDragLook()
 * records the reorder drag, which paint() shows as a dimmed source row and an insertion marker on
 * the target row.
 */
#include "taskrowdelegate.h"

#include "shell/focusring.h"
#include "shell/symbolfont.h"
#include "shell/themecolors.h"
#include "shell/viewcolors.h"
#include "tasklistmodel.h"
#include "tasktimecolumn.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Row metrics in pixels: the card is inset by kOuterPadding from both sides of the item rect (plus
// kSubtaskIndent on the left for a sub-task), and its content by kInnerPaddingX and
// kInnerPaddingY.
constexpr int kOuterPadding = 18;
constexpr int kInnerPaddingX = 10;
constexpr int kInnerPaddingY = 9;
constexpr int kMinimumHeight = 44;
constexpr int kSpacing = 9;
constexpr int kStatusSide = 24;
constexpr int kSubtaskIndent = 22;
constexpr int kTitleSize = 13;
constexpr int kTitleLineSpacing = 3;
constexpr int kTitleMinimumHeight = 24;
constexpr int kSecondLineGap = 4;
constexpr int kNotesSize = 11;
constexpr int kProgressSize = 10;
constexpr int kNotesMaximumWidth = 460;
constexpr int kChevronSize = 9;
constexpr int kChevronWidth = 14;
constexpr int kSectionTitleSize = 12;
constexpr int kSectionCountSize = 11;
// Opacity applied only around paintTask() for the dragged row; its focus ring and any marker are
// painted after the restore, at full opacity.
constexpr double kDraggedOpacity = 0.35;
constexpr int kMarkerInset = 24;
constexpr int kMarkerDot = 6;
constexpr int kMarkerLine = 2;
// Once the cached title widths would pass this count, makeRoomForTitles() clears them all.
constexpr qsizetype kMostTitleWidths = 250000;

// Multiplies the colour's own alpha rather than replacing it: an opaque colour with 0.08 ends at
// 0.08, one already at 0.5 ends at 0.04.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha * colour.alphaF()));
    return colour;
}

// Takes the font by value, so the caller's font keeps its size and weight.
QFont pixelFont(QFont font, int size, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

// The same padding feeds sectionHeight() and the baseline in paintSection(), so a header is
// measured and drawn alike.
int sectionTopPadding(bool firstSection)
{
    return firstSection ? 8 : 20;
}

} // namespace

TaskRowDelegate::TaskRowDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

// Derived fonts and metrics are rebuilt only when the view's font differs from the one they were
// built for. A rebuild also drops every cached title width and any taken prefetch, because both
// were measured with the old title font.
const TaskRowDelegate::Fonts &TaskRowDelegate::fonts() const
{
    const QFont base = m_view->font();
    if (!m_fonts || !(m_fonts->base == base)) {
        const QFont title = pixelFont(base, kTitleSize);
        const QFontMetrics titleMetrics(title);
        m_fonts.emplace(Fonts { base, title, titleMetrics, TitleBound(title), QFontMetrics(pixelFont(base, kNotesSize)).height(),
                                QFontMetrics(pixelFont(base, kSectionTitleSize, QFont::DemiBold)).height(), TaskTimeColumn::heightFor(1, base),
                                TaskTimeColumn::heightFor(2, base) });
        m_titleWidths.clear();
        m_taken.reset();
    }
    return *m_fonts;
}

TaskRowDelegate::TitleBound::TitleBound(const QFont &font)
{
    // Spacing and capitals change advances that single characters do not show.
    m_usable = qFuzzyIsNull(font.letterSpacing()) && qFuzzyIsNull(font.wordSpacing()) && font.capitalization() == QFont::MixedCase
        && (font.stretch() == QFont::AnyStretch || font.stretch() == QFont::Unstretched);
    // With no usable bound, operator() returns -1 for every title, so each one is shaped.
    if (!m_usable) {
        return;
    }
    const QFontMetrics metrics(font);
    // Widest advance over printable ASCII, from space through tilde.
    for (char16_t c = 0x20; c < 0x7f; ++c) {
        m_ascii = qMax(m_ascii, metrics.horizontalAdvance(QChar(c)));
    }
    // Ideographs, kana, CJK punctuation and full-width forms are drawn on the em square.
    for (const char16_t c : { u'中', u'國', u'龘', u'一', u'　', u'、', u'。', u'〜', u'あ', u'ア', u'ー', u'Ｗ', u'＠', u'％' }) {
        m_wide = qMax(m_wide, metrics.horizontalAdvance(QChar(c)));
    }
}

// Example: with a widest ASCII advance of 8 px, "Buy milk" (8 characters) gets 8 × (8 + 2) = 80.
// An empty title gets 0, and any character outside the three classes gives -1, which means the
// title must be shaped.
int TaskRowDelegate::TitleBound::operator()(const QString &title) const
{
    if (!m_usable) {
        return -1;
    }
    // Each character gets its class's widest advance and 2 px more for kerning and rounding.
    int bound = 0;
    for (const QChar ch : title) {
        const char16_t c = ch.unicode();
        if (c >= 0x20 && c < 0x7f) {
            bound += m_ascii + 2;
        } else if ((c >= 0x4e00 && c <= 0x9fff) || (c >= 0x3000 && c <= 0x30ff) || (c >= 0xff01 && c <= 0xff60)) {
            bound += m_wide + 2;
        } else {
            return -1;
        }
    }
    return bound;
}

// The value kept per title: a bound b is stored as -b-1, so even a bound of 0 becomes -1 and never
// looks like a measured advance, which is stored as is (0 or more).
int TaskRowDelegate::TitleBound::stored(const QString &title, const QFontMetrics &metrics) const
{
    const int bound = (*this)(title);
    return bound >= 0 ? -bound - 1 : metrics.horizontalAdvance(title);
}

// A measured advance wider than the width wraps to 2 lines. A bound that fits gives 1, and a bound
// that does not fit gives 0, meaning unknown. Example: bound 120 is stored as -121; at width 150
// this gives 1 line, at width 100 it gives 0.
int TaskRowDelegate::linesFor(int stored, int width)
{
    if (stored >= 0) {
        return stored > width ? 2 : 1;
    }
    return -stored - 1 <= width ? 1 : 0;
}

// When the stored bound cannot decide, the entry is replaced with the real advance, so later
// widths, wider or narrower, are answered without shaping again.
int TaskRowDelegate::titleLineCount(const QString &title, int width) const
{
    auto found = m_titleWidths.find(title);
    if (found == m_titleWidths.end()) {
        // Room is made before the insert, so a clear cannot drop the entry about to be used.
        makeRoomForTitles(1);
        found = m_titleWidths.insert(title, fonts().titleBound.stored(title, fonts().titleMetrics));
    }
    if (const int lines = linesFor(*found, width)) {
        return lines;
    }
    *found = fonts().titleMetrics.horizontalAdvance(title);
    return *found > width ? 2 : 1;
}

// Clears the whole cache rather than evicting entries; reserving only for batches keeps single
// inserts cheap.
void TaskRowDelegate::makeRoomForTitles(qsizetype count) const
{
    // Above the most tasks a workspace holds: a smaller bound cleared the cache part-way
    // through every layout of a long list, which then measured every title again.
    if (m_titleWidths.size() + count > kMostTitleWidths) {
        m_titleWidths.clear();
    }
    if (count > 1) {
        m_titleWidths.reserve(m_titleWidths.size() + count);
    }
}

// Smaller of the task minimum and the first section's height, which grows with the view font.
int TaskRowDelegate::minimumRowHeight() const
{
    return qMin(kMinimumHeight, sectionHeight(true));
}

int TaskRowDelegate::sectionHeight(bool firstSection) const
{
    return sectionTopPadding(firstSection) + fonts().sectionTitleHeight + 6;
}

// Fills the cache for a batch ahead of layout. TitleJob runs in Bounded mode, so entries may be
// encoded bounds that titleLineCount() resolves when needed. A title repeated in the list is
// measured once for each repeat, and the cache keeps one entry.
void TaskRowDelegate::measureTitles(const QStringList &titles)
{
    const QFont title = fonts().title;
    QStringList missing;
    for (const QString &text : titles) {
        if (!m_titleWidths.contains(text)) {
            missing.append(text);
        }
    }
    if (missing.isEmpty()) {
        return;
    }
    // This thread and at most three more, as many as the titles left to shape need.
    const QList<int> widths = titleWidths(title, missing, 4, true);
    // Room is made once for every missing title, after the threads have finished.
    makeRoomForTitles(missing.size());
    for (qsizetype i = 0; i < missing.size(); ++i) {
        m_titleWidths.insert(missing.at(i), widths.at(i));
    }
}

namespace {
// A copy of `font` that loads font engines of its own in the thread that uses it: a QFont's
// copies share the engines it has loaded, and those are for one thread at a time.
QFont fontForAnotherThread(const QFont &font)
{
    QFont copy(font);
    // A font sized in pixels stays in pixels, otherwise in points; the copy ends at the original
    // size either way.
    if (copy.pixelSize() > 0) {
        copy.setPixelSize(copy.pixelSize() + 1);
        copy.setPixelSize(font.pixelSize());
    } else {
        copy.setPointSizeF(copy.pointSizeF() + 1);
        copy.setPointSizeF(font.pointSizeF());
    }
    return copy;
}
} // namespace

// Measures titles in slices that the threads take in turn until none is left.
class TaskRowDelegate::TitleJob
{
public:
    using Title = std::function<const QString &(qsizetype)>;
    enum class Where {
        // Every title is shaped by `workers` threads besides the asking one, which joins in at
        // finish().
        Shaped,
        // A title the bound settles gets the bound (see linesFor()), worked out at once on the
        // calling thread; only the others are shaped, by as many of `workers` as they need.
        Bounded,
        // As Bounded, all of it on a thread of its own that starts the workers it needs: the
        // calling thread goes on at once and only waits at finish().
        BoundedInBackground,
    };

    // Starts the work at once. In Shaped mode m_toShape is the full count and m_unbounded stays
    // empty, so measure() indexes titles directly.
    TitleJob(const QFont &font, qsizetype count, Title title, int workers, Where where)
        : m_font(font)
        , m_title(std::move(title))
        , m_widths(count)
        , m_out(m_widths.data())
        , m_toShape(where == Where::Shaped ? count : 0)
    {
        if (where == Where::Shaped) {
            startWorkers(workers);
            return;
        }
        // Worked out here, with the fonts this thread has loaded; only shaping needs more.
        const TitleBound titleBound(font);
        if (where == Where::BoundedInBackground) {
            m_leadFont = fontForAnotherThread(font);
            // The lead thread bounds, starts only the workers its leftover titles justify, shapes
            // alongside them with its own font copy, and joins them. It captures this, so the
            // destructor waits for it.
            m_lead.reset(QThread::create([this, titleBound, workers] {
                bound(titleBound);
                startWorkers(workerCount(m_toShape, workers));
                measure(m_leadFont);
                joinWorkers();
            }));
            m_lead->start();
            // If the thread never ran, the job falls back to working here.
            if (m_lead->isRunning() || m_lead->isFinished()) {
                return;
            }
            m_lead.reset(); // no thread to be had: here, then
        }
        // Bounded mode, or the fallback: bounding happens here, workers start now, and the calling
        // thread joins the shaping in finish().
        bound(titleBound);
        startWorkers(workerCount(m_toShape, workers));
    }

    TitleJob(const TitleJob &) = delete;
    TitleJob &operator=(const TitleJob &) = delete;

    // Dropped unfinished: the threads take no more titles.
    ~TitleJob()
    {
        // The flag is checked between titles in bound() and between slices in measure(), so the
        // threads stop early. They are waited for before the members they write to and read are
        // destroyed.
        m_stopped.store(true);
        if (m_lead) {
            m_lead->wait();
        }
        joinWorkers();
    }

    // Every width, once measured.
    const QList<int> &finish()
    {
        // Runs once; later calls return the same list. A lead thread has done all the work, so
        // waiting for it is enough. Otherwise the calling thread takes slices with m_font, then
        // waits for the workers.
        if (!m_finished) {
            if (m_lead) {
                m_lead->wait();
            } else {
                measure(m_font);
                joinWorkers();
            }
            m_finished = true;
        }
        return m_widths;
    }

private:
    // Bounds where they settle a title; the others are left for shaping.
    void bound(const TitleBound &bound)
    {
        // Stopping part-way leaves the remaining titles neither bounded nor queued for shaping.
        for (qsizetype i = 0; i < m_widths.size() && !m_stopped.load(std::memory_order_relaxed); ++i) {
            const int width = bound(m_title(i));
            if (width >= 0) {
                m_out[i] = -width - 1;
            } else {
                m_unbounded.append(i);
            }
        }
        // If every title is bounded, this is 0 and the workers find nothing to take.
        m_toShape = m_unbounded.size();
    }

    // Run by the thread that starts them, once m_toShape and m_unbounded are final.
    void startWorkers(int workers)
    {
        // The reserve keeps the vector from moving, so the `own` reference each worker captures
        // stays valid while later copies are pushed.
        m_fonts.reserve(size_t(qMax(0, workers)));
        for (int i = 0; i < workers; ++i) {
            m_fonts.push_back(fontForAnotherThread(m_font));
        }
        for (const QFont &own : m_fonts) {
            m_workers.emplace_back(QThread::create([this, &own] { measure(own); }));
            m_workers.back()->start();
        }
    }

    void joinWorkers()
    {
        for (const std::unique_ptr<QThread> &worker : m_workers) {
            worker->wait();
        }
    }

    void measure(const QFont &font)
    {
        constexpr qsizetype kSlice = 256;
        const QFontMetrics metrics(font);
        // Example with 600 titles to shape: threads claim 0–255, 256–511 and 512–599; the next
        // claim returns 768, which is at least 600, so every thread stops.
        const bool all = m_unbounded.isEmpty();
        for (qsizetype from = m_next.fetch_add(kSlice); from < m_toShape && !m_stopped.load(std::memory_order_relaxed);
             from = m_next.fetch_add(kSlice)) {
            const qsizetype to = qMin(from + kSlice, m_toShape);
            for (qsizetype k = from; k < to; ++k) {
                // Slice positions map to title indices directly, or through m_unbounded when only
                // some titles need shaping.
                const qsizetype i = all ? k : m_unbounded.at(k);
                m_out[i] = metrics.horizontalAdvance(m_title(i));
            }
        }
    }

    // The font as given, used by the calling thread in finish() and copied for each worker.
    QFont m_font;
    // Borrows the titles; whatever it refers to must outlive every thread.
    Title m_title;
    // One entry per title: a real advance, or -b-1 for a title settled by its bound b.
    QList<int> m_widths;
    // Where the threads write: taken once, as the list must not detach meanwhile.
    int *m_out;
    // The titles to shape: the first m_toShape, or those m_unbounded names. Set before any
    // thread that shapes is started.
    qsizetype m_toShape;
    QList<qsizetype> m_unbounded;
    // Start of the next unclaimed slice, shared by all threads.
    std::atomic<qsizetype> m_next { 0 };
    std::atomic<bool> m_stopped { false };
    std::vector<QFont> m_fonts;
    std::vector<std::unique_ptr<QThread>> m_workers;
    // In the background: the thread that bounds, starts the workers and joins them.
    QFont m_leadFont;
    std::unique_ptr<QThread> m_lead;
    // Keeps finish() from measuring twice.
    bool m_finished = false;
};

// The tasks are a shared copy: their titles stay as they were while the threads read them.
struct TaskRowDelegate::TitlePrefetch
{
    // The font the view was expected to have; takePrefetchedTitles() discards the widths if the
    // view ends up with another.
    QFont viewFont;
    QList<TaskItem> tasks;
    // Declared after tasks, so it is destroyed first: its destructor waits for the threads that
    // still read the tasks' titles.
    std::unique_ptr<TitleJob> job;
};

TaskRowDelegate::~TaskRowDelegate() = default;

// Exact advances for every title, with no bounds, using up to `threads` threads including the
// caller.
QList<int> TaskRowDelegate::titleAdvances(const QFont &font, const QStringList &titles, int threads)
{
    return titleWidths(font, titles, threads, false);
}

QList<int> TaskRowDelegate::titleWidths(const QFont &font, const QStringList &titles, int threads, bool bounded)
{
    if (titles.isEmpty()) {
        return {};
    }
    // Example: 4 threads for 2 titles gives 1 worker, and 0 threads gives 0 workers, so the
    // calling thread works alone.
    const int workers = int(qBound(qsizetype(1), qsizetype(threads), titles.size())) - 1;
    // The lambda borrows `titles`, which outlives the job because finish() returns before this
    // function does.
    TitleJob job(font, titles.size(), [&titles](qsizetype i) -> const QString & { return titles.at(i); }, workers,
                 bounded ? TitleJob::Where::Bounded : TitleJob::Where::Shaped);
    return job.finish();
}

// Example with 20000 titles, idealThreadCount() of 8 and most 6: min(7, 20000 / 5000 = 4) = 4
// workers. With idealThreadCount() of 1, qBound still gives 1 worker once past kParallelTitles.
int TaskRowDelegate::workerCount(qsizetype titles, int most)
{
    // Each thread loads fonts of its own: worth it for a few thousand titles, not for fewer.
    if (titles < kParallelTitles) {
        return 0;
    }
    constexpr qsizetype kTitlesPerThread = 5000;
    return int(qBound(qsizetype(1), qMin(qsizetype(QThread::idealThreadCount()) - 1, titles / kTitlesPerThread), qsizetype(most)));
}

// Lists shorter than kParallelTitles get no prefetch and are measured at layout. The copy of the
// tasks keeps their titles fixed while the background job reads them.
std::shared_ptr<TaskRowDelegate::TitlePrefetch> TaskRowDelegate::prefetchTitles(const QFont &viewFont, const QList<TaskItem> &tasks)
{
    if (tasks.size() < kParallelTitles) {
        return nullptr;
    }
    auto prefetch = std::make_shared<TitlePrefetch>();
    prefetch->viewFont = viewFont;
    prefetch->tasks = tasks;
    // The thread that builds the window is busy until the first layout, when it waits for them.
    const QList<TaskItem> &held = prefetch->tasks;
    // The same title font fonts() derives from the view font, with up to 6 workers besides the
    // lead thread.
    prefetch->job = std::make_unique<TitleJob>(pixelFont(viewFont, kTitleSize), held.size(),
                                               [&held](qsizetype i) -> const QString & { return held.at(i).title; }, 6,
                                               TitleJob::Where::BoundedInBackground);
    return prefetch;
}

void TaskRowDelegate::adoptTitlePrefetch(std::shared_ptr<TitlePrefetch> prefetch)
{
    // Held untouched until the first layout calls takePrefetchedTitles().
    m_prefetch = std::move(prefetch);
}

void TaskRowDelegate::takePrefetchedTitles()
{
    if (!m_prefetch) {
        return;
    }
    // Exchanged first, so the prefetch is used at most once even if this is called again.
    std::shared_ptr<TitlePrefetch> prefetch = std::exchange(m_prefetch, nullptr);
    (void)prefetch->job->finish();
    // Measured for the font the view was expected to have; another one measures anew.
    if (!(prefetch->viewFont == m_view->font())) {
        return;
    }
    (void)fonts();
    // Files any earlier taken prefetch before it is replaced.
    fileTakenTitles();
    // Until filed, titleLineCount() reads these widths by task position during the layout under
    // way.
    m_taken = std::move(prefetch);
    // Filed once the layout under way has used them, so the store's tasks are not held longer.
    QTimer::singleShot(0, this, &TaskRowDelegate::fileTakenTitles);
}

void TaskRowDelegate::fileTakenTitles()
{
    // Exchanged first, so the deferred call does nothing if this already ran.
    const std::shared_ptr<TitlePrefetch> taken = std::exchange(m_taken, nullptr);
    if (!taken) {
        return;
    }
    const QList<int> &widths = taken->job->finish();
    // A repeated title is inserted more than once, with the same font, and one entry is kept.
    makeRoomForTitles(widths.size());
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const QString &title = taken->tasks.at(i).title;
        // An empty title shows a placeholder instead, measured when asked for.
        if (!title.isEmpty()) {
            m_titleWidths.insert(title, widths.at(i));
        }
    }
}

// A row showing its own task's title, with that task inside the taken copy, reads the width by
// array position and skips hashing the title.
int TaskRowDelegate::titleLineCount(const TaskListModel::RowShape &shape, int width) const
{
    // The caller has asked fonts() already, which drops widths taken for another font.
    if (m_taken && shape.task && shape.titleRef == &shape.task->title) {
        const QList<TaskItem> &tasks = m_taken->tasks;
        // std::less gives a total order even for pointers outside the array, where a plain
        // comparison would not be defined.
        const std::less<const TaskItem *> before;
        if (!before(shape.task, tasks.constData()) && before(shape.task, tasks.constData() + tasks.size())) {
            // The index is the task's offset in the taken copy; a result of 0 (bound too wide)
            // falls back to the per-title cache, which shapes the title.
            if (const int lines = linesFor(m_taken->job->finish().at(shape.task - tasks.constData()), width)) {
                return lines;
            }
        }
    }
    return titleLineCount(shape.text(), width);
}

qsizetype TaskRowDelegate::measuredTitleCount() const
{
    // Counts every taken task, including empty and repeated titles, not only distinct cache
    // entries.
    return m_titleWidths.size() + (m_taken ? m_taken->tasks.size() : 0);
}

// Example: with a title height of 17, two lines give 2 × 17 + 3 = 37; one line gives max(24, 17) =
// 24, and a notes line adds 4 plus the notes height.
int TaskRowDelegate::textBlockHeight(const TaskListModel::RowShape &shape, int textWidth) const
{
    const Fonts &metrics = fonts();
    const int lines = titleLineCount(shape, textWidth);
    int height = qMax(kTitleMinimumHeight, lines * metrics.titleMetrics.height() + (lines - 1) * kTitleLineSpacing);
    if (shape.secondLine) {
        height += kSecondLineGap + metrics.notesHeight;
    }
    return height;
}

TaskListModel::RowShape TaskRowDelegate::shapeOf(const QModelIndex &index)
{
    // The model's prepared shape is used for top-level rows; any other index is rebuilt from roles
    // below.
    if (const auto *model = qobject_cast<const TaskListModel *>(index.model()); model && !index.parent().isValid()) {
        if (auto shape = model->rowShape(index.row())) {
            return std::move(*shape);
        }
    }
    TaskListModel::RowShape shape;
    shape.kind = index.data(TaskListModel::KindRole).value<TaskListModel::Kind>();
    shape.firstSection = index.data(TaskListModel::FirstSectionRole).toBool();
    shape.title = index.data(Qt::DisplayRole).toString();
    // Set under the same test paintTask() uses to draw the notes and progress line.
    shape.secondLine = !index.data(TaskListModel::NotesLineRole).toString().isEmpty() || !index.data(TaskListModel::ProgressRole).toString().isEmpty();
    shape.allDay = index.data(TaskListModel::AllDayRole).toBool();
    shape.expandable = index.data(TaskListModel::ExpandableRole).toBool();
    shape.hasEnd = index.data(TaskListModel::HasEndRole).toBool();
    return shape;
}

TaskRowDelegate::Geometry TaskRowDelegate::geometry(const QRect &itemRect, const QModelIndex &index) const
{
    return geometry(itemRect, shapeOf(index));
}

// Lays the row out from the right: time column, optional chevron, then the text. Example: a task
// in a 600 px item rect has its card from 18 to 581 and content from 28; the text starts at 28 +
// 24 + 9 = 61.
TaskRowDelegate::Geometry TaskRowDelegate::geometry(const QRect &itemRect, const TaskListModel::RowShape &shape) const
{
    Geometry result;
    const int indent = shape.kind == TaskListModel::Kind::Subtask ? kSubtaskIndent : 0;
    result.background = itemRect.adjusted(kOuterPadding + indent, 0, -kOuterPadding, 0);
    const QRect content = result.background.adjusted(kInnerPaddingX, kInnerPaddingY, -kInnerPaddingX, -kInnerPaddingY);

    const int timeWidth = shape.allDay ? TaskTimeColumn::kAllDayWidth : TaskTimeColumn::kTimedWidth;
    result.time = QRect(content.right() + 1 - timeWidth, content.top(), timeWidth, content.height());
    int textRight = result.time.left() - kSpacing;
    if (shape.expandable) {
        result.chevron = QRect(textRight - kChevronWidth, content.top(), kChevronWidth, content.height());
        textRight = result.chevron.left() - kSpacing;
    }
    const int textLeft = content.left() + kStatusSide + kSpacing;
    // At least 1, so a very narrow row still gives the line count a positive width.
    const int textWidth = qMax(1, textRight - textLeft);
    const int block = textBlockHeight(shape, textWidth);
    // The text block and status are centred vertically; a block taller than the content starts at
    // the content top.
    const int blockTop = content.top() + qMax(0, (content.height() - block) / 2);
    result.status = QRect(content.left(), blockTop, kStatusSide, kStatusSide);
    result.text = QRect(textLeft, blockTop, textWidth, block);
    return result;
}

// An empty ID matches no row, because paint() compares only non-empty task IDs.
void TaskRowDelegate::setDragLook(const QString &sourceID, const QString &targetID, bool after)
{
    m_dragSource = sourceID;
    m_dragTarget = targetID;
    m_dragAfter = after;
}

QRect TaskRowDelegate::markerRect(const QRect &itemRect, bool after)
{
    // Example: with after set, a row whose bottom is at 99 gets a 6 px band from 94 to 99;
    // otherwise the band starts at the row's top.
    const int top = after ? itemRect.bottom() + 1 - kMarkerDot : itemRect.top();
    return QRect(itemRect.left() + kMarkerInset, top, qMax(kMarkerDot, itemRect.width() - 2 * kMarkerInset), kMarkerDot);
}

void TaskRowDelegate::paintMarker(QPainter *painter, const QRect &itemRect) const
{
    const QRectF marker(markerRect(itemRect, m_dragAfter));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(accentBlue());
    painter->drawEllipse(QRectF(marker.left(), marker.top(), kMarkerDot, kMarkerDot));
    // The line starts at the dot's right edge and is kMarkerLine thick, centred on the band.
    painter->drawRect(QRectF(marker.left() + kMarkerDot, marker.center().y() - kMarkerLine / 2.0, marker.width() - kMarkerDot, kMarkerLine));
    painter->restore();
}

QSize TaskRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The width comes from m_rowWidth, not from the option, so the height always matches the width
    // rows are painted at.
    const int width = qMax(1, m_rowWidth);
    const TaskListModel::RowShape shape = shapeOf(index);
    if (shape.kind == TaskListModel::Kind::Section) {
        return QSize(width, sectionHeight(shape.firstSection));
    }
    // Row height follows the title's line count at this width; the geometry is the one painted.
    const Geometry parts = geometry(QRect(0, 0, width, kMinimumHeight), shape);
    const int timeHeight = shape.hasEnd ? fonts().twoTimeLines : fonts().oneTimeLine;
    const int content = qMax(parts.text.height(), timeHeight);
    return QSize(width, qMax(kMinimumHeight, content + 2 * kInnerPaddingY));
}

void TaskRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TaskListModel::Kind kind = index.data(TaskListModel::KindRole).value<TaskListModel::Kind>();
    if (kind == TaskListModel::Kind::Section) {
        paintSection(painter, option, index);
        return;
    }
    // Only top-level rows take part in a reorder.
    const QString taskID = kind == TaskListModel::Kind::Task ? index.data(TaskListModel::TaskIDRole).toString() : QString();
    const bool dragged = !taskID.isEmpty() && taskID == m_dragSource;
    if (dragged) {
        painter->save();
        painter->setOpacity(kDraggedOpacity);
    }
    paintTask(painter, option, index);
    if (dragged) {
        painter->restore();
    }
    if (FocusRing::hasFocus(option)) {
        FocusRing::paint(*painter, QRectF(geometry(option.rect, index).background), 9);
    }
    if (!taskID.isEmpty() && taskID == m_dragTarget) {
        paintMarker(painter, option.rect);
    }
}

void TaskRowDelegate::paintSection(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &colors = ThemeColors::current();
    const QString title = index.data(Qt::DisplayRole).toString();
    const QFont titleFont = pixelFont(option.font, kSectionTitleSize, QFont::DemiBold);
    const QFont countFont = pixelFont(option.font, kSectionCountSize);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics countMetrics(countFont);
    const int left = option.rect.left() + 28;
    const int baseline = option.rect.top() + sectionTopPadding(index.data(TaskListModel::FirstSectionRole).toBool()) + titleMetrics.ascent();
    const int available = option.rect.width() - 56;
    // The title is left 40 px more of the width, so the count drawn 7 px after it stays inside the
    // row.
    const QString shownTitle = titleMetrics.elidedText(title, Qt::ElideRight, qMax(0, available - 40));
    painter->save();
    painter->setFont(titleFont);
    // A section whose title equals this literal is drawn in red.
    painter->setPen(title == QStringLiteral("已过期") ? colors.red : colors.text);
    painter->drawText(QPoint(left, baseline), shownTitle);
    painter->setFont(countFont);
    painter->setPen(colors.secondaryText);
    painter->drawText(QPoint(left + titleMetrics.horizontalAdvance(shownTitle) + 7, baseline), index.data(TaskListModel::CountRole).toString());
    painter->restore();
}

void TaskRowDelegate::paintTask(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &colors = ThemeColors::current();
    const Geometry parts = geometry(option.rect, index);
    const QString taskID = index.data(TaskListModel::TaskIDRole).toString();
    const bool selected = index.data(TaskListModel::SelectedRole).toBool();
    const bool hovered = !m_hovered.isEmpty() && m_hovered == taskID;
    const bool completed = index.data(TaskListModel::CompletedRole).toBool();
    const bool trashed = index.data(TaskListModel::TrashedRole).toBool();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(parts.background), 9, 9);
    if (selected) {
        painter->fillPath(background, withAlpha(accentBlue(), 0.08));
    } else if (hovered) {
        painter->fillPath(background, withAlpha(colors.text, 0.035));
    }
    if (!selected) {
        // A hairline under the card that starts 43 px in, past the status symbol, and ends 10 px
        // short; it is left out under a selected row.
        painter->fillRect(QRectF(parts.background.left() + 43, parts.background.bottom(), parts.background.width() - 43 - 10, 1),
                          withAlpha(colors.separator, 0.28));
    }

    // Status control.
    if (trashed) {
        painter->setPen(colors.secondaryText);
        SymbolFont::shared().paint(*painter, QRectF(parts.status), QStringLiteral("trash"), 17);
    } else {
        painter->setPen(completed ? accentBlue() : priorityColor(index.data(TaskListModel::PriorityRole).toLongLong()));
        SymbolFont::shared().paint(*painter, QRectF(parts.status), completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 17);
    }

    // Title: up to two lines, the second cut at the end.
    const QFont titleFont = pixelFont(option.font, kTitleSize);
    const QFontMetrics titleMetrics(titleFont);
    const QString title = index.data(Qt::DisplayRole).toString();
    // The same string-keyed cache that geometry() fills, so the lines painted match the height the
    // row was sized for.
    const int lines = titleLineCount(title, parts.text.width());
    const int titleHeight = qMax(kTitleMinimumHeight, lines * titleMetrics.height() + (lines - 1) * kTitleLineSpacing);
    const QFont &drawnTitle = titleFont;
    painter->setFont(drawnTitle);
    painter->setPen(completed ? colors.secondaryText : colors.text);
    // A completed title is struck through. Drawn by hand: the font's strike-out is lost on
    // glyphs taken from a fallback font, which is where Chinese text comes from.
    auto drawLine = [painter, completed, &titleMetrics](const QRect &lineRect, const QString &text) {
        painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if (completed) {
            const qreal width = qMin<qreal>(titleMetrics.horizontalAdvance(text), lineRect.width());
            const qreal y = lineRect.center().y() + 1.5;
            painter->drawLine(QPointF(lineRect.left(), y), QPointF(lineRect.left() + width, y));
        }
    };
    if (lines == 1) {
        drawLine(QRect(parts.text.left(), parts.text.top(), parts.text.width(), titleHeight), title);
    } else {
        // Only the first line's break is taken from the layout, with breaks at word boundaries or
        // anywhere; the rest is elided into one line.
        QTextLayout layout(title, drawnTitle);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(parts.text.width());
        layout.endLayout();
        const int firstLength = first.textLength();
        // Centres the two lines and their spacing within the title height.
        const int top = parts.text.top() + (titleHeight - 2 * titleMetrics.height() - kTitleLineSpacing) / 2;
        drawLine(QRect(parts.text.left(), top, parts.text.width(), titleMetrics.height()), title.left(firstLength));
        drawLine(QRect(parts.text.left(), top + titleMetrics.height() + kTitleLineSpacing, parts.text.width(), titleMetrics.height()),
                 titleMetrics.elidedText(title.mid(firstLength), Qt::ElideRight, parts.text.width()));
    }

    // Second line: notes on one line, then the sub-task progress.
    const QString notes = index.data(TaskListModel::NotesLineRole).toString();
    const QString progress = index.data(TaskListModel::ProgressRole).toString();
    if (!notes.isEmpty() || !progress.isEmpty()) {
        const QFont notesFont = pixelFont(option.font, kNotesSize);
        const QFontMetrics notesMetrics(notesFont);
        const int top = parts.text.top() + titleHeight + kSecondLineGap;
        int x = parts.text.left();
        painter->setPen(colors.secondaryText);
        if (!notes.isEmpty()) {
            const QFont progressFont = pixelFont(option.font, kProgressSize);
            // Room kept for the progress text plus a 7 px gap, so both fit on the same line.
            const int reserved = progress.isEmpty() ? 0 : 7 + QFontMetrics(progressFont).horizontalAdvance(progress);
            const int width = qMax(0, qMin(kNotesMaximumWidth, parts.text.width() - reserved));
            const QString shown = notesMetrics.elidedText(notes, Qt::ElideRight, width);
            painter->setFont(notesFont);
            painter->drawText(QRect(x, top, width, notesMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            // The progress text follows the elided notes' real width, not the width reserved for
            // them.
            x += notesMetrics.horizontalAdvance(shown) + 7;
        }
        if (!progress.isEmpty()) {
            painter->setFont(pixelFont(option.font, kProgressSize));
            painter->drawText(QRect(x, top, qMax(0, parts.text.right() - x + 1), notesMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              progress);
        }
    }

    if (!parts.chevron.isNull()) {
        painter->setPen(colors.secondaryText);
        SymbolFont::shared().paint(*painter, QRectF(parts.chevron),
                                   index.data(TaskListModel::ExpandedRole).toBool() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                   kChevronSize + 5);
    }

    QList<TaskTimeLine> timeLines;
    const QStringList labels = index.data(TaskListModel::TimeLabelsRole).toStringList();
    const QStringList values = index.data(TaskListModel::TimeValuesRole).toStringList();
    // Labels and values are paired only up to the shorter list.
    for (qsizetype i = 0; i < qMin(labels.size(), values.size()); ++i) {
        timeLines.append(TaskTimeLine { labels.at(i), values.at(i) });
    }
    TaskTimeColumn::paintLines(*painter, parts.time, option.font, timeLines, index.data(TaskListModel::OverdueRole).toBool());
    painter->restore();
}
