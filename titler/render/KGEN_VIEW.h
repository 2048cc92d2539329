// KGEN_VIEW: the window that shows a title. It keeps a render buffer that its own renderer fills in
// idle time and a display buffer (the render buffer itself, or a scaled copy when the two differ
// in size), paints the display buffer without ever erasing, and shows a wire frame of the scene
// while pixels are still due. A rolling or crawling title is shown through a canvas-sized window
// onto its longer scroll area. The view also realises the program's palette, prints the title
// and answers the eye-dropper's colour query.
#pragma once
#include <afxview.h>

#include <memory>

#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/RGBA.h"
#include "imaging/WRECT.h"
#include "lang/KOBLIST.h"
#include "lang/KPTR.h"
#include "render/KGEN_FRAME.h"
#include "render/KGEN_RENDERER.h"
#include "render/RESOLUTION_LISTENER.h"
#include "scene/DNODE.h"
#include "scene/MARKER_VIEW.h"

class CARET;
class DNODE;
class KGEN_DOC;
class MA_HANDLE;
class MARKER_SET;
class TRANSFORMER;
class XPalette;

// The private message of the eye-dropper's colour query.
constexpr UINT WM_PICK_COLOR = 0x240D;
// The 256-colour picture whose colour table is the program's palette.
constexpr UINT kPaletteBitmap = 222;
// The timer that renders and repaints at a later tick.
constexpr UINT_PTR kUpdateTimerId = 102;

class KGEN_VIEW : public CScrollView, public RESOLUTION_LISTENER, public MARKER_VIEW {
    DECLARE_DYNCREATE(KGEN_VIEW)
public:
    KGEN_VIEW();
    ~KGEN_VIEW() override;

    KGEN_DOC* GetDocument() override;
    KGEN_DOC* GetTitle() const;

    // ---- the framework's view ----
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override;
    void OnDraw(CDC* dc) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC*, CPrintInfo*) override {}
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC*, CPrintInfo*) override {}
    void OnScale(double factor) override;

    // ---- display ----
    // One step of the idle machine; 1 while work remains.
    int OnIdle(int argument);
    // Scroll state, document and display brought up to date, and painted.
    void Refresh();
    void SetRenderMode(int mode);
    int GetRenderMode() const { return m_renderMode; }
    void SwapChannelState(KGEN_VIEW* other);
    void OnChannelChange() {}
    // Takes over the pixels of another view of the same size when that one has nothing pending.
    void CopyViewState(KGEN_VIEW* source);
    void DrawWireFrame(CDC* dc, const RECT& rect);
    // The document's changed box (canvas units) made pending for rendering and display.
    void AddChangedBox(const WRECT& box);
    // Makes the buffers, the renderer and the matrices for the client size (raster: the one to
    // render at, null for the view's own choice).
    void SetupRenderer(const RASTER* raster = nullptr);
    void MakeDisplayFbuf();
    // Arms timer 102 to fire at the tick (an earlier armed tick stays).
    void SetUpdateTimer(DWORD tick);
    // The palette from the 256-colour picture 222, realised and made the application's palette;
    // FALSE (with a trace) when the picture cannot be read.
    BOOL InitializePalette();
    // Realises the palette (as a background palette when asked); repaints when the system palette
    // changed.
    void SelectViewPalette(BOOL background);
    XPalette* GetPalette() const { return m_palette.get(); }
    // The eye-dropper's query: the render pixel under a client point (x high word, y low word),
    // as a new colour object; none outside the render buffer.
    LRESULT OnPickColor(WPARAM, LPARAM point);
    // The find and replace dialog's notification, handed on to the frame's dialog.
    LRESULT OnFindReplace(WPARAM, LPARAM);

    // ---- MARKER_VIEW ----
    const D4MATRIX& GetViewMatrix() const override { return m_viewMatrix; }
    const D4MATRIX& GetPixelMatrix() const override { return m_inverseViewMatrix; }
    RECT GetVisibleRect() const override { return m_clientRect; }
    RECT GetClientRect() const override { return m_clientRect; }
    using CWnd::GetClientRect;
    int GetDisplayMode() const override;
    FBUF* ViewFbuf() override;
    HDC OpenClientDC() override;
    void CloseClientDC(HDC dc) override;
    void FlashRect(const RECT& rect) override { FlashRect(rect, RGB(255, 0, 0)); }
    void FlashRect(const RECT& rect, COLORREF colour);

    // ---- scrolling ----
    void UpdateScrollSizes();
    // Whether anything changed.
    BOOL SetScrollOrigin(int x, int y);
    void SyncScroll();
    void KeepCursorVisible();
    void BringCursorIntoView();
    void ScrollToTop();
    void ScrollToBottom();
    void ScrollToCanvasPoint(const D2POINT& point);
    D2POINT DeviceToCanvasRect(int x, int y) const;
    POINT CanvasToDevice(const D2POINT& point) const;
    const WRECT& GetVisibleBox() const { return m_visibleBox; }
    // The cursor letter's box in canvas units; FALSE without one.
    BOOL GetCursorBox(WRECT& box) const;
    const D4MATRIX& GetCanvasMatrix() const { return m_canvasMatrix; }
    POINT GetScrollPositionApplied() const { return m_scrollPosition; }

    // ---- state (read by the document, the channel manager, the input handling and tests) ----
    MARKER_SET* GetMarkers() const { return m_markers.get(); }
    FBUF* GetRenderFbuf() const { return m_renderFbuf; }
    FBUF* GetDisplayFbuf() const { return m_displayFbuf; }
    KGEN_RENDERER* GetRenderer() const { return m_renderer; }
    const RECT& GetRenderRect() const { return m_renderRect; }
    const RECT& GetRenderPending() const { return m_renderPending; }
    const RECT& GetDisplayPending() const { return m_displayPending; }
    const RECT& GetInvalidPending() const { return m_invalidPending; }
    const D4MATRIX& GetConversionMatrix() const { return m_conversionMatrix; }
    int GetIdleState() const { return m_idleState; }
    DWORD GetWireDeadline() const { return m_wireDeadline; }
    int IsWireFrameShown() const { return m_wireShown; }
    DWORD GetUpdateTimerTick() const { return m_updateTimerTick; }
    RGBA GetClearColor() const { return m_clearColor; }

    int32_t m_channelState = 0;
    // 0 no press; 1 left button down; 2 press cancelled (the input handling keeps it).
    int32_t m_pressState = 0;
    // A drag of a selection handle is running (the idle machine waits before showing).
    BOOL m_dragging = FALSE;

    // ---- mouse (render/KgenViewMouse.cpp) ----
    // The marker set's handle marker, or null.
    MA_HANDLE* GetActiveHandle() const;
    // A client point through the inverse view matrix, snapped to the canvas grid.
    D2POINT DeviceToCanvas(POINT point) const;
    using MARKER_VIEW::DeviceToCanvas;
    // A typed character the style font's keyboard consumes goes no further.
    BOOL PreTranslateMessage(MSG* msg) override;
    DWORD GetLastDoubleClick() const { return m_lastDoubleClick; }
    DNODE* GetTextDragNode() const { return m_textDragNode; }
    CARET* GetCaret() const { return m_caret.get(); }

protected:
    // ---- keys (render/KgenViewInput.cpp) ----
    // Answers whether the key was handled: the graphic key table with the modifiers held now.
    BOOL DispatchKey(UINT key);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    // A typed character (a double-byte one joined) goes through the style font's keyboard into
    // the current field.
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    BYTE m_leadByte = 0;
    BOOL m_leadPending = FALSE;
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnChildActivate();
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hit, UINT message);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT id);
    afx_msg void OnPaint();
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    void ReleasePalette();

    // ---- mouse state (render/KgenViewMouse.cpp) ----
    // The selection of the press put back: marks, current object, cursor offset, mode.
    void RestorePressSelection();
    // The text selection extended to a client point (flag 5 intermediate, 1 final).
    void ExtendTextSelection(POINT point, int flags);
    // The finished handle drag as a command of the display mode.
    void ApplyHandleDrag(MA_HANDLE* handle);
    // A line of scrolling while a drag leaves the client area.
    void AutoScroll(POINT point);
    void ClearTextDrag();
    // The caret stands at the text cursor.
    void PlaceCaret();

    std::unique_ptr<CARET> m_caret;
    POINT m_pressPoint = {0, 0};
    DWORD m_lastDoubleClick = 0;
    int32_t m_constrain = 0;
    KPTR<DNODE> m_textDragNode;
    double m_pressOffset = 0;
    KOBLIST m_selectedAtPress;
    int32_t m_selectionModeAtPress = 0;
    int32_t m_fieldChanged = 0;

    // Client rectangle and clear colour read again; buffers dropped when either changed.
    void ApplyClientSize();
    void SetupMatrices();
    // The view and canvas matrices for the visible box and the client size.
    void ComputeMatrices();
    void ArmWireTimeout();
    // Invalidates the rectangle without erasing, empties it and updates the window.
    void FlushInvalid(RECT& rect);
    void ReleaseRenderBuffer();
    // A transformer from the render buffer to the display buffer, clipped to the display-pending
    // rectangle (filter: 0 in slices, 4 at once).
    std::unique_ptr<TRANSFORMER> MakeConversion(int filter, const RECT& clip) const;
    int IdleStep(int argument);
    void ScrollToDevice(POINT point);

    CDC* m_paintDC = nullptr;
    RECT m_renderRect = {0, 0, 0, 0};
    KPTR<FBUF> m_renderFbuf;
    RECT m_renderPending = {0, 0, 0, 0};
    KPTR<KGEN_RENDERER> m_renderer;
    int m_renderMode = 2;
    D4MATRIX m_renderMatrix;
    RECT m_clientRect = {0, 0, 0, 0};
    KPTR<FBUF> m_displayFbuf;
    RECT m_displayPending = {0, 0, 0, 0};
    D4MATRIX m_viewMatrix;
    D4MATRIX m_inverseViewMatrix;
    D4MATRIX m_canvasMatrix;
    D4MATRIX m_inverseCanvasMatrix;
    D4MATRIX m_conversionMatrix;
    RGBA m_clearColor = rgba_clear;
    RECT m_invalidPending = {0, 0, 0, 0};
    DWORD m_wireDeadline = 0;
    int m_wireShown = 0;
    int m_idleState = 0;
    DWORD m_idleDeadline = 0;
    std::unique_ptr<TRANSFORMER> m_conversion;
    int m_conversionRetries = 0;
    static constexpr int kConversionRetries = 3;
    std::unique_ptr<MARKER_SET> m_markers;
    DWORD m_updateTimerTick = 0;
    POINT m_scrollPosition = {-1, -1};
    D2POINT m_scrollOrigin;
    WRECT m_visibleBox;
    int m_setupPending = 0;
    std::unique_ptr<XPalette> m_palette;
};

// The view of a title (its active view, else its first); null without one.
KGEN_VIEW* GetKgenView(const KGEN_DOC* doc);
