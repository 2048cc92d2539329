// INSYNC: the title designer's end of the link to the editor's title library. So far only the
// question that guards edits while a title is linked.
#pragma once
#include <afx.h>

class TARSO_DOC;

class INSYNC {
public:
    INSYNC();

    // 1 for a null link, a link that is not connected, or one whose user already agreed; otherwise
    // message 2398 with the host program's name in a warning box with Yes and No: No answers 0,
    // Yes remembers the agreement and answers 1.
    static int AskEditWhileLinked(INSYNC* link);
    const CString& GetHostName() const { return m_hostName; }
    // Whether an edit request of the host is being served; the documents' host-save hooks pass
    // their saves on to it then.
    BOOL IsEditLinked() const { return m_connected && m_editRequest; }
    void OnDocSaved(TARSO_DOC*) {}
    void FileSaveAs(TARSO_DOC*) {}
    BOOL m_editRequest = FALSE;

    BOOL m_connected;
    BOOL m_editAgreed;
    CString m_hostName;
};

// The application's link object; none until the link is built.
INSYNC* GetInsync();
