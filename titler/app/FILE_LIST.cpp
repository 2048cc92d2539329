/*
 * Reads a directory once, in the constructor, and then answers from the sorted names in memory.
 * Stepping moves a cursor that rests at -1 before the first entry and at Count() after the last,
 * where the lookups give empty text.
 */
#include "app/FILE_LIST.h"

#include <windows.h>

#include <algorithm>

#include "lang/KPaths.h"
#include "lang/KUtil.h"

FILE_LIST::FILE_LIST(const char* pattern, const char* lower, const char* upper, DWORD mask)
    : m_pattern(pattern ? pattern : ""), m_lower(lower ? lower : ""), m_upper(upper ? upper : ""), m_mask(mask) {
    m_directory = m_pattern;
    path_directory(m_directory, FALSE);
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA(m_pattern, &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & m_mask)
                continue;
            // Both bounds are inclusive: a name equal to the lower or upper one is listed.
            if (!m_lower.IsEmpty() && k_strcmp(found.cFileName, m_lower) < 0)
                continue;
            if (!m_upper.IsEmpty() && k_strcmp(found.cFileName, m_upper) > 0)
                continue;
            m_names.emplace_back(found.cFileName);
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    if (m_names.size() >= 2) {
        // Find's scan stops at the first name not below the one sought, so it depends on this
        // order.
        std::sort(m_names.begin(), m_names.end(),
                  [](const CString& a, const CString& b) { return k_strcmp(a, b) < 0; });
        m_sorted = TRUE;
    }
}

CString FILE_LIST::At(int index) const {
    if (index < 0 || index >= Count())
        return CString();
    return m_names[static_cast<size_t>(index)];
}

CString FILE_LIST::PathAt(int index) const {
    if (index < 0 || index >= Count())
        return CString();
    return m_directory + m_names[static_cast<size_t>(index)];
}

CString FILE_LIST::Next() {
    // At the end the cursor stays at Count(), so a single Previous comes back to the last entry.
    if (m_index < Count())
        m_index++;
    return Current();
}

CString FILE_LIST::Previous() {
    if (m_index >= 0)
        m_index--;
    return Current();
}

CString FILE_LIST::NextPath() {
    Next();
    return CurrentPath();
}

CString FILE_LIST::PreviousPath() {
    Previous();
    return CurrentPath();
}

int FILE_LIST::SetIndex(int index) {
    // Only the upper end is limited: with 3 entries 9 becomes 3, while a negative index is kept as
    // given.
    m_index = std::min(index, Count());
    return m_index;
}

int FILE_LIST::Find(const char* name, int mode) const {
    // For a, c, e and the name c, modes -2, -1, 0, 1, 2 give 0, 1, 1, 1, 2; for the missing b they
    // give 0, 0, -1, 1, 1.
    const int count = Count();
    int i = 0;
    while (i < count && k_strcmp(m_names[static_cast<size_t>(i)], name) < 0)
        i++;
    if (i == count)
        return mode < 0 ? count - 1 : count;
    if (k_strcmp(m_names[static_cast<size_t>(i)], name) == 0)
        return mode == -2 ? i - 1 : mode == 2 ? i + 1 : i;
    if (mode > 0)
        return i;
    return mode < 0 ? i - 1 : -1;
}
