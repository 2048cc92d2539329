/*
 * Keeps names unique by scanning the whole list before each append, so the spelling added first is
 * the one that stays.
 */
#include "scene/NAME_LIST.h"

bool NAME_LIST::Contains(const CString& name) const {
    for (const CString& entry : m_names)
        if (entry.CompareNoCase(name) == 0)
            return true;
    return false;
}

bool NAME_LIST::Add(const CString& name) {
    if (Contains(name))
        return false;
    if (m_names.size() == m_names.capacity())
        m_names.reserve(m_names.size() + 10);
    m_names.push_back(name);
    return true;
}
