/*
 * Stores patterns and hands out direct access for filling them in. Add does not look for
 * duplicates, so a later pattern with a repeated name is reachable by index alone, since Find
 * stops at the first match.
 */
#include "gameplay/script/Pattern.h"

#include "gameplay/script/FindByName.h"

Pattern& PatternList::Add(const BUtlString& name)
{
    m_patterns.push_back(std::make_unique<Pattern>(name));
    return *m_patterns.back();
}

Pattern* PatternList::Get(uint32_t index) const
{
    return index < m_patterns.size() ? m_patterns[index].get() : nullptr;
}

Pattern* PatternList::Find(const BUtlString& name) const
{
    uint32_t index = 0;
    if (!FindFirstByName(
            m_patterns, name, [](const std::unique_ptr<Pattern>& pattern) -> const BUtlString& { return pattern->name; },
            &index)) {
        return nullptr;
    }
    return m_patterns[index].get();
}
