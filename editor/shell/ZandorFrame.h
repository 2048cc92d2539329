// The editor's one top-level window: the frame around the main view. It places itself on first
// display, keeps the caption in step with the movie, realises the palette, guards minimizing while
// a capture runs, opens the file a second instance hands over, and runs the close sequence.
#pragma once
#include <afxwin.h>

// Sent by a second instance: wParam is a global atom naming the file to open.
#define WM_OPEN_FILE_REQUEST 3043

class ZandorFrame : public CFrameWnd {
    DECLARE_DYNCREATE(ZandorFrame)
public:
    ZandorFrame();
    ~ZandorFrame() override;

    void EnableFrame(int enable);
    int ShowMinimizeBox(int show);
    void SetMaxTrackSize(const RECT& rect);
    void PlaceFirstTime();

    int m_nMaxTrackWidth;
    int m_nMaxTrackHeight;
    int m_bEnabled;
    int m_bPlaced;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void OnMinimizeOrRestore(int visible);

    afx_msg void OnPaletteChanged(CWnd* focusWnd);
    afx_msg BOOL OnQueryNewPalette();
    afx_msg void OnClose();
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnActivateApp(BOOL active, HTASK task);
    afx_msg void OnHelpFinder();
    afx_msg LRESULT OnOpenFileRequest(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// The main frame; null before it is made and after it is gone.
ZandorFrame* GetMainZandorFrame();
// While a capture runs (allow 0): no minimize box, activation forced back, commands to the capture
// window only. Answers the style change's result, 0 without a frame.
int EnableFrameMinimize(int allow);
int IsFrameMinimizeAllowed();
BOOL IsMainFrameForeground();
