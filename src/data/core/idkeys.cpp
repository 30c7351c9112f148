/*
 * Hashes ids by their UTF-16 units without copying most of them.
 */
#include "data/core/idkeys.h"

#include "data/core/text.h"

IdKeys::Key IdKeys::operator()(const QString &id)
{
    // A deque never moves stored elements, so earlier keys stay valid.
    const QString &key = Text::needsNormalization(id) ? m_normalized.emplace_back(id.normalized(QString::NormalizationForm_C)) : id;
    return Key(reinterpret_cast<const char16_t *>(key.constData()), size_t(key.size()));
}
