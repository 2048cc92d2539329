// The notes the deck driver ships for each kind of deck (Vornic\Drivers\<kind>.txt): a summary of
// its first two lines and the whole text.
#pragma once
#include <afx.h>

class DeckNotes {
public:
    explicit DeckNotes(int deckType);
    // Parses a file's text (also what the constructor does with the file it reads).
    void SetText(const CString& text);

    // The summary or the whole text and 1; an empty string and 0 when the file was not found.
    int GetSummary(CString& summary) const;
    int GetText(CString& text) const;
    // The notes go on elsewhere: the text ends with '>'.
    BOOL HasMoreText() const { return m_bMoreText; }
    BOOL IsFound() const { return m_bFound; }
    static CString GetPath(int deckType);

private:
    BOOL m_bFound = FALSE;
    BOOL m_bMoreText = FALSE;
    int m_deckType;
    CString m_summary;
    CString m_text;
};
