// TARSO_FRAME: the title designer's main window, the MDI frame that holds the document windows,
// the status bar and the toolbars. It routes commands to the layouts and every open document,
// receives the private messages that run K programs step by step (0x240A), defer updates (0x240C)
// and carry the editor link's requests (0x2420), remembers its placement and bars in the settings,
// and hides itself under an invisible owner while a designer started hidden waits for the editor.
// TARSO_CLIENT, its MDI client, tiles a bitmap as background.
#pragma once
#include <afxwin.h>
#include <afxext.h>
#include <afxframe.h>

#include "app/FONT_TOOLBAR.h"
#include "lang/KPTR.h"
#include "scene/TYPEFACE.h"
#include "app/STATUS_BAR.h"
#include "scene/JustifyWindows.h"

class CaptionPainter;
class KBOX;
class LOOK_LIBRARY;
class THUMBNAIL_CACHE;

class TARSO_CLIENT : public CWnd {
public:
    ~TARSO_CLIENT() override;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    CBitmap m_background;
    BOOL m_loaded = FALSE;
};

class TARSO_FRAME : public CMDIFrameWnd {
    DECLARE_DYNAMIC(TARSO_FRAME)
public:
    TARSO_FRAME();
    ~TARSO_FRAME() override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handler) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // No list of child windows in any menu.
    HMENU GetWindowMenuPopup(HMENU) override { return nullptr; }

    // The anchor window (34125), the row justification window (34126) and the vertical
    // justification picker (34127), each modal; afterwards the focus goes back to the document.
    void ShowJustifyDialog();
    void ShowJustifyPopup();
    void ShowCrossJustifyPopup();

    JUSTIFY_TOOLBAR* GetJustifyToolbar() { return &m_justifyToolbar; }
    STATUS_BAR* GetStatusBar() { return &m_statusBar; }
    // The toolbars in creating order: undo, file and edit, view, mode.
    CToolBar* GetToolbar(int index) { return index >= 0 && index < 4 ? &m_toolbars[index] : nullptr; }
    // The font toolbar, docked beside the file toolbar; the frame makes its own at creation.
    void SetFontToolbar(CControlBar* bar) { m_fontToolbar = bar; }
    CControlBar* GetFontToolbar() const { return m_fontToolbar; }
    // From the user-interface thread only: the text into the message pane, repainted at once.
    void ShowStatusText(const char* text);
    // Posts message 0x240C once until the next idle period clears the flag.
    void PostDeferredUpdate();
    static void ClearDeferredUpdate();
    // Runs the idle work once as a new period, then posts 0x240A.
    void PostIdleRefresh();
    void PostKStep();
    // Timer 100 every 59 seconds while the status bar shows and the frame is not minimised.
    void StartIdleTimer();
    // Only in a designer started hidden: it looks once a second whether the host that started it
    // is still there, and ends, as when the host lets go, once it has gone, whether the designer
    // shows or not.
    void StartHostWatch();

    // Only in a designer started hidden: hide takes the frame off the task bar under an invisible
    // owner; show brings it back. TRUE unless a call is already running.
    BOOL ForceDisable(BOOL hide);
    BOOL IsForcedHidden() const { return m_hidden; }
    // The stored placement; hidden starts come up minimised when asked.
    void RestorePlacement(BOOL minimiseWhenHidden);
    static CRect DefaultRestoreBox();
    KBOX* GetPlacementBox();
    void DockBars();
    // Docked as by default, then the stored bar state when it was stored on this screen size.
    void RestoreBars();
    void SetBarTips(BOOL on);
    // The presets window at the right edge, the title window as large as the rest allows at the
    // canvas aspect.
    void CenterGraphicView();
    // Activates the find and replace dialog when there is one; otherwise opens it, find only or
    // with replacing.
    void OpenFindReplace(BOOL findOnly);
    CWnd* GetFindReplaceDialog() const { return m_findReplace; }
    void ClearFindReplaceDialog() { m_findReplace = nullptr; }
    CaptionPainter* GetCaptionPainter() { return m_captionPainter; }
    // The pictures of the typeface and look browser, kept for the run.
    THUMBNAIL_CACHE* GetThumbnailCache() const { return m_thumbnails; }
    // The browser of the kind (0 typefaces, 1 looks), its list prepared on first use; the chosen
    // typeface goes to the style, the chosen look replaces the style's.
    void Browse(int kind);

    // 0 open, 1 closing, 2 closing with the settings saved, -1 a fatal close was requested.
    int GetCloseState() const { return m_closeState; }
    void SetCloseState(int state) { m_closeState = state; }
    // The close-all of the first template: the settings saved when asked, undo off, every K
    // program unwound. A later template's call finds state 2 and does nothing.
    void PrepareExit();

    // The undo and redo items: their texts, enabled when there is something to undo or redo.
    static void UpdateUndo(CCmdUI* cmd);
    static void UpdateRedo(CCmdUI* cmd);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnClose();
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnTimer(UINT id);
    afx_msg LRESULT OnMenuChar(UINT ch, UINT flags, CMenu* menu);
    afx_msg void OnPaletteChanged(CWnd* changer);
    afx_msg BOOL OnQueryNewPalette();
    afx_msg void OnJustifyDialog();
    afx_msg void OnJustifyPopup();
    afx_msg void OnCrossJustifyPopup();
    afx_msg LRESULT OnKStep(WPARAM, LPARAM);
    afx_msg LRESULT OnDeferredUpdate(WPARAM, LPARAM);
    afx_msg LRESULT OnLinkRequest(WPARAM, LPARAM);
    afx_msg void OnNextWindow();
    afx_msg void OnResetToolbars();
    afx_msg void OnResetWindows();
    afx_msg void OnResetAll();
    afx_msg void OnCenterGraphic();
    afx_msg void OnReturnTitle();
    afx_msg void OnCancelTitle();
    afx_msg void OnUpdateReturnTitle(CCmdUI* cmd);
    afx_msg void OnUpdateCancelTitle(CCmdUI* cmd);
    afx_msg void OnUpdateCoordinates(CCmdUI* cmd);
    afx_msg void OnUpdateInsert(CCmdUI* cmd);
    afx_msg void OnUndo();
    afx_msg void OnRedo();
    afx_msg void OnUpdateUndo(CCmdUI* cmd);
    afx_msg void OnUpdateRedo(CCmdUI* cmd);
    afx_msg void OnUpdateAbout(CCmdUI* cmd);
    afx_msg void OnUpdateHelp(CCmdUI* cmd);
    afx_msg void OnTextStyle(UINT id);
    afx_msg void OnBrowseTypefaces();
    afx_msg void OnBrowseLooks();
    afx_msg void OnLookEditor();
    // The macro menu (TarsoFrameMacros.cpp): the macro editor's text run, a macro file opened
    // into an editor or run, a K command line typed in a box, and the recorder switched.
    afx_msg void OnRunMacro();
    afx_msg void OnUpdateRunMacro(CCmdUI* cmd);
    afx_msg void OnOpenMacro();
    afx_msg void OnRunMacroFile();
    afx_msg void OnCommandLine();
    // Record Macro: the macro recorder on or off, the item ticked while it records.
    afx_msg void OnRecordMacro();
    afx_msg void OnUpdateRecordMacro(CCmdUI* cmd);
    // The cursor, nudge-step and mode panes sized to their longest texts; the message pane takes
    // what they leave.
    void SizeStatusPanes();
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateToolbars();
    void ShowIfEditAllowed(void (TARSO_FRAME::*show)());
    // Applies the settings' window part: the restore box and the start-up show command.
    void ApplyPlacement();
    void DockBeside(CControlBar* bar, CControlBar* previous);

    int m_closeState = 0;
    TARSO_CLIENT m_client;
    STATUS_BAR m_statusBar;
    CToolBar m_toolbars[4];
    FONT_TOOLBAR m_fontBar;
    CControlBar* m_fontToolbar = nullptr;
    JUSTIFY_TOOLBAR m_justifyToolbar;
    LOOK_LIBRARY* m_lookLibrary = nullptr;
    // A typeface record kept for the frame's life.
    KPTR<TYPEFACE> m_typeface;
    CaptionPainter* m_captionPainter = nullptr;
    CWnd* m_hiddenOwner = nullptr;
    BOOL m_hidden = FALSE;
    BOOL m_inForceDisable = FALSE;
    CWnd* m_findReplace = nullptr;
    THUMBNAIL_CACHE* m_thumbnails = nullptr;
};

// The main frame, or null before it is made and after it is gone.
TARSO_FRAME* GetMainFrame();
