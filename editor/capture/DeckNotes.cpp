/*
 * Reads a deck type's notes file in the constructor and keeps the whole text, a summary and a mark
 * for text that continues elsewhere. A file that is missing, empty or too large leaves the object
 * in its not found state, in which the getters answer 0.
 */
#include "capture/DeckNotes.h"

#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

// Notes are a page or two of text; anything far larger is not a notes file.
const ULONGLONG kMaxNotesSize = 1 << 20;

}  // namespace

CString DeckNotes::GetPath(int deckType) {
    Settings* settings = GetSettings();
    const CString folder = settings ? settings->GetVornicFolder() : CString();
    return folder + "\\Drivers\\" + Settings::GetDeckTypeName(deckType) + ".txt";
}

DeckNotes::DeckNotes(int deckType) : m_deckType(deckType) {
    CFile file;
    if (!file.Open(GetPath(deckType), CFile::modeRead | CFile::shareDenyNone))
        return;
    const ULONGLONG size = file.GetLength();
    // Checked before the size is narrowed to the 32-bit lengths used below.
    if (size == 0 || size > kMaxNotesSize)
        return;
    CString text;
    const UINT length = static_cast<UINT>(size);
    char* buffer = text.GetBuffer(static_cast<int>(length));
    const UINT read = file.Read(buffer, length);
    // Takes the count really read, as the buffer has no terminating zero of its own.
    text.ReleaseBuffer(static_cast<int>(read));
    if (!text.IsEmpty())
        SetText(text);
}

void DeckNotes::SetText(const CString& text) {
    m_text = text;
    m_bFound = TRUE;
    m_bMoreText = !text.IsEmpty() && text[text.GetLength() - 1] == '>';
    // The summary ends before the second carriage return: "A\r\nB\r\nC" gives "A\r\nB". With fewer
    // than two it is the whole text.
    const int first = text.Find('\r');
    const int second = first < 0 ? -1 : text.Find('\r', first + 1);
    m_summary = second < 0 ? text : text.Left(second);
}

int DeckNotes::GetSummary(CString& summary) const {
    summary = m_bFound ? m_summary : CString();
    return m_bFound ? 1 : 0;
}

int DeckNotes::GetText(CString& text) const {
    text = m_bFound ? m_text : CString();
    return m_bFound ? 1 : 0;
}
