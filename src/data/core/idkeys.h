#pragma once

#include <QString>

#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// Hash keys for identifiers compared by canonical equivalence, for the passes that run over
// every task on each edit or redraw. A key is a view into the id itself, valid while the id
// lives; only an id that can differ from its NFC form gets a normalised copy, kept here.
// std::hash over the UTF-16 units measured several times faster than QHash with QString keys.
class IdKeys
{
public:
    using Key = std::u16string_view;

    [[nodiscard]] Key operator()(const QString &id);

private:
    std::deque<QString> m_normalized;
};

using IdSet = std::unordered_set<IdKeys::Key>;
template<typename Value>
using IdMap = std::unordered_map<IdKeys::Key, Value>;
