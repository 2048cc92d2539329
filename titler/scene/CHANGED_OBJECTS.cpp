/*
 * Keeps name lists for a document's next save and turns the second list into one message, a name
 * per line; when that list is empty, Report stays silent whatever the others hold.
 */
#include "scene/CHANGED_OBJECTS.h"

#include "lang/KStrings.h"
#include "lang/KSystem.h"

void CHANGED_OBJECTS::Clear() {
    m_lists[0].RemoveAll();
    m_lists[1].RemoveAll();
    m_lists[2].RemoveAll();
    m_lists[4].RemoveAll();
    m_counter = 0;
}

bool CHANGED_OBJECTS::HasAny() const {
    return !m_lists[1].IsEmpty() || !m_lists[2].IsEmpty() || !m_lists[4].IsEmpty();
}

void CHANGED_OBJECTS::Report() const {
    if (m_lists[1].IsEmpty())
        return;
    CString text;
    load_string(text, 2142);
    text += "\n\n";
    for (const CString& name : m_lists[1]) {
        text += "\t";
        text += name;
        text += "\n";
    }
    report_cstring(text);
}
