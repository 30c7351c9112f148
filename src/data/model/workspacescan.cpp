/*
 * Decodes a workspace document along a narrow path that accepts only a strict subset of JSON in
 * the current layout, and must arrive at the same Workspace the strict, Qt-parsed path would. A
 * Scanner walks the bytes; readArray, readTask and readFolder build folders and tasks from it;
 * decode() assembles them and runs validate(). Anything outside the subset throws Unsupported,
 * which decode() turns into std::nullopt so the strict path can take over. Examples are escapes in
 * keys, repeated or unknown keys, version 1, surrogate escapes or overlong numbers. A workspace
 * that validate() refuses also gives std::nullopt.
 */
#include "data/model/workspacescan.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Any text outside what the scan reads; decode() answers it with "empty".
struct Unsupported
{
};

// Throws the marker every reader uses to give up. [[noreturn]] lets boolean() and fieldOf() end
// without a return.
[[noreturn]] void unsupported()
{
    throw Unsupported {};
}

// ASCII digits only, with no locale involved.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Strict UTF-8, as Qt's JSON parser takes it: no overlong forms, surrogates or values past
// U+10FFFF. Noncharacters are left to that parser too.
bool isPlainUtf8(const char *text, qsizetype size)
{
    const auto *p = reinterpret_cast<const uchar *>(text);
    const uchar *const end = p + size;
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        // The lead byte sets the length and carries the top bits of the code point. C0 and C1,
        // which could only start overlong two-byte forms, and F5…FF are refused outright. Example:
        // C3 A9 gives length 2 and code (0x03 << 6) | 0x29 = 0xE9.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails.
        if (end - p < length) {
            return false;
        }
        for (int i = 1; i < length; ++i) {
            // Each continuation byte must have the form 10xxxxxx and adds six bits.
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Three-byte forms below U+0800 are overlong, and U+D800…U+DFFF are surrogates. Four-byte
        // forms must lie in U+10000…U+10FFFF, which also catches F4 followed by 90 or higher.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
            return false;
        }
        // Code points U+FDD0…U+FDEF, and those whose low 16 bits are FFFE or FFFF, are refused
        // here too, so such text leaves this path.
        if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE) {
            return false;
        }
        // Skips the whole sequence once it has been checked.
        p += length;
    }
    return true;
}

// A cursor over text it does not own: every QByteArrayView it returns points into the caller's
// buffer. Readers skip leading whitespace and consume what they read. On anything else, take() and
// the take-word readers return false; the rest throw Unsupported.
class Scanner
{
public:
    explicit Scanner(QByteArrayView text)
        : m_p(text.data())
        , m_end(text.data() + text.size())
    {
    }

    void skipSpace()
    {
        // JSON's four whitespace characters only.
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) {
            ++m_p;
        }
    }

    void expect(char c)
    {
        if (!take(c)) {
            unsupported();
        }
    }

    // Consumes `c` only if it comes next after the whitespace. On false, the cursor stays just
    // past that whitespace.
    bool take(char c)
    {
        skipSpace();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    // True only when nothing but whitespace remains.
    bool atEnd()
    {
        skipSpace();
        return m_p == m_end;
    }

    // A key and its colon; keys with escapes are left to the strict path.
    QByteArrayView key()
    {
        // The returned view holds the raw bytes between the quotes, with no UTF-8 check. Callers
        // only compare it against known ASCII names, so any other bytes make the key unknown.
        expect('"');
        const char *const start = m_p;
        while (m_p < m_end && *m_p != '"') {
            if (*m_p == '\\' || uchar(*m_p) < 0x20) {
                unsupported();
            }
            ++m_p;
        }
        if (m_p >= m_end) {
            unsupported();
        }
        const QByteArrayView key(start, m_p - start);
        ++m_p;
        expect(':');
        return key;
    }

    bool takeNull() { return takeWord("null"); }

    bool boolean()
    {
        // Exactly "true" or "false". null is handled by the callers before this.
        if (takeWord("true")) {
            return true;
        }
        if (takeWord("false")) {
            return false;
        }
        unsupported();
    }

    QString string()
    {
        expect('"');
        const char *const start = m_p;
        // ASCII text is copied with fromLatin1, which gives the same characters as UTF-8 for bytes
        // below 0x80 and skips validation. Other text must pass isPlainUtf8 first, so fromUtf8
        // never meets bytes it would replace.
        bool ascii = true;
        while (m_p < m_end && *m_p != '"') {
            const auto c = uchar(*m_p);
            if (c == '\\') {
                // The first backslash hands the whole string, from just after its opening quote,
                // to escapedString, which rescans it.
                return escapedString(start);
            }
            // Raw control characters are not allowed inside JSON strings.
            if (c < 0x20) {
                unsupported();
            }
            ascii = ascii && c < 0x80;
            ++m_p;
        }
        if (m_p >= m_end) {
            unsupported();
        }
        const qsizetype size = m_p - start;
        ++m_p;
        if (ascii) {
            return QString::fromLatin1(start, size);
        }
        if (!isPlainUtf8(start, size)) {
            unsupported();
        }
        return QString::fromUtf8(start, size);
    }

    // An integer written as one, as Json::parseObject requires of "version" and "priority".
    qint64 integer()
    {
        // Fractions and exponents are refused even when the value is whole, such as 2.0 or 2e0. A
        // literal too large for qint64 makes from_chars fail.
        const Literal literal = number();
        if (!literal.integral) {
            unsupported();
        }
        qint64 value = 0;
        const auto [end, error] = std::from_chars(literal.begin, literal.end, value);
        if (error != std::errc() || end != literal.end) {
            unsupported();
        }
        return value;
    }

    // A number as QJsonValue::toDouble() gives it: Qt keeps integral values as integers, so an
    // integer literal is converted from its integer, and a negative zero comes back positive
    // (left to the strict path).
    double real()
    {
        // Examples: 3 goes through qint64 and gives 3.0. 12345678901234567890 overflows qint64 and
        // is parsed as a double instead. -0.0 and -0e0 give negative zero and are refused, while
        // -0 is integral and gives 0.0.
        const Literal literal = number();
        if (literal.integral) {
            qint64 value = 0;
            const auto [end, error] = std::from_chars(literal.begin, literal.end, value);
            if (error == std::errc() && end == literal.end) {
                return double(value);
            }
        }
        double value = 0;
        const auto [end, error] = std::from_chars(literal.begin, literal.end, value);
        // Values from_chars reports as out of range, such as 1e400, are refused along with
        // non-finite ones.
        if (error != std::errc() || end != literal.end || !std::isfinite(value) || (value == 0 && std::signbit(value))) {
            unsupported();
        }
        return value;
    }

private:
    // Bounds of a number's text, and whether it had neither fraction nor exponent.
    struct Literal
    {
        const char *begin = nullptr;
        const char *end = nullptr;
        bool integral = true;
    };

    // Compares raw bytes only, so "nullx" takes "null" and leaves "x" for the next separator check
    // to refuse.
    bool takeWord(const char *word)
    {
        skipSpace();
        const auto size = qsizetype(std::strlen(word));
        if (m_end - m_p >= size && std::memcmp(m_p, word, size_t(size)) == 0) {
            m_p += size;
            return true;
        }
        return false;
    }

    // At least one digit must follow; then every digit is consumed.
    void digits()
    {
        if (m_p >= m_end || !isDigit(*m_p)) {
            unsupported();
        }
        while (m_p < m_end && isDigit(*m_p)) {
            ++m_p;
        }
    }

    // JSON's number grammar, nothing looser.
    Literal number()
    {
        skipSpace();
        Literal literal;
        literal.begin = m_p;
        if (m_p < m_end && *m_p == '-') {
            ++m_p;
        }
        // A leading zero stands alone: in "012" only "0" is read, and the "1" that follows fails
        // the next separator check.
        if (m_p < m_end && *m_p == '0') {
            ++m_p;
        } else {
            digits();
        }
        if (m_p < m_end && *m_p == '.') {
            literal.integral = false;
            ++m_p;
            digits();
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            literal.integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-')) {
                ++m_p;
            }
            digits();
        }
        // The length counts sign, dot and exponent, so at most 32 characters in all are accepted.
        literal.end = m_p;
        // Longer ones are rounded by the parsers in ways not worth comparing.
        if (literal.end - literal.begin > 32) {
            unsupported();
        }
        return literal;
    }

    // Rescans from the string's first byte. `run` marks the start of the unescaped bytes not yet
    // added. flush() checks them as UTF-8 and appends them before each escape and at the closing
    // quote. On success, the cursor moves past that quote.
    QString escapedString(const char *start)
    {
        QString text;
        const char *p = start;
        const char *run = p;
        auto flush = [&text, &run](const char *to) {
            if (to > run) {
                if (!isPlainUtf8(run, to - run)) {
                    unsupported();
                }
                text += QString::fromUtf8(run, to - run);
            }
        };
        while (p < m_end) {
            const auto c = uchar(*p);
            if (c == '"') {
                flush(p);
                m_p = p + 1;
                return text;
            }
            if (c < 0x20) {
                unsupported();
            }
            if (c != '\\') {
                ++p;
                continue;
            }
            flush(p);
            // A backslash must be followed by at least one byte.
            if (m_end - p < 2) {
                unsupported();
            }
            switch (p[1]) {
            case '"':
            case '\\':
            case '/':
                text += QLatin1Char(p[1]);
                break;
            case 'b':
                text += QLatin1Char('\b');
                break;
            case 'f':
                text += QLatin1Char('\f');
                break;
            case 'n':
                text += QLatin1Char('\n');
                break;
            case 'r':
                text += QLatin1Char('\r');
                break;
            case 't':
                text += QLatin1Char('\t');
                break;
            case 'u': {
                // The backslash, "u" and four hex digits make six bytes.
                if (m_end - p < 6) {
                    unsupported();
                }
                unsigned code = 0;
                const auto [end, error] = std::from_chars(p + 2, p + 6, code, 16);
                // Surrogates (paired or not) and NUL are left to the strict path.
                if (error != std::errc() || end != p + 6 || code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
                    unsupported();
                }
                text += QChar(char16_t(code));
                p += 4;
                break;
            }
            default:
                unsupported();
            }
            // Skips the backslash and its escape letter; the next unescaped run starts after them.
            p += 2;
            run = p;
        }
        // The text ended before the closing quote.
        unsupported();
    }

    const char *m_p;
    const char *const m_end;
};

// Each field's value picks its bit in readTask's `seen` mask. The fourteen values fit in an
// unsigned.
enum class Field {
    Id,
    Title,
    Notes,
    FolderID,
    ParentID,
    Priority,
    Start,
    End,
    AllDay,
    CompletedAt,
    DeletedAt,
    CreatedAt,
    UpdatedAt,
    Order,
};

struct FieldName
{
    QByteArrayView name;
    Field field;
};

// The keys TaskItem::decode reads, but "listID" (version 1): the strict path takes that.
constexpr FieldName kFields[] = {
    { "id", Field::Id },
    { "title", Field::Title },
    { "notes", Field::Notes },
    { "folderID", Field::FolderID },
    { "parentID", Field::ParentID },
    { "priority", Field::Priority },
    { "start", Field::Start },
    { "end", Field::End },
    { "allDay", Field::AllDay },
    { "completedAt", Field::CompletedAt },
    { "deletedAt", Field::DeletedAt },
    { "createdAt", Field::CreatedAt },
    { "updatedAt", Field::UpdatedAt },
    { "order", Field::Order },
};

// Linear search of the fourteen names by exact bytes. Any unknown key, "listID" included, gives
// up.
Field fieldOf(QByteArrayView key)
{
    for (const FieldName &entry : kFields) {
        if (entry.name.size() == key.size() && std::memcmp(entry.name.data(), key.data(), size_t(key.size())) == 0) {
            return entry.field;
        }
    }
    unsupported();
}

// null gives no instant. A number is read as real() reads it and taken as seconds since the
// reference date.
std::optional<Instant> optionalInstant(Scanner &scanner)
{
    if (scanner.takeNull()) {
        return std::nullopt;
    }
    return Instant::fromSecondsSinceReference(scanner.real());
}

// null or a string, nothing else.
std::optional<QString> optionalString(Scanner &scanner)
{
    if (scanner.takeNull()) {
        return std::nullopt;
    }
    return scanner.string();
}

// TaskItem::decode's reading of one task object.
TaskItem readTask(Scanner &scanner, Instant now)
{
    scanner.expect('{');
    TaskItem task;
    // Each key may appear once: a repeat gives up rather than choosing one of the two values.
    unsigned seen = 0;
    std::optional<Instant> createdAt;
    std::optional<Instant> updatedAt;
    std::optional<double> order;
    if (!scanner.take('}')) {
        do {
            const Field field = fieldOf(scanner.key());
            const unsigned bit = 1U << unsigned(field);
            if (seen & bit) {
                unsupported();
            }
            seen |= bit;
            switch (field) {
            case Field::Id:
                // A missing id is made up: not for this path.
                task.id = scanner.string();
                break;
            case Field::Title:
                task.title = scanner.string();
                break;
            case Field::Notes:
                // A null "notes" becomes an empty string rather than staying absent.
                task.notes = optionalString(scanner).value_or(QString());
                break;
            case Field::FolderID:
                task.folderID = optionalString(scanner);
                break;
            case Field::ParentID:
                task.parentID = optionalString(scanner);
                break;
            case Field::Priority:
                // A null priority leaves TaskItem's default priority.
                if (!scanner.takeNull()) {
                    task.priority = scanner.integer();
                }
                break;
            case Field::Start:
                task.start = optionalInstant(scanner);
                break;
            case Field::End:
                task.end = optionalInstant(scanner);
                break;
            case Field::AllDay:
                // A null allDay leaves TaskItem's default.
                if (!scanner.takeNull()) {
                    task.allDay = scanner.boolean();
                }
                break;
            case Field::CompletedAt:
                task.completedAt = optionalInstant(scanner);
                break;
            case Field::DeletedAt:
                task.deletedAt = optionalInstant(scanner);
                break;
            case Field::CreatedAt:
                createdAt = optionalInstant(scanner);
                break;
            case Field::UpdatedAt:
                updatedAt = optionalInstant(scanner);
                break;
            case Field::Order:
                if (!scanner.takeNull()) {
                    order = scanner.real();
                }
                break;
            }
        } while (scanner.take(','));
        scanner.expect('}');
    }
    // id and title are required; every other key may be absent.
    if (!(seen & (1U << unsigned(Field::Id))) || !(seen & (1U << unsigned(Field::Title)))) {
        unsupported();
    }
    // An absent or null createdAt or updatedAt becomes `now`. An absent or null order becomes
    // `now` in seconds since 1970.
    task.createdAt = createdAt.value_or(now);
    task.updatedAt = updatedAt.value_or(now);
    task.order = order.value_or(now.secondsSince1970());
    return task;
}

// TaskFolder::decode's reading of one folder object.
TaskFolder readFolder(Scanner &scanner)
{
    scanner.expect('{');
    TaskFolder folder;
    unsigned seen = 0;
    if (!scanner.take('}')) {
        do {
            const QByteArrayView key = scanner.key();
            // Bits 1, 2 and 4 stand for id, name and color. All three must appear exactly once, so
            // `seen` must end as 7.
            unsigned bit = 0;
            if (key == QByteArrayView("id")) {
                bit = 1;
                folder.id = scanner.string();
            } else if (key == QByteArrayView("name")) {
                bit = 2;
                folder.name = scanner.string();
            } else if (key == QByteArrayView("color")) {
                bit = 4;
                folder.color = scanner.string();
            } else {
                unsupported();
            }
            if (seen & bit) {
                unsupported();
            }
            seen |= bit;
        } while (scanner.take(','));
        scanner.expect('}');
    }
    if (seen != 7) {
        unsupported();
    }
    return folder;
}

// An empty array is "[]"; otherwise the elements are separated by commas. `expected` only sizes
// the reservation.
template<typename T, typename Read>
QList<T> readArray(Scanner &scanner, Read read, qsizetype expected = 0)
{
    QList<T> items;
    items.reserve(expected);
    scanner.expect('[');
    if (!scanner.take(']')) {
        do {
            items.append(read(scanner));
        } while (scanner.take(','));
        scanner.expect(']');
    }
    return items;
}

// Every object opens with a brace, and few texts hold one: room for the tasks, found in a
// fraction of the time growing the list would take.
qsizetype objectsIn(QByteArrayView text)
{
    // Counts every brace, including the outer object's, the folders' and any inside strings, so
    // the count is an upper bound on the tasks. For example, two folders and three tasks give six.
    qsizetype count = 0;
    const char *p = text.data();
    const char *const end = p + text.size();
    while ((p = static_cast<const char *>(std::memchr(p, '{', size_t(end - p)))) != nullptr) {
        ++count;
        ++p;
    }
    // The cap leaves room for one task past the limit, which validate() then refuses, without
    // reserving for a text full of braces.
    return qMin(count, Workspace::kMaxTasks + 1);
}

} // namespace

namespace WorkspaceScan {

// Outer keys may come in any order, each once. version must be 2 and written as an integer,
// folders and tasks must both be present, and only whitespace may follow the closing brace.
std::optional<Workspace> decode(QByteArrayView text, Instant now)
{
    // Past the size Qt's parser was made for, its own verdict counts.
    if (text.size() >= (qsizetype(1) << 27)) {
        // 1 << 27 bytes is 134,217,728.
        return std::nullopt;
    }
    try {
        Scanner scanner(text);
        Workspace workspace;
        bool version = false;
        bool folders = false;
        bool tasks = false;
        scanner.expect('{');
        if (!scanner.take('}')) {
            do {
                const QByteArrayView key = scanner.key();
                // A second "version" falls through to the last branch and gives up, as do unknown
                // keys. The same holds for repeated "folders" and "tasks".
                if (key == QByteArrayView("version") && !version) {
                    version = true;
                    if (scanner.integer() != Workspace::kCurrentVersion) {
                        unsupported();
                    }
                } else if (key == QByteArrayView("folders") && !folders) {
                    folders = true;
                    workspace.folders = readArray<TaskFolder>(scanner, readFolder);
                } else if (key == QByteArrayView("tasks") && !tasks) {
                    tasks = true;
                    // The brace count of the whole text sizes the task list's reservation.
                    workspace.tasks = readArray<TaskItem>(scanner, [now](Scanner &s) { return readTask(s, now); }, objectsIn(text));
                } else {
                    unsupported();
                }
            } while (scanner.take(','));
            scanner.expect('}');
        }
        if (!version || !folders || !tasks || !scanner.atEnd()) {
            unsupported();
        }
        // The gate every kept workspace passes. A refusal here also ends as std::nullopt.
        workspace.validate();
        return workspace;
    } catch (const Unsupported &) {
        return std::nullopt;
    } catch (const std::exception &) {
        // validate() refused it: the strict path names the rule.
        return std::nullopt;
    }
}

} // namespace WorkspaceScan
