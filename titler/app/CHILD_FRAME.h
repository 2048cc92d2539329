// CHILD_FRAME: the base of every document window of the title designer (titles, style, presets,
// macro text). Switching windows becomes a K command (view_show ...), recorded in a macro and
// undone like any other action; closing a window runs file_close. CHILD_FRAME_ITERATOR walks the
// child frames of the main frame in window order or by age.
#pragma once
#include <afxwin.h>
#include <afxframe.h>

#include <vector>

class CControlBar;
class LAYOUT_ITEM;
class TARSO_DOC;

class CHILD_FRAME : public CMDIChildWnd {
    DECLARE_DYNCREATE(CHILD_FRAME)
public:
    CHILD_FRAME();

    void ActivateFrame(int show = -1) override;
    // Unless view_show itself shows a window: the channel manager's hook and, while the macro
    // recorder is on, the text into the macro.
    virtual void RecordActivation(const char* text);
    // No sizing border.
    virtual BOOL IsFixedSize();
    // The frame's own control bar: none.
    virtual CControlBar* GetControlBar() { return nullptr; }
    // The caption text in the stored colours (the platform paints captions otherwise).
    virtual void PaintCaption(BOOL active);
    // On: this frame's current mark 1, every other frame's 0; off: 0 for all.
    virtual void MarkCurrent(BOOL on);

    // The K command that activates the frame; empty without a document or a type keyword.
    static CString BuildActivationCommand(CFrameWnd* frame);
    // The document the frame shows, or null.
    TARSO_DOC* GetFrameDoc();
    // Set by the presets frame before a click activates it: the next activation records nothing.
    static void SkipNextActivation(BOOL skip);

    CString m_captionFace;
    COLORREF m_activeCaption;
    COLORREF m_activeCaptionText;
    COLORREF m_inactiveCaption;
    COLORREF m_inactiveCaptionText;
    int32_t m_serial;
    int32_t m_layoutMark = 0;
    int32_t m_currentMark = 0;
    // Stamped each time the layout code shows or hides the frame.
    uint32_t m_activationStamp = 0;

protected:
    afx_msg void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    afx_msg void OnClose();
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};

// The child frames of the main frame: with a filter those that match it; without one, with visible
// only, the visible ones. In window order (topmost first), reversed, or by age (oldest first).
class CHILD_FRAME_ITERATOR {
public:
    CHILD_FRAME_ITERATOR(LAYOUT_ITEM* filter, BOOL reverse, BOOL byAge, BOOL visibleOnly);
    CHILD_FRAME* Next();
    int Count() const { return static_cast<int>(m_frames.size()); }

private:
    std::vector<CHILD_FRAME*> m_frames;
    size_t m_cursor = 0;
};

// Visible, and shown neither minimised nor maximised.
BOOL IsNormalVisible(CWnd* window);
// A maximised or minimised frame restored.
void RestoreFrame(CWnd* frame);
// Show: restored when maximised or minimised, shown, its active view shown; hide: minimised and
// hidden.
void ShowFrame(CFrameWnd* frame, BOOL show);
// The framework's close of the frame, as the close box would do it without the K command (the
// body of file_close closes windows this way).
void CloseFrameAsUser(CFrameWnd* frame);
// Set while view_show shows a window, so that the activation it causes is not recorded again.
BOOL IsViewShowRunning();
void SetViewShowRunning(BOOL running);
