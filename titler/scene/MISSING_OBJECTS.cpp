/*
 * Collects the names of things a load could not find or read and turns them into grouped messages.
 * The Add methods feed name lists that drop repeats, so a face missing in a hundred letters gives
 * one line. BuildMessages only reads the lists, and Report hands on its result one message at a
 * time. Reporting empties nothing, so Clear has to run before the next load if its report is to
 * start fresh.
 */
#include "scene/MISSING_OBJECTS.h"

#include "lang/KStrings.h"
#include "lang/KSystem.h"

void MISSING_OBJECTS::Clear() {
    m_text.Empty();
    m_missingTypefaces.RemoveAll();
    m_missingTextureFiles.RemoveAll();
    m_unreadableTexturePictures.RemoveAll();
    m_fourthList.RemoveAll();
    m_fifthList.RemoveAll();
    m_missingStyleFiles.RemoveAll();
    m_replacedNames.RemoveAll();
    // Emptied in the same call as m_replacedNames, because entry i of one belongs to entry i of
    // the other.
    m_replacementNames.clear();
    for (int32_t& counter : m_counters)
        counter = 0;
    m_errorShown = 0;
}

void MISSING_OBJECTS::AddTypeface(const char* name, int bold, int italic) {
    // The style becomes part of the name that is compared, so "Roman" and "Roman - Bold" are two
    // entries; with both flags set the entry reads "Roman - Bold - Italic".
    CString entry = name ? name : "";
    if (bold)
        entry += " - Bold";
    if (italic)
        entry += " - Italic";
    m_missingTypefaces.Add(entry);
}

void MISSING_OBJECTS::AddTextureFile(const char* name) {
    m_missingTextureFiles.Add(name ? name : "");
}
void MISSING_OBJECTS::AddTexturePicture(const char* name) {
    m_unreadableTexturePictures.Add(name ? name : "");
}
void MISSING_OBJECTS::AddStyleFile(const char* name) { m_missingStyleFiles.Add(name ? name : ""); }
void MISSING_OBJECTS::AddToFourthList(const char* name) { m_fourthList.Add(name ? name : ""); }
void MISSING_OBJECTS::AddToFifthList(const char* name) { m_fifthList.Add(name ? name : ""); }

void MISSING_OBJECTS::AddSubstitution(const char* nameRead, const char* nameFound) {
    if (!nameFound || !*nameFound)
        return;
    // The second list grows only when the first one did; a push for a repeated name would shift
    // every later pair.
    if (m_replacedNames.Add(nameRead ? nameRead : ""))
        m_replacementNames.emplace_back(nameFound);
}

// Asks more than BuildMessages shows: the fourth, fifth and style lists and counters 1 and 2 also
// make it true, while recorded substitutions do not.
bool MISSING_OBJECTS::HasAny() const {
    return !m_missingTypefaces.IsEmpty() || !m_missingTextureFiles.IsEmpty() ||
           !m_unreadableTexturePictures.IsEmpty() || !m_fourthList.IsEmpty() ||
           !m_fifthList.IsEmpty() || !m_missingStyleFiles.IsEmpty() || m_counters[1] ||
           m_counters[2];
}

void MISSING_OBJECTS::ShowWithText(const char* message) {
    if (m_text.IsEmpty())
        return;
    CString text = message ? message : "";
    text += " ";
    text += m_text;
    report_cstring(text);
    m_counters[4] = 1;
}

namespace {

// The text of a string id, a blank line, then one tabbed line per name; then the text of the
// closing string id, if any, after a blank line.
CString GroupText(UINT heading, const NAME_LIST& names, UINT closing = 0) {
    CString text;
    load_string(text, heading);
    text += "\n\n";
    for (const CString& name : names) {
        text += "\t";
        text += name;
        text += "\n";
    }
    if (closing) {
        CString tail;
        load_string(tail, closing);
        text += "\n";
        text += tail;
    }
    return text;
}

}  // namespace

std::vector<CString> MISSING_OBJECTS::BuildMessages() const {
    std::vector<CString> messages;
    if (!m_missingTypefaces.IsEmpty()) {
        messages.push_back(GroupText(2152, m_missingTypefaces, 2158));
    }
    if (!m_missingTextureFiles.IsEmpty()) {
        messages.push_back(GroupText(2142, m_missingTextureFiles, 2151));
    }
    if (!m_unreadableTexturePictures.IsEmpty())
        messages.push_back(GroupText(2141, m_unreadableTexturePictures));
    return messages;
}

void MISSING_OBJECTS::Report(TARSO_DOC*) const {
    for (const CString& message : BuildMessages())
        report_cstring(message);
}
