/*
 * Keeps the calendar pane's period, folder filter and sheet requests, and derives from the store
 * the visible days, the task occurrences over them and the undated list. Store signals call
 * invalidate or invalidateAll, which mark the occurrence cache stale and emit contentChanged. The
 * next call to occurrences or events then rebuilds the cache once in ensureCache, which expands
 * occurrences over the visible range and buckets them by day. The undated list is rebuilt lazily
 * in unscheduledList after invalidateAll. Drags and drops resolve a target instant and hand it to
 * the store through queued calls, so the store changes from the event loop and not inside a view's
 * handler.
 */
#include "calendarstate.h"

#include "calendarframes.h"

#include "calendar/logging.h"
#include "data/core/clock.h"
#include "data/core/text.h"
#include "data/model/plannercalendar.h"
#include "data/store/datadirectory.h"
#include "data/store/store.h"
#include "shell/dateformat.h"

#include <algorithm>
#include <utility>

namespace {

// Compared with Store::module in handleCreateSignal: while the store reports this module, the
// create signal opens nothing here.
const QString kTasksModule = QStringLiteral("tasks");

} // namespace

// The anchor and the draft date both start at the clock's current instant, and the mode starts as
// Month from its member initializer. Each store connection is kept so that detach can cut them
// all.
CalendarState::CalendarState(Store &store, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
    , m_anchor(clock.now())
    , m_draftDate(m_anchor)
{
    // A data change also drops the undated list, because that list depends on the tasks and not on
    // the days shown.
    m_storeConnections.append(connect(&m_store, &Store::dataChanged, this, &CalendarState::invalidateAll));
    // A zone change moves the reference date; the days of the grid move with the zone.
    m_storeConnections.append(connect(&m_store, &Store::dateReferenceChanged, this, &CalendarState::invalidate));
    // The new-task command arrives as this store signal, and handleCreateSignal decides whether it
    // opens the create sheet.
    m_storeConnections.append(connect(&m_store, &Store::createSignalChanged, this, &CalendarState::handleCreateSignal));
}

Instant CalendarState::now() const
{
    return m_clock.now();
}

// Only the store connections made in the constructor are cut; the cache and this object's own
// signals stay as they are. A second call does nothing, because the list is cleared.
void CalendarState::detach()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_storeConnections)) {
        disconnect(connection);
    }
    m_storeConnections.clear();
}

void CalendarState::setMode(Mode mode)
{
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    Q_EMIT modeChanged();
    // A new mode changes which days are visible, so the occurrence cache goes stale. The undated
    // list is kept.
    invalidate();
}

void CalendarState::setAnchor(Instant anchor)
{
    // A non-finite instant is ignored, so the anchor always stays something the calendar can try
    // to place on a day.
    if (anchor == m_anchor || !anchor.isFinite()) {
        return;
    }
    // The days before and after the move are compared. A new anchor inside the same week or month
    // keeps the cache and only emits anchorChanged.
    const QList<Instant> before = visibleDays();
    m_anchor = anchor;
    Q_EMIT anchorChanged();
    if (visibleDays() != before) {
        invalidate();
    }
}

// Any negative direction steps back; any other value, zero included, steps forward. The anchor is
// split into calendar day and time of day, the day is moved, and the same time is rebuilt on the
// new day.
void CalendarState::step(int direction)
{
    const PlannerCalendar calendar = m_store.calendar();
    const auto day = calendar.dayOf(m_anchor);
    const auto time = calendar.timeOf(m_anchor);
    // An anchor with no day or time in the store's calendar does not move.
    if (!day || !time) {
        return;
    }
    const int sign = direction < 0 ? -1 : 1;
    QDate target;
    switch (m_mode) {
    case Mode::Month:
        target = day->addMonths(sign);
        break;
    case Mode::Week:
        target = day->addDays(7 * sign);
        break;
    case Mode::Day:
        target = day->addDays(sign);
        break;
    }
    const auto moved = calendar.dateAt(target, *time);
    const auto original = calendar.dateAt(*day, *time);
    // When the target day has no such wall-clock time, or the anchor's own day cannot be rebuilt,
    // the step is dropped instead of landing at another time.
    if (!moved || !original) {
        return;
    }
    // timeOf floors to the millisecond; carry the rest so the anchor keeps its exact time.
    const double rest = m_anchor.secondsSinceReference() - original->secondsSinceReference();
    // Only a rest in [0, 1) is added back; any other difference falls back to 0. Example: an
    // anchor at 10:00:00.0004 rebuilds as 10:00:00.000, so 0.0004 s is added to the moved day's
    // 10:00.
    setAnchor(moved->addingSeconds(rest >= 0 && rest < 1 ? rest : 0));
}

void CalendarState::goToToday()
{
    // This goes through setAnchor, so the cache is invalidated only when the current instant lies
    // outside the days shown.
    setAnchor(m_clock.now());
}

// Recomputed from the store's calendar on every call; ensureCache keeps its own copy.
QList<Instant> CalendarState::visibleDays() const
{
    const PlannerCalendar calendar = m_store.calendar();
    QList<Instant> days;
    switch (m_mode) {
    case Mode::Day:
        if (const auto start = calendar.startOfDay(m_anchor)) {
            days.append(*start);
        }
        break;
    case Mode::Week:
        if (const auto monday = startOfWeek(m_anchor, calendar)) {
            for (int i = 0; i < 7; ++i) {
                const auto day = calendar.startOfDay(*monday, i);
                // If any of the seven days cannot be formed, the whole week comes back empty
                // instead of partial, so callers see either 7 days or none.
                if (!day) {
                    return {};
                }
                days.append(*day);
            }
        }
        break;
    case Mode::Month:
        days = monthGridDays(m_anchor, calendar);
        break;
    }
    return days;
}

QString CalendarState::title() const
{
    const PlannerCalendar calendar = m_store.calendar();
    switch (m_mode) {
    case Mode::Day:
        return formatDate(m_anchor, QStringLiteral("M月d日 EEEE"), calendar);
    case Mode::Week: {
        const QList<Instant> days = visibleDays();
        // A week that could not be formed gives an empty title instead of a half range.
        if (days.size() != 7) {
            return QString();
        }
        return formatDate(days.first(), QStringLiteral("M月d日"), calendar) + QStringLiteral(" – ")
            + formatDate(days.last(), QStringLiteral("M月d日"), calendar);
    }
    case Mode::Month:
        break;
    }
    return formatDate(m_anchor, QStringLiteral("yyyy年M月"), calendar);
}

void CalendarState::setSelectedFolders(const QSet<QString> &folders)
{
    if (folders == m_selectedFolders) {
        return;
    }
    m_selectedFolders = folders;
    Q_EMIT selectedFoldersChanged();
    invalidateAll();
}

void CalendarState::toggleFolder(const QString &entry)
{
    // An empty set means no filter, so it is first expanded into every folder key plus
    // unfiledEntry. Example: with folders A and B and an empty set, toggling A gives {B,
    // unfiledEntry}, which unticks A instead of ticking only A.
    QSet<QString> folders = m_selectedFolders;
    if (folders.isEmpty()) {
        for (const TaskFolder &folder : m_store.data().folders) {
            folders.insert(Text::key(folder.id));
        }
        folders.insert(unfiledEntry);
    }
    // Entries are compared in Text::key form, the same form that folderEntry and isEntryTicked
    // use.
    const QString key = Text::key(entry);
    if (folders.contains(key)) {
        folders.remove(key);
    } else {
        folders.insert(key);
    }
    // An emptied set would read as "no filter" and show everything, so noneEntry takes its place.
    // Any non-empty result drops noneEntry again, so it never sits beside real entries.
    if (folders.isEmpty()) {
        folders = { noneEntry };
    } else {
        folders.remove(noneEntry);
    }
    setSelectedFolders(folders);
}

void CalendarState::showAllFolders()
{
    setSelectedFolders({});
}

bool CalendarState::isEntryTicked(const QString &entry) const
{
    // An empty filter ticks every entry.
    return m_selectedFolders.isEmpty() || m_selectedFolders.contains(Text::key(entry));
}

void CalendarState::setIncludeCompleted(bool include)
{
    if (include == m_includeCompleted) {
        return;
    }
    m_includeCompleted = include;
    Q_EMIT includeCompletedChanged();
    invalidateAll();
}

QString CalendarState::folderEntry(const TaskItem &task) const
{
    // Tasks without a folder share unfiledEntry; the others use their keyed folder id, so they
    // compare with the filter's members.
    return task.folderID ? Text::key(*task.folderID) : unfiledEntry;
}

bool CalendarState::includesTask(const TaskItem &task) const
{
    // Trashed tasks never pass. Completed tasks pass only while the completed switch is on. Then
    // the folder filter applies, and an empty set passes every folder.
    if (task.isTrashed()) {
        return false;
    }
    if (!m_includeCompleted && task.isCompleted()) {
        return false;
    }
    return m_selectedFolders.isEmpty() || m_selectedFolders.contains(folderEntry(task));
}

QList<TaskItem> CalendarState::filteredTasks() const
{
    QList<TaskItem> tasks;
    tasks.reserve(m_store.data().tasks.size());
    for (const TaskItem &task : m_store.data().tasks) {
        if (includesTask(task)) {
            tasks.append(task);
        }
    }
    return tasks;
}

std::optional<QString> CalendarState::defaultFolderID() const
{
    // Only a filter with exactly one member proposes a folder. A member starting with two
    // underscores, such as unfiledEntry or noneEntry, proposes none.
    if (m_selectedFolders.size() != 1) {
        return std::nullopt;
    }
    const QString &member = *m_selectedFolders.cbegin();
    if (member.startsWith(QStringLiteral("__"))) {
        return std::nullopt;
    }
    return member;
}

void CalendarState::invalidate()
{
    // This only marks the cache stale; the rebuild waits for the next reader, so several
    // invalidations in a row cost one expansion.
    m_cache.valid = false;
    Q_EMIT contentChanged();
}

void CalendarState::invalidateAll()
{
    // The undated list depends on the tasks and the filter but not on the days, so only this path
    // drops it.
    m_unscheduled.reset();
    invalidate();
}

// This is const so that readers can call it, and the cache and counter are mutable. The new cache
// is built in a local and moved in at the end, so a stale m_cache is never half updated.
void CalendarState::ensureCache() const
{
    if (m_cache.valid) {
        return;
    }
    Cache cache;
    cache.valid = true;
    const PlannerCalendar calendar = m_store.calendar();
    cache.days = visibleDays();
    // Each day ends at the start of the next calendar day. A day with no next start ends at its
    // own start. dayIndex maps each day's start in seconds to its bucket for events.
    for (qsizetype i = 0; i < cache.days.size(); ++i) {
        const auto end = calendar.startOfDay(cache.days.at(i), 1);
        cache.dayEnds.append(end.value_or(cache.days.at(i)));
        cache.dayIndex.insert(cache.days.at(i).secondsSinceReference(), int(i));
    }
    cache.buckets.resize(cache.days.size());

    // Without a folder filter the expansion's own rules (trash, completion, no start) are the
    // filter, so the workspace's list is expanded as it is; otherwise only the dated tasks that
    // pass are copied. Lists are reserved, since growing a list of tasks copies it.
    const QList<TaskItem> &all = m_store.data().tasks;
    QList<TaskItem> datedTasks;
    if (!m_selectedFolders.isEmpty()) {
        datedTasks.reserve(all.size());
    }
    if (!m_selectedFolders.isEmpty()) {
        for (const TaskItem &task : all) {
            if (task.start && includesTask(task)) {
                datedTasks.append(task);
            }
        }
    }
    // With no visible days nothing is expanded and the counter stays. Otherwise the range runs
    // from the first day's start to the last day's end.
    if (!cache.days.isEmpty()) {
        cache.occurrences
            = expandOccurrences(m_selectedFolders.isEmpty() ? all : datedTasks, cache.days.first(), cache.dayEnds.last(), m_includeCompleted, calendar);
        ++m_expansions;
    }
    // Each occurrence touches the days from the first whose end lies after its start to the last
    // that starts before its end; counted first so every day's list is allocated once.
    const qsizetype dayCount = cache.days.size();
    QList<std::pair<qsizetype, qsizetype>> spans;
    spans.reserve(cache.occurrences.size());
    QList<qsizetype> counts(dayCount, 0);
    for (const TaskOccurrence &occurrence : std::as_const(cache.occurrences)) {
        // upper_bound finds the first day whose end is strictly after the start. Example: days
        // start at 0, 86400 and 172800; an occurrence from 90000 to 180000 gets first 1, and last
        // runs past days 1 and 2 to 3. An occurrence starting exactly at 86400 falls in day 1, not
        // day 0.
        const qsizetype first = std::upper_bound(cache.dayEnds.cbegin(), cache.dayEnds.cend(), occurrence.start) - cache.dayEnds.cbegin();
        qsizetype last = first;
        while (last < dayCount && cache.days.at(last) < occurrence.end) {
            ++counts[last];
            ++last;
        }
        spans.append({ first, last });
    }
    for (qsizetype i = 0; i < dayCount; ++i) {
        cache.buckets[i].reserve(counts.at(i));
    }
    for (qsizetype k = 0; k < cache.occurrences.size(); ++k) {
        // The second pass copies each occurrence into every day of its span, into buckets already
        // reserved to their counts.
        for (qsizetype i = spans.at(k).first; i < spans.at(k).second; ++i) {
            cache.buckets[i].append(cache.occurrences.at(k));
        }
    }
    m_cache = std::move(cache);
}

const QList<TaskOccurrence> &CalendarState::occurrences() const
{
    ensureCache();
    return m_cache.occurrences;
}

QList<TaskOccurrence> CalendarState::events(Instant day) const
{
    ensureCache();
    // A day given as one of the visible days' exact starts is answered from its bucket. Any other
    // instant falls back to scanning the cached occurrences with the same overlap test, so that
    // scan only finds occurrences inside the visible range.
    const auto found = m_cache.dayIndex.constFind(day.secondsSinceReference());
    if (found != m_cache.dayIndex.cend()) {
        return m_cache.buckets.at(*found);
    }
    const auto next = m_store.calendar().startOfDay(day, 1);
    // A day with no following day in the calendar has no events.
    if (!next) {
        return {};
    }
    QList<TaskOccurrence> result;
    for (const TaskOccurrence &occurrence : std::as_const(m_cache.occurrences)) {
        if (occurrence.start < *next && occurrence.end > day) {
            result.append(occurrence);
        }
    }
    return result;
}

const QList<TaskItem> &CalendarState::unscheduledList() const
{
    // Keeps undated, uncompleted tasks that pass the filter. A completed task is left out even
    // while the completed switch is on.
    if (!m_unscheduled) {
        const QList<TaskItem> &all = m_store.data().tasks;
        // Counted first: growing a list of tasks copies them again.
        qsizetype count = 0;
        for (const TaskItem &task : all) {
            count += !task.start && !task.completedAt && includesTask(task) ? 1 : 0;
        }
        QList<TaskItem> list;
        list.reserve(count);
        for (const TaskItem &task : all) {
            if (!task.start && !task.completedAt && includesTask(task)) {
                list.append(task);
            }
        }
        m_unscheduled = std::move(list);
    }
    return *m_unscheduled;
}

void CalendarState::setAgendaDate(std::optional<Instant> day)
{
    if (day == m_agendaDate) {
        return;
    }
    m_agendaDate = day;
    Q_EMIT agendaDateChanged();
}

void CalendarState::setShowCreate(bool show)
{
    if (show == m_showCreate) {
        return;
    }
    m_showCreate = show;
    Q_EMIT showCreateChanged();
}

void CalendarState::openCreate(Instant date, bool timed)
{
    // An all-day draft moves to its day's start, or stays as given when the calendar has no start
    // for it; a timed draft keeps the exact instant. The draft is set before the sheet is shown,
    // so showCreateChanged listeners read the new values. If the sheet is already open, only the
    // draft changes and no signal fires.
    m_draftDate = timed ? date : m_store.calendar().startOfDay(date).value_or(date);
    m_draftTimed = timed;
    setShowCreate(true);
}

void CalendarState::createTimed(Instant date)
{
    // Has the same effect as openCreate(date, true).
    m_draftDate = date;
    m_draftTimed = true;
    setShowCreate(true);
}

void CalendarState::handleCreateSignal()
{
    // The shell's command leaves the calendar in the same step; a pane on its way out opens nothing.
    if (m_store.module() == kTasksModule) {
        return;
    }
    // Opens an all-day draft on the anchor's day, whatever time of day the anchor holds.
    openCreate(m_anchor, false);
}

void CalendarState::reschedule(const QString &taskID, Instant date, std::optional<bool> timed)
{
    const TaskItem *task = m_store.data().task(taskID);
    if (!task || task->isTrashed()) {
        // The dropped text itself stays unlogged: it may come from any other app.
        qCWarning(lcCalendar) << "reschedule refused: no task outside the trash has the dropped id";
        return;
    }
    m_store.rescheduleTask(taskID, date, timed);
}

// The id, date and flag are captured by value, so the queued call does not depend on the caller's
// objects, which may be gone when the event loop runs it.
void CalendarState::queueReschedule(const QString &taskID, Instant date, std::optional<bool> timed)
{
    QMetaObject::invokeMethod(
        this, [this, taskID, date, timed] { reschedule(taskID, date, timed); }, Qt::QueuedConnection);
}

std::optional<Instant> CalendarState::startMovedByDays(const TaskOccurrence &occurrence, int days) const
{
    const PlannerCalendar calendar = m_store.calendar();
    const auto day = calendar.dayOf(occurrence.start);
    const auto time = calendar.timeOf(occurrence.start);
    if (!day || !time) {
        return std::nullopt;
    }
    // Calendar days keep the wall-clock time across a daylight-saving change.
    const auto moved = calendar.dateAt(day->addDays(days), *time);
    if (!moved) {
        // A missing time is logged and the empty result is returned, so the caller skips the move.
        qCWarning(lcCalendar) << "move skipped: the calendar has no" << *time << "on" << day->addDays(days);
    }
    return moved;
}

void CalendarState::moveByDays(const TaskOccurrence &occurrence, int days)
{
    // A zero-day move is skipped here, while moveInTimeline still reschedules for zero.
    if (occurrence.task.isCompleted() || days == 0) {
        return;
    }
    if (const auto moved = startMovedByDays(occurrence, days)) {
        queueReschedule(occurrence.task.id, *moved, std::nullopt);
    }
}

void CalendarState::moveInTimeline(const TaskOccurrence &occurrence, int days, int slots)
{
    if (occurrence.task.isCompleted()) {
        return;
    }
    // The slots are elapsed time on top of the moved day.
    if (const auto moved = startMovedByDays(occurrence, days)) {
        // Example: days 1 and slots 3 give the same time one calendar day later, plus 5400
        // seconds. Passing true makes the task timed even if it was all-day.
        queueReschedule(occurrence.task.id, moved->addingSeconds(slots * 1800.0), true);
    }
}

CalendarDropGeometry::Frames CalendarState::dropFrames() const
{
    // Without a frame source, a default Frames value is used.
    return m_frameSource ? m_frameSource() : CalendarDropGeometry::Frames();
}

void CalendarState::dropUnscheduled(const QString &taskID, QPointF point)
{
    if (DataDirectory::isOverridden()) {
        // The line is written only while the data directory is overridden. It comes before the
        // target is looked up, so it appears even for a drop that hits nothing.
        qInfo("[QA] pending drop point=%s frames=%s", qUtf8Printable(CalendarFrames::describe(point)), qUtf8Printable(CalendarFrames::describe(dropFrames())));
    }
    dropAtPoint(taskID, point, m_mode == Mode::Month);
}

void CalendarState::dropHeaderEvent(const TaskOccurrence &occurrence, QPointF point)
{
    dropAtPoint(occurrence.task.id, point, false);
}

void CalendarState::dropAtPoint(const QString &taskID, QPointF point, bool monthShowing)
{
    const PlannerCalendar calendar = m_store.calendar();
    // The target is resolved against the frames and visible days as they are now, and a point over
    // nothing queues no change. An all-day target is passed as timed false, any other target as
    // timed true.
    const auto target = CalendarDropGeometry::target(dropFrames(), visibleDays(), monthShowing, point, calendar);
    if (!target) {
        return;
    }
    queueReschedule(taskID, target->date, !target->allDay);
}

void CalendarState::queueSelect(const QString &taskID)
{
    // The id is captured by value, and the selection is set on a later turn of the event loop.
    QMetaObject::invokeMethod(
        this, [this, taskID] { m_store.setSelection(taskID); }, Qt::QueuedConnection);
}
