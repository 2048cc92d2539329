// INSYNC: the title designer's end of the link to the editor's title library. So far the question
// that guards edits while a title is linked, and the link's life in the application: made first at
// start-up, ready to serve once start-up is done, gone at exit. Serving the requests comes later.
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
    // Whether a render request of the host is being served (message boxes with only OK stay
    // unshown then).
    BOOL IsRenderLinked() const { return m_connected && m_renderRequest; }
    void SetReady(BOOL ready) { m_ready = ready; }
    BOOL IsReady() const { return m_ready; }
    // A request of message 0x2420 (wParam: 3 edit, 4 render, 10 disconnect, 20 continue): not
    // served yet, 0.
    LRESULT OnRequest(WPARAM, LPARAM) { return 0; }
    BOOL m_editRequest = FALSE;
    BOOL m_renderRequest = FALSE;
    BOOL m_ready = FALSE;

    BOOL m_connected;
    BOOL m_editAgreed;
    CString m_hostName;
};

// The application's link object; none outside the title designer program.
INSYNC* GetInsync();
// Start-up makes the link, exit deletes it.
void SetInsync(INSYNC* link);
