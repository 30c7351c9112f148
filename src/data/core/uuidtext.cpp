/*
 * Creates and formats UUIDs as 36 upper-case characters without braces, and parses only that exact
 * layout, in either case.
 */
#include "data/core/uuidtext.h"

namespace UuidText {

QString generate()
{
    return format(QUuid::createUuid());
}

QString format(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parse(QStringView text)
{
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text.at(i).unicode();
        // In 8-4-4-4-12 the dashes sit at indexes 8, 13, 18 and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash) {
            if (c != u'-') {
                return std::nullopt;
            }
            continue;
        }
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex) {
            return std::nullopt;
        }
    }
    const QUuid uuid = QUuid::fromString(text);
    // QUuid::fromString reports failure with a null UUID, so a null result is refused unless the
    // text itself spelled the null UUID.
    if (uuid.isNull() && text != u"00000000-0000-0000-0000-000000000000") {
        return std::nullopt;
    }
    return uuid;
}

} // namespace UuidText
