// INSYNC: the title designer's end of the link to the editor's title library. The host (the title
// library in the editor's process) makes a named mapping and mutex, fills the block's header and
// posts message 0x2420 to the main frame; INSYNC serves the request on the UI thread: an edit puts
// the host's title into the program document for the user and returns it, a render draws it at the
// host's size without the user. Every read of the block is bounded by the mapping's real size: the
// host's offsets, capacities and strings are never trusted beyond it.
#pragma once
#include <afx.h>

#include <cstdint>
#include <vector>

#include "VexaLink.h"
#include "lang/KPTR.h"

class TARSO_DOC;
class KGEN_DOC;
class KOBJ;
class FBUF;
class RASTER;

class INSYNC {
public:
    INSYNC();
    ~INSYNC();
    INSYNC(const INSYNC&) = delete;
    INSYNC& operator=(const INSYNC&) = delete;

    void SetReady(BOOL ready) { m_ready = ready; }
    BOOL IsReady() const { return m_ready; }
    // Opens the host's mapping and mutex; TRUE when the view is mapped. The mutex is only opened:
    // without the host's, the request is ignored.
    BOOL Connect();
    void Disconnect();
    // Whether the host's block has gone: every process that held it (the host) has ended. It
    // counts once the block was seen, and from the start for a designer its starter asked for
    // hidden (the title library, which makes the block first). While a request is served the
    // block is let go of and opened again to tell.
    BOOL HostGone();
    // Message 0x2420: 3 edit, 4 render, 10 disconnect, 20 continue (code 0, -3 cancel, -4, -5).
    LRESULT OnRequest(WPARAM request, LPARAM code);

    BOOL IsEditLinked() const { return m_mode == vexalink::kRequestEdit && m_state == -1; }
    BOOL IsRenderLinked() const { return m_mode == vexalink::kRequestRender && m_state == -1; }
    // The host's name, or string 2421 when it gave none.
    CString GetHostName() const;
    // While edit-linked, posts request 20 with the code to the own main frame.
    void PostContinue(int code);

    // The edit gate: 1 for a null link, one that never served a request, while a request is
    // served, or once the user agreed; otherwise question 2398 (Yes/No) with the host's name.
    static int AskEditWhileLinked(INSYNC* link);

    void FileOpen();
    void FileSaveAs(TARSO_DOC* doc = nullptr);
    void OnDocSaved(TARSO_DOC* doc = nullptr);
    void ClearPendingName();

    // Values that travel through the designer untouched (clamped when read).
    int GetValueA() const { return m_valueA; }
    int GetValueB() const { return m_valueB; }
    void SetValueA(int value) { m_valueA = ClampValueA(value); }
    void SetValueB(int value) { m_valueB = ClampValueB(value); }
    // The current render request rendered again at its size; the message says why not.
    BOOL RenderAgain(CString& message);
    // The program title's windows in the current channel, activated when asked.
    static void ShowProgramWindows(BOOL activate);
    static int ClampValueA(int value) { return value >= 14 && value <= 17 ? value : 17; }
    static int ClampValueB(int value) { return (value >= 0 && value <= 4) || value == 6 ? value : 0; }

    int GetMode() const { return m_mode; }
    int GetState() const { return m_state; }
    const uint8_t* GetRequestCopy() const { return m_request; }
    BOOL IsBackgroundShown() const { return m_backgroundShown; }

    // Exposed for the tests of states the host cannot easily produce.
    int m_mode = 0;
    int m_state = 0;

private:
    BOOL BeginEdit();
    BOOL BeginRender();
    BOOL ReturnToHost(int code);
    BOOL RenderToHost(int width, int height, int code, CString& message);
    BOOL EndRequest(const CString& message);
    BOOL SendTitle(int code, CString& message, BOOL minimise);
    BOOL WaitForHost(int code, DWORD timeout);
    void ApplyDefaults();
    BOOL SetupGraphic(CString& message);
    void ShowHostBackground(FBUF* picture);
    // Takes the request: the header copied, the request and -1 written. FALSE when the lock
    // could not be had.
    BOOL TakeRequest(int request);
    void MinimiseFrame();

    // ---- the block ----
    BOOL Lock();
    void Unlock();
    // Whether [offset, offset + bytes) lies inside the mapping.
    BOOL InBlock(int64_t offset, int64_t bytes) const;
    int32_t CopyInt(size_t at) const { return vexalink::GetInt32(m_request, at); }
    // A text field of the request copy, read up to its width.
    CString CopyText(size_t at, size_t width) const;
    void CopyTextInto(size_t at, size_t width, const char* text);
    BOOL HasRecord() const;
    // Writes the title's text into the host's text area, when it asked for one that fits.
    void WriteText(const CString& text);
    // The program document still holds the title of the last render, drawn from these bytes and
    // untouched since: loading them again would give the same document.
    BOOL HoldsRenderedTitle(KGEN_DOC* doc, const std::vector<uint8_t>& data);
    // After a render drawn from m_renderedTitle: the document's state to compare the next one with.
    void NoteRenderedTitle(KGEN_DOC* doc);
    void ForgetRenderedTitle();

    HANDLE m_mapping = nullptr;
    HANDLE m_mutex = nullptr;
    uint8_t* m_view = nullptr;
    size_t m_viewSize = 0;
    uint8_t m_request[vexalink::kHeaderSize] = {};
    BOOL m_backgroundShown = FALSE;
    int m_valueA = 17;
    int m_valueB = 0;
    KPTR<FBUF> m_renderBackground;
    CString m_hostName;
    BOOL m_titleSetUp = FALSE;
    BOOL m_editAllowed = FALSE;
    BOOL m_ready = FALSE;
    BOOL m_hostSeen = FALSE;  // the host's block existed once
    // The file the user chose to open, until the host's next edit request says whether it took it.
    CString m_openedPath;
    // The title bytes of the last render request and the document as it was drawn from them.
    std::vector<uint8_t> m_renderedTitle;
    BOOL m_renderedTitleHeld = FALSE;
    const KGEN_DOC* m_renderedDoc = nullptr;
    KPTR<KOBJ> m_renderedRoot, m_renderedCurrent, m_renderedFocus;
    uint64_t m_renderedChanges = 0;
};

// The application's link object; none outside the title designer program.
INSYNC* GetInsync();
// Start-up makes the link, exit deletes it.
void SetInsync(INSYNC* link);
