/*
 * Reads a comma-separated run of task objects straight from UTF-8 bytes into TaskItems. read()
 * hands the bytes to a Reader, whose single cursor m_at moves forward through readAll, readTask
 * and the value readers. Each reader returns false at the first byte it does not take, and read()
 * then gives nothing, dropping any tasks already built. readTask stores each value as its key
 * arrives and records the keys seen in a bitmask. Only after the closing brace does it fill the
 * defaults for a missing id, timestamps and order.
 */
#include "data/model/tasktextreader.h"

#include "data/core/json.h"
#include "data/core/uuidtext.h"

#include <QString>

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// The enumerators follow kKeyNames position by position, since readKey returns a name's index as
// its key. Each value is also a bit in readTask's seen mask, so all fourteen fit in an unsigned.
enum Key : unsigned {
    AllDay,
    CompletedAt,
    CreatedAt,
    DeletedAt,
    End,
    FolderID,
    Id,
    Notes,
    Order,
    ParentID,
    Priority,
    Start,
    Title,
    UpdatedAt,
    KeyCount,
};

constexpr std::string_view kKeyNames[KeyCount] = {
    "allDay", "completedAt", "createdAt", "deletedAt", "end", "folderID", "id", "notes", "order", "parentID", "priority", "start", "title", "updatedAt",
};

// One pass over the text. Every method returns false on anything it does not read exactly as
// Qt's parser would; the caller then gives up the whole run.
class Reader
{
public:
    explicit Reader(QByteArrayView text)
        : m_at(text.data())
        , m_end(text.data() + text.size())
    {
    }

    // After a comma, skipSpace may reach the end, and readTask's take('{') then fails, so a
    // trailing comma refuses the run. The loop succeeds only when the text ends right after an
    // element.
    bool readAll(QList<TaskItem> &tasks, Instant now)
    {
        skipSpace();
        if (m_at == m_end) {
            return false; // a run holds at least one element
        }
        for (;;) {
            TaskItem task;
            if (!readTask(task, now)) {
                return false;
            }
            tasks.append(std::move(task));
            skipSpace();
            if (m_at == m_end) {
                return true;
            }
            if (*m_at != ',') {
                return false;
            }
            ++m_at;
            skipSpace();
        }
    }

private:
    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) {
            ++m_at;
        }
    }

    bool take(char c)
    {
        skipSpace();
        if (m_at == m_end || *m_at != c) {
            return false;
        }
        ++m_at;
        return true;
    }

    bool readTask(TaskItem &task, Instant now)
    {
        if (!take('{')) {
            return false;
        }
        // readKey is tested first, so a failed key never reaches the shift, and a repeated key
        // finds its bit already set and fails. An empty object fails as well, since '}' is not a
        // key's opening quote.
        unsigned seen = 0;
        // Held apart from the task so that their defaults can be applied once the object has
        // ended.
        std::optional<double> created, updated, order;
        for (;;) {
            int key = -1;
            if (!readKey(key) || (seen & (1u << key)) != 0 || !take(':')) {
                return false;
            }
            seen |= 1u << key;
            // Values are read without take(), so this puts m_at on the value's first byte, which
            // readString and readBool test directly.
            skipSpace();
            bool ok = false;
            switch (Key(key)) {
            case AllDay:
                ok = readBool(task.allDay);
                break;
            case CompletedAt:
                ok = readInstant(task.completedAt);
                break;
            case CreatedAt:
                ok = readDouble(created);
                break;
            case DeletedAt:
                ok = readInstant(task.deletedAt);
                break;
            case End:
                ok = readInstant(task.end);
                break;
            case FolderID:
                // emplace() gives the optional a value to read into, so a folderID key in the text
                // always leaves folderID present.
                ok = readString(task.folderID.emplace());
                break;
            case Id:
                ok = readString(task.id);
                break;
            case Notes:
                ok = readString(task.notes);
                break;
            case Order:
                ok = readDouble(order);
                break;
            case ParentID:
                ok = readString(task.parentID.emplace());
                break;
            case Priority:
                ok = readInteger(task.priority);
                break;
            case Start:
                ok = readInstant(task.start);
                break;
            case Title:
                ok = readString(task.title);
                break;
            case UpdatedAt:
                ok = readDouble(updated);
                break;
            case KeyCount:
                break;
            }
            if (!ok) {
                return false;
            }
            skipSpace();
            if (m_at == m_end) {
                return false;
            }
            if (*m_at == '}') {
                ++m_at;
                break;
            }
            if (*m_at != ',') {
                return false;
            }
            ++m_at;
        }
        // The decoder's defaults for what is missing; a missing title is its error to name.
        if ((seen & (1u << Title)) == 0) {
            return false;
        }
        if ((seen & (1u << Id)) == 0) {
            task.id = UuidText::generate();
        }
        // The timestamps are seconds since the reference date, while the default order is now
        // counted from 1970.
        task.createdAt = created ? Instant::fromSecondsSinceReference(*created) : now;
        task.updatedAt = updated ? Instant::fromSecondsSinceReference(*updated) : now;
        task.order = order ? *order : now.secondsSince1970();
        return true;
    }

    // A key without escapes, one of the task's own.
    bool readKey(int &key)
    {
        // A backslash stops the scan and fails, so names compare byte for byte with kKeyNames; a
        // name not in the table fails after the loop.
        if (!take('"')) {
            return false;
        }
        const char *from = m_at;
        while (m_at != m_end && *m_at != '"' && *m_at != '\\') {
            ++m_at;
        }
        if (m_at == m_end || *m_at != '"') {
            return false;
        }
        const std::string_view name(from, size_t(m_at - from));
        ++m_at;
        for (unsigned i = 0; i < KeyCount; ++i) {
            if (kKeyNames[i] == name) {
                key = int(i);
                return true;
            }
        }
        return false;
    }

    bool readString(QString &out)
    {
        if (m_at == m_end || *m_at != '"') {
            return false;
        }
        ++m_at;
        const char *from = m_at;
        // ascii stays true while every byte is below 0x80, and such text decodes the same as
        // Latin-1.
        bool ascii = true;
        while (m_at != m_end) {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"' || c == '\\' || c < 0x20) {
                break;
            }
            ascii = ascii && c < 0x80;
            ++m_at;
        }
        // Stopping on a control byte or at the end fails; otherwise m_at is on a quote or a
        // backslash.
        if (m_at == m_end || static_cast<unsigned char>(*m_at) < 0x20) {
            return false;
        }
        if (*m_at == '"') {
            const QByteArrayView raw(from, m_at - from);
            ++m_at;
            return decoded(raw, ascii, out);
        }
        // Short escapes only; \u stays with the parser, which treats lone surrogates its own way.
        QByteArray text(from, m_at - from);
        // The bytes before the first backslash are already copied; the rest is rebuilt with each
        // escape replaced by the one character shortEscape gives for it.
        while (m_at != m_end && *m_at != '"') {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c < 0x20) {
                return false;
            }
            if (c != '\\') {
                ascii = ascii && c < 0x80;
                text += char(c);
                ++m_at;
                continue;
            }
            // A backslash at the very end, or one followed by a letter shortEscape does not map,
            // fails the run.
            if (++m_at == m_end) {
                return false;
            }
            const std::optional<char> plain = Json::shortEscape(*m_at);
            if (!plain) {
                return false;
            }
            text += *plain;
            ++m_at;
        }
        if (m_at == m_end) {
            return false;
        }
        ++m_at;
        return decoded(text, ascii, out);
    }

    // Invalid UTF-8 fails rather than being converted with replacement characters.
    static bool decoded(QByteArrayView raw, bool ascii, QString &out)
    {
        if (ascii) {
            out = QString::fromLatin1(raw);
            return true;
        }
        if (!raw.isValidUtf8()) {
            return false;
        }
        out = QString::fromUtf8(raw);
        return true;
    }

    bool readBool(bool &out)
    {
        // Matches the literal bytes only. In "trueX" the word is taken, then readTask finds 'X'
        // where a comma or brace must be and fails.
        const auto word = [this](std::string_view w) {
            if (m_end - m_at >= qsizetype(w.size()) && std::memcmp(m_at, w.data(), w.size()) == 0) {
                m_at += w.size();
                return true;
            }
            return false;
        };
        if (word("true")) {
            out = true;
            return true;
        }
        if (word("false")) {
            out = false;
            return true;
        }
        return false;
    }

    // The text of a JSON number at m_at, by the grammar. `integral`: no fraction, no exponent.
    bool scanNumber(std::string_view &text, bool &integral)
    {
        const char *from = m_at;
        const auto digits = [this] {
            const char *start = m_at;
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9') {
                ++m_at;
            }
            return m_at - start;
        };
        if (m_at != m_end && *m_at == '-') {
            ++m_at;
        }
        const char *first = m_at;
        const auto whole = digits();
        // Whole digits are required and may not start with zero unless the zero stands alone: "0"
        // and "-0.5" pass, while "-", "012" and ".5" fail.
        if (whole == 0 || (whole > 1 && *first == '0')) {
            return false;
        }
        integral = true;
        if (m_at != m_end && *m_at == '.') {
            ++m_at;
            integral = false;
            // A point or an exponent needs digits after it, so "1." and "1e+" fail.
            if (digits() == 0) {
                return false;
            }
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            integral = false;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-')) {
                ++m_at;
            }
            if (digits() == 0) {
                return false;
            }
        }
        text = std::string_view(from, size_t(m_at - from));
        return true;
    }

    // Qt keeps an integer literal that fits as an integer and reads it as a double exactly so;
    // anything else it converts correctly rounded, as std::from_chars does. Values it would
    // refuse or might treat differently (out of range, subnormal) are left to it.
    bool readDouble(std::optional<double> &out)
    {
        std::string_view text;
        bool integral = false;
        if (!scanNumber(text, integral)) {
            return false;
        }
        // An integer literal that fits in qint64, such as 42 or -7, becomes double(n). A longer
        // one, such as twenty nines, falls through to the double conversion below.
        if (integral) {
            qint64 n = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (error == std::errc() && end == text.data() + text.size()) {
                out = double(n);
                return true;
            }
        }
        // Out of range either way (overflow, or underflow to zero) is an error here as in Qt.
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Nonzero magnitudes below DBL_MIN are subnormal and also fail here.
        if (error != std::errc() || end != text.data() + text.size() || (value != 0 && std::fabs(value) < DBL_MIN)) {
            return false;
        }
        // Qt keeps an integral double as an integer: -0.0 reads as 0.
        out = value == 0 ? 0.0 : value;
        return true;
    }

    bool readInstant(std::optional<Instant> &out)
    {
        std::optional<double> seconds;
        if (!readDouble(seconds)) {
            return false;
        }
        out = Instant::fromSecondsSinceReference(*seconds);
        return true;
    }

    // An integer literal in range; a fraction or an exponent is the parser's refusal to name.
    bool readInteger(qint64 &out)
    {
        std::string_view text;
        bool integral = false;
        // The integral flag rejects "3.0" and "1e2". from_chars then rejects values outside
        // qint64, such as 9223372036854775808.
        if (!scanNumber(text, integral) || !integral) {
            return false;
        }
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
        return error == std::errc() && end == text.data() + text.size();
    }

    const char *m_at;
    const char *m_end;
};

} // namespace

namespace TaskTextReader {

std::optional<QList<TaskItem>> read(QByteArrayView elements, Instant now)
{
    QList<TaskItem> tasks;
    // Some 300 bytes a task as written; a guess that is too small only grows the list.
    tasks.reserve(elements.size() / 256 + 1);
    Reader reader(elements);
    // The partly filled list is discarded on failure, so a caller never sees only some of a run's
    // tasks.
    if (!reader.readAll(tasks, now)) {
        return std::nullopt;
    }
    return tasks;
}

} // namespace TaskTextReader
