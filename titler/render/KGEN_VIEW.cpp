/*
 * Shows a title in a scrolling window: idle-time steps render it into one buffer, convert that to
 * client size where the sizes differ, and painting copies the result. OnUpdate prepares client
 * size, matrices, renderer and display buffer, in that order because each step uses the one
 * before, and starts the idle machine. Changes collect in m_renderPending (render pixels) and in
 * m_displayPending and m_invalidPending (client pixels). While m_displayPending is not empty,
 * OnDraw fills that part with a wire frame or magenta instead of the picture.
 */
#include "render/KGEN_VIEW.h"

#include "app/CHANNEL_MANAGER.h"

#include <algorithm>
#include <cmath>

#include "app/CARET.h"
#include "app/DEBUG_OPTIONS.h"
#include "app/FIND_REPLACE_DIALOG.h"
#include "app/DOC_MANAGER.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_FRAME.h"
#include "app/TarsoGdi.h"
#include "imaging/TRANSFORMER.h"
#include "lang/KError.h"
#include "lang/KRect.h"
#include "lang/KStrings.h"
#include "render/CANVAS.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/RASTER.h"
#include "scene/MARKER_SET.h"
#include "shell/XPalette.h"

IMPLEMENT_DYNCREATE(KGEN_VIEW, CScrollView)

namespace {

const RECT kNoRect = {0, 0, 0, 0};

BOOL ViewRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// An empty operand adds nothing, and an empty target is replaced rather than joined, so kNoRect at
// the origin never stretches the result: {0,0,0,0} joined with {10,10,20,20} gives {10,10,20,20}.
void JoinRects(RECT& into, const RECT& add) {
    if (ViewRectEmpty(add))
        return;
    if (ViewRectEmpty(into))
        into = add;
    else
        ::UnionRect(&into, &into, &add);
}

BOOL SameViewRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Wire-frame choices of the debug options.
enum { kWireSometimes = 0, kWireAlways = 1, kWireNever = 2 };

DEBUG_OPTIONS& Debug() { return *GetDebugOptions(); }

}  // namespace

BEGIN_MESSAGE_MAP(KGEN_VIEW, CScrollView)
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_CHILDACTIVATE()
ON_WM_MOUSEACTIVATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_MESSAGE(WM_PICK_COLOR, OnPickColor)
ON_REGISTERED_MESSAGE(WM_FIND_REPLACE, OnFindReplace)
END_MESSAGE_MAP()

KGEN_VIEW::KGEN_VIEW() {
    RegisterFindReplaceMessage();
    m_renderMode = GetPreference()->GetViewRenderMode();
    m_markers = std::make_unique<MARKER_SET>(this);
    // Nothing is scrolled yet, so the visible box starts as the whole canvas, with the scroll
    // origin at its top-left corner.
    m_visibleBox = CANVAS::Current();
    m_scrollOrigin = D2POINT{m_visibleBox.left, m_visibleBox.top};
}

KGEN_VIEW::~KGEN_VIEW() {
    m_caret.reset();
    if (m_updateTimerTick && GetSafeHwnd())
        KillTimer(kUpdateTimerId);
    if (m_markers)
        m_markers->DetachMarkers();
    m_markers.reset();
    ReleasePalette();
    // The conversion was given plain pointers to both buffers, so it goes before they are
    // released.
    m_conversion.reset();
    m_displayFbuf = nullptr;
    m_renderer = nullptr;
    m_renderFbuf = nullptr;
}

KGEN_DOC* KGEN_VIEW::GetDocument() { return dynamic_cast<KGEN_DOC*>(m_pDocument); }

// Null without a document or when it is of another class; the callers test for that.
KGEN_DOC* KGEN_VIEW::GetTitle() const { return dynamic_cast<KGEN_DOC*>(m_pDocument); }

KGEN_VIEW* GetKgenView(const KGEN_DOC* doc) {
    return doc ? dynamic_cast<KGEN_VIEW*>(doc->GetView()) : nullptr;
}

// ---- creation --------------------------------------------------------------------------------------

BOOL KGEN_VIEW::PreCreateWindow(CREATESTRUCT& cs) {
    // The program's class without a cursor of its own (the view sets the cursor itself), when the
    // program registered it.
    WNDCLASSA known{};
    if (::GetClassInfoA(AfxGetInstanceHandle(), "VexaNoCursor", &known))
        cs.lpszClass = "VexaNoCursor";
    return CScrollView::PreCreateWindow(cs);
}

BOOL KGEN_VIEW::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       UINT id, CCreateContext* context) {
    // Shown together with its frame.
    return CScrollView::Create(className, windowName, style & ~WS_VISIBLE, rect, parent, id, context);
}

// The base class answers by calling OnUpdate, which makes the matrices and buffers for the first
// time.
void KGEN_VIEW::OnInitialUpdate() {
    UpdateScrollSizes();
    CScrollView::OnInitialUpdate();
    InitializePalette();
}

// The new palette is loaded before the old one is released, so a failed load leaves the view with
// the palette it had.
BOOL KGEN_VIEW::InitializePalette() {
    auto palette = std::make_unique<XPalette>();
    if (!palette->LoadFromResource(MAKEINTRESOURCE(kPaletteBitmap))) {
        debug_printf("InitializePalette(): could not initialize palette\n");
        return FALSE;
    }
    ReleasePalette();
    m_palette = std::move(palette);
    if (GetSafeHwnd()) {
        CClientDC dc(this);
        if (m_palette->SetSystemPalette(&dc, FALSE))
            Invalidate(TRUE);
    }
    SetAppPalette(m_palette.get());
    return TRUE;
}

void KGEN_VIEW::SelectViewPalette(BOOL background) {
    if (!m_palette || !GetSafeHwnd())
        return;
    CClientDC dc(this);
    if (m_palette->SetSystemPalette(&dc, background))
        Invalidate(TRUE);
}

void KGEN_VIEW::ReleasePalette() {
    // The application's palette must not outlive the view that owns it.
    if (m_palette && GetAppPalette() == m_palette.get())
        SetAppPalette(nullptr);
    m_palette.reset();
}

// Only activation moves the channel and the current title to this document; deactivation does
// nothing beyond the base class.
void KGEN_VIEW::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
    KGEN_DOC* doc = GetDocument();
    if (activate && doc)
        doc->SetActiveView(this);
    CScrollView::OnActivateView(activate, activated, deactivated);
    if (activate && doc) {
        GetChannelManager()->SetChannelDoc(doc);
        SetCurrentKgenDoc(doc);
        // The style window names what the current title's current layer is.
        if (TARSO_DOC* style = GetDocManager()->FindDoc(3, 0))
            style->UpdateTitle();
    }
}

// Only marks the change. The next OnUpdate sees the flag and sets up again, and SetupRenderer then
// replaces the renderer because its mode no longer matches.
void KGEN_VIEW::SetRenderMode(int mode) {
    m_renderMode = mode;
    m_setupPending = 1;
}

void KGEN_VIEW::SwapChannelState(KGEN_VIEW* other) {
    if (other)
        std::swap(m_channelState, other->m_channelState);
}

void KGEN_VIEW::CopyViewState(KGEN_VIEW* source) {
    if (!source)
        return;
    // Pixels are taken over only between render buffers of the same size, and only when the source
    // has nothing left to render; otherwise this view keeps its own buffer and its own pending
    // area. With different sizes the buffer is dropped, and the next OnUpdate makes a new one.
    if (SameViewRect(m_renderRect, source->m_renderRect)) {
        if (m_renderFbuf && source->m_renderFbuf && ViewRectEmpty(source->m_renderPending)) {
            m_renderFbuf->CopyFrom(source->m_renderFbuf);
            m_renderPending = kNoRect;
        }
    } else {
        m_renderFbuf = nullptr;
        m_idleState = 0;
    }
    // The display buffer is not copied, so the whole client area counts as out of date in either
    // case.
    m_displayPending = m_clientRect;
    m_invalidPending = m_clientRect;
    m_markers->DetachMarkers();
}

// ---- client size, matrices and buffers -------------------------------------------------------------

void KGEN_VIEW::OnSize(UINT type, int cx, int cy) {
    CScrollView::OnSize(type, cx, cy);
    // A minimized window is passed over: its empty client area would otherwise cost the view its
    // display buffer.
    if (type == SIZE_RESTORED || type == SIZE_MAXIMIZED)
        ApplyClientSize();
}

// Buffer, renderer and idle state go together, so that the idle machine does not step a pass whose
// target is gone. SetupRenderer makes both again and marks the whole raster pending.
void KGEN_VIEW::ReleaseRenderBuffer() {
    m_renderFbuf = nullptr;
    m_renderer = nullptr;
    m_idleState = 0;
}

// Compares the client size and the window colour with the stored ones and drops only the buffers
// that the difference makes useless. Nothing is allocated here; OnUpdate or ViewFbuf makes the
// buffers again.
void KGEN_VIEW::ApplyClientSize() {
    RECT client;
    CWnd::GetClientRect(&client);
    const BOOL sizeChanged = !SameViewRect(client, m_clientRect);
    m_clientRect = client;
    const RGBA colour = RGBA::FromValue(GetPreference()->GetWindowColor());
    const BOOL colourChanged = colour.Value() != m_clearColor.Value();
    if (colourChanged)
        m_clearColor = colour;
    if (sizeChanged || colourChanged) {
        m_markers->DetachMarkers();
        // A shared buffer has the old client size and goes for both uses. A separate render buffer
        // survives a resize, and only the conversion has to be repeated.
        if (m_displayFbuf && m_displayFbuf == m_renderFbuf)
            ReleaseRenderBuffer();
        m_displayFbuf = nullptr;
    }
    // SetupRenderer hands the clear colour to new renderers only, so the old renderer has to go
    // for the new colour to take effect.
    if (colourChanged)
        ReleaseRenderBuffer();
    if (sizeChanged || colourChanged) {
        if (GetSafeHwnd())
            InvalidateRect(nullptr, TRUE);
        if (KGEN_DOC* doc = GetDocument())
            doc->SetRedrawLevel(2);
    }
}

void KGEN_VIEW::SetupMatrices() {
    m_setupPending = 0;
    ComputeMatrices();
}

// Derives both pairs of mappings from the client rectangle: the view matrices map the visible box,
// the canvas matrices the whole canvas. Must run again whenever the client size, the canvas or the
// scroll position changes.
void KGEN_VIEW::ComputeMatrices() {
    // Along an axis the title does not scroll the whole canvas is visible, whatever the canvas
    // became since the last scroll.
    const WRECT& canvas = CANVAS::Current();
    KGEN_DOC* doc = GetDocument();
    // A negative scroll position counts as not scrolled on that axis.
    if (m_scrollPosition.x < 0 || !doc || !doc->IsHorizontalScroll()) {
        m_visibleBox.left = canvas.left;
        m_visibleBox.right = canvas.right;
    }
    if (m_scrollPosition.y < 0 || !doc || !doc->IsVerticalScroll()) {
        m_visibleBox.top = canvas.top;
        m_visibleBox.bottom = canvas.bottom;
    }
    m_scrollOrigin = D2POINT{m_visibleBox.left, m_visibleBox.top};
    m_viewMatrix.SetBoxMapping(m_visibleBox, m_clientRect);
    m_inverseViewMatrix.SetRectToBox(m_clientRect, m_visibleBox);
    m_canvasMatrix.SetBoxMapping(CANVAS::Current(), m_clientRect);
    m_inverseCanvasMatrix.SetRectToBox(m_clientRect, CANVAS::Current());
}

// Needs the client rectangle and visible box to be current. The raster is the given one, else the
// output raster under the tvres option, else one of the client's size: a client of 800 x 600 gives
// 800 x 600 with a ratio of 1.333. Buffer and renderer are kept where they still fit.
void KGEN_VIEW::SetupRenderer(const RASTER* given) {
    // This also keeps the height in the ratio below from being 0.
    if (ViewRectEmpty(m_clientRect))
        return;
    RASTER raster;
    if (given)
        raster = *given;
    else if (Debug().tvres && !RASTER::Current().IsEmpty())
        raster = RASTER::Current();
    else
        raster.SetSize(m_clientRect.right - m_clientRect.left, m_clientRect.bottom - m_clientRect.top,
                       double(m_clientRect.right - m_clientRect.left) / (m_clientRect.bottom - m_clientRect.top));
    const RECT rect = {0, 0, raster.Width(), raster.Height()};
    if (!SameViewRect(rect, m_renderRect)) {
        ReleaseRenderBuffer();
        m_renderRect = rect;
    }
    // A new buffer holds nothing of the title yet, so all of it becomes pending.
    if (!m_renderFbuf) {
        m_renderFbuf = new FBUF(rect.right, rect.bottom);
        m_renderPending = rect;
    }
    // Two mappings follow each other: canvas units to render pixels for the renderer, then render
    // pixels to client pixels for the conversion and for picking colours.
    m_renderMatrix.SetBoxMapping(m_visibleBox, m_renderRect);
    m_conversionMatrix.SetRectMapping(m_renderRect, m_clientRect);
    if (m_renderer && m_renderer->GetRaster().Equals(raster) && m_renderer->m_mode == m_renderMode) {
        m_renderer->SetMatrix(m_renderMatrix);
        m_renderer->SetFbuf(m_renderFbuf);
    } else {
            m_renderer = new KGEN_RENDERER(GetDocument(), m_renderFbuf, m_renderRect, m_renderMatrix, raster,
                                       m_renderMode, 0);
        m_renderer->m_viewFlag = 1;
        m_renderer->SetClearColor(m_clearColor);
    }
    // The view's own record of what is still to be rendered outlives a replaced renderer, so it is
    // handed over each time.
    m_renderer->AddDirtyRect(m_renderPending);
}

void KGEN_VIEW::MakeDisplayFbuf() {
    if (m_displayFbuf)
        return;
    // With equal sizes one buffer serves both uses, and the idle machine recognises this in state
    // 2 and skips the conversion.
    if (SameViewRect(m_clientRect, m_renderRect))
        m_displayFbuf = m_renderFbuf;
    else
        m_displayFbuf = new FBUF(m_clientRect.right - m_clientRect.left, m_clientRect.bottom - m_clientRect.top);
    m_displayPending = m_clientRect;
}

// Goes from the render buffer to the display buffer; clip is in client pixels. The result keeps
// working on the buffers of this moment, so it has to be made anew after either is replaced.
std::unique_ptr<TRANSFORMER> KGEN_VIEW::MakeConversion(int filter, const RECT& clip) const {
    return std::make_unique<TRANSFORMER>(m_renderFbuf.Get(), m_displayFbuf.Get(), &m_conversionMatrix, 0, filter,
                                         &clip, &rgba_clear);
}

// The display buffer for painting, made and converted at once when it is missing instead of
// waiting for idle time. Null when no render buffer can be made, as with an empty client area.
FBUF* KGEN_VIEW::ViewFbuf() {
    if (!m_displayFbuf) {
        if (!m_renderFbuf)
            SetupRenderer();
        if (!m_renderFbuf)
            return nullptr;
        m_displayFbuf = new FBUF(m_clientRect.right - m_clientRect.left, m_clientRect.bottom - m_clientRect.top);
        auto conversion = MakeConversion(4, m_clientRect);
        conversion->Finish(0);
        if (conversion->Failed())
            MakeConversion(0, m_displayPending)->Finish(0);
        // The converted picture is current only if no rendering is outstanding; otherwise the
        // pending part stays marked and OnDraw keeps covering it.
        if (ViewRectEmpty(m_renderPending))
            m_displayPending = kNoRect;
    }
    return m_displayFbuf;
}

// ---- updates -----------------------------------------------------------------------------------------

void KGEN_VIEW::OnUpdate(CView*, LPARAM, CObject*) {
    KGEN_DOC* doc = GetDocument();
    if (!doc)
        return;
    UpdateScrollSizes();
    const BOOL colourDiffers = GetPreference()->GetWindowColor() != m_clearColor.Value();
    // A single missing piece repeats the whole sequence; steps whose results still fit keep them.
    if (!m_renderer || !m_renderFbuf || !m_displayFbuf || colourDiffers || m_setupPending) {
        ApplyClientSize();
        SetupMatrices();
        SetupRenderer();
        MakeDisplayFbuf();
    }
    AddChangedBox(doc->GetChangedArea());
    if (ViewRectEmpty(m_displayPending)) {
        // Markers are drawn directly only if no paint is waiting, since OnDraw takes care of them
        // itself.
        if (GetSafeHwnd() && !::GetUpdateRect(m_hWnd, nullptr, FALSE)) {
            m_markers->Draw(nullptr);
            m_markers->InvalidateMarkers(nullptr);
        }
        m_invalidPending = kNoRect;
        return;
    }
    ArmWireTimeout();
    // The wire frame is painted at once and no rendering pass is started.
    if (Debug().wire == kWireAlways) {
        m_wireDeadline = 0;
        FlushInvalid(m_invalidPending);
        return;
    }
    if (!m_renderFbuf)
        return;
    // State 1 renders first. State 2 is enough when the rendered pixels are still good and only
    // the display is behind, as after a resize with a separate render buffer.
    if (!ViewRectEmpty(m_renderPending) && m_renderer) {
        m_renderer->Start();
            m_idleState = 1;
    } else {
        m_idleState = 2;
    }
    m_idleDeadline = 0;
}

// Records one canvas box in both pixel systems: the renderer turns it into render pixels, the view
// matrix into client pixels. The client rectangle gets the same margin of 3 pixels as the
// renderer's and is cut to the client area. An empty box still rebuilds the markers.
void KGEN_VIEW::AddChangedBox(const WRECT& box) {
    if (!box.IsEmpty()) {
        if (m_renderer) {
            m_renderer->AddChangedBox(box);
            JoinRects(m_renderPending, m_renderer->GetDirtyRect());
        }
        RECT pixels;
        rect_from_drect_xform(pixels, box, m_viewMatrix);
        ::InflateRect(&pixels, 3, 3);
        ::IntersectRect(&pixels, &pixels, &m_clientRect);
        JoinRects(m_displayPending, pixels);
        JoinRects(m_invalidPending, pixels);
    }
    m_markers->Rebuild();
    RECT markers = m_markers->GetStaleRect();
    if (!ViewRectEmpty(markers) && ::IntersectRect(&markers, &markers, &m_displayPending))
        JoinRects(m_invalidPending, markers);
}

// Sets the tick at which the wire frame replaces the outdated picture while rendering goes on. If
// a wire frame is already on screen the next one is due at once. A running deadline is not moved,
// so a stream of updates cannot postpone it for ever.
void KGEN_VIEW::ArmWireTimeout() {
    const DWORD now = ::GetTickCount();
    switch (Debug().wire) {
    case kWireNever:
        m_wireDeadline = 0;
        break;
    case kWireAlways:
        m_wireDeadline = now;
        break;
    default:
        if (m_wireShown) {
            m_wireDeadline = now;
        } else if (!m_wireDeadline) {
            DWORD deadline = now + static_cast<DWORD>(GetPreference()->m_timeoutMs);
            // The later of timeout and hold-off wins: at tick 10000 with a timeout of 500 and a
            // hold-off until 10800, the deadline is 10800. The signed difference keeps the
            // comparison right when the tick count wraps.
            if (KGEN_DOC* doc = GetDocument())
                if (static_cast<int32_t>(doc->m_holdOffTick - deadline) > 0)
                    deadline = doc->m_holdOffTick;
            // 0 means not armed.
            m_wireDeadline = deadline ? deadline : 1;
        }
        break;
    }
}

void KGEN_VIEW::FlushInvalid(RECT& rect) {
    if (!ViewRectEmpty(rect) && GetSafeHwnd())
        InvalidateRect(&rect, FALSE);
    // Cleared before UpdateWindow, which paints synchronously: OnPaint may flush m_invalidPending
    // itself, and rect may be that very member.
    rect = kNoRect;
    if (GetSafeHwnd())
        UpdateWindow();
}

// ---- the idle machine --------------------------------------------------------------------------------

int KGEN_VIEW::IdleStep(int argument) {
    switch (m_idleState) {
    case 0:
        break;
    case 1:
        // A missing renderer counts as a finished pass, so the machine cannot hang here.
        if (!m_renderer || !m_renderer->RenderSlice(argument))
            m_idleState = 2;
        break;
    case 2:
        m_renderPending = kNoRect;
        if (m_displayFbuf && m_displayFbuf != m_renderFbuf)
            m_idleState = 3;
        else
            m_idleState = m_dragging ? 5 : 6;
        break;
    case 3:
        m_conversion.reset();
        if (!m_displayFbuf)
            m_displayFbuf =
                new FBUF(m_clientRect.right - m_clientRect.left, m_clientRect.bottom - m_clientRect.top);
        m_conversion = MakeConversion(0, m_displayPending);
        m_conversionRetries = 0;
        m_idleState = 4;
        break;
    case 4:
        // Nonzero from Run means the conversion has more to do, so the state stays 4 for the next
        // step.
        if (m_conversion && m_conversion->Run())
            break;
        // A failed conversion starts again; a few tries, so that one that can never be done
        // does not hold the view in this state for good.
        if (m_conversion && m_conversion->Failed() && ++m_conversionRetries <= kConversionRetries) {
            m_conversion = MakeConversion(0, m_displayPending);
            break;
        }
        m_conversion.reset();
        m_idleState = m_dragging ? 5 : 6;
        break;
    case 5:
        if (!m_dragging)
            m_idleState = 6;
        break;
    case 6: {
        // State and pending rectangles are cleared before the flush because it paints at once:
        // OnDraw would still draw a wire frame over anything left in m_displayPending.
        m_idleState = 0;
        RECT show = m_displayPending;
        m_displayPending = kNoRect;
        m_invalidPending = kNoRect;
        m_wireDeadline = 0;
        FlushInvalid(show);
        KGEN_DOC* doc = GetDocument();
        if (doc && doc->m_activeView == this)
            if (TARSO_FRAME* frame = GetMainFrame())
                frame->PostDeferredUpdate();
        break;
    }
    default:
        k_error("Oops: KGEN_VIEW::OnIdle");
    }
    return m_idleState;
}

// Steps until the machine rests (0) or the slice is used up (1). It gives way only in states 1 and
// 5; the conversion states run on without a pause. With a slice of 50 and a tick of 1000, the next
// return for time comes at 1050 or later. An idle_slice of 0 renders to the end in one call.
int KGEN_VIEW::OnIdle(int argument) {
    for (;;) {
        if (IdleStep(argument) == 0)
            return 0;
        const DEBUG_OPTIONS& debug = Debug();
        const DWORD now = ::GetTickCount();
        if (debug.idle_slice != 0 && (m_idleState == 1 || m_idleState == 5) &&
            static_cast<int32_t>(now - m_idleDeadline) >= 0) {
            // The wire frame is shown between slices, once per armed deadline; clearing the
            // deadline lets ArmWireTimeout set a new one.
            if (debug.wire != kWireNever && m_wireDeadline && static_cast<int32_t>(now - m_wireDeadline) >= 0) {
                m_wireDeadline = 0;
                if (!ViewRectEmpty(m_invalidPending))
                    FlushInvalid(m_invalidPending);
            }
            m_idleDeadline = now + static_cast<DWORD>(debug.idle_slice);
            return 1;
        }
        // Waiting for a drag to end needs the messages that end it: without slices the wait
        // would never return.
        if (m_idleState == 5 && debug.idle_slice == 0)
            return 1;
    }
}

void KGEN_VIEW::Refresh() {
    UpdateScrollSizes();
    KeepCursorVisible();
    if (KGEN_DOC* doc = GetDocument())
        doc->UpdateNodesAndViews();
    // A single turn: with slices on, the pass may still be running afterwards, and the paint below
    // then shows its pending part as OnDraw does for unfinished areas.
    OnIdle(0);
    if (GetSafeHwnd() && ::GetUpdateRect(m_hWnd, nullptr, FALSE))
        OnPaint();
}

// ---- painting ----------------------------------------------------------------------------------------

BOOL KGEN_VIEW::OnEraseBkgnd(CDC*) {
    RECT client;
    CWnd::GetClientRect(&client);
    FlashRect(client, RGB(0, 0, 255));
    // Reports the background as erased, so Windows does not fill it first; OnDraw covers the area
    // itself, which avoids flicker.
    return TRUE;
}

void KGEN_VIEW::OnPaint() {
    // Scrolling and document updates come before CPaintDC, whose BeginPaint validates the update
    // region: what they invalidate is then still covered by this paint or by the one FlushInvalid
    // causes.
    SyncScroll();
    if (KGEN_DOC* doc = GetDocument(); doc && doc->m_redrawLevel != 0) {
        doc->UpdateNodesAndViews();
        m_wireDeadline = 0;
        FlushInvalid(m_invalidPending);
    }
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
    // The device context is a local that ends here, and FlashRect relies on null to know that no
    // paint is in progress.
    m_paintDC = nullptr;
}

void KGEN_VIEW::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    m_paintDC = dc;
    dc->SetMapMode(MM_ISOTROPIC);
    if (info || dc->IsPrinting()) {
        // The page stands for 4/3 of the client size and the origin lies an eighth in, so the
        // picture takes up to three quarters of it: a client width of 600 on 3200 dots is 800
        // units across, 2400 dots of picture with 400 on either side. The isotropic mode reduces
        // one axis to avoid distortion, and needs the window extent set before the viewport
        // extent.
        const int cx = m_clientRect.right - m_clientRect.left, cy = m_clientRect.bottom - m_clientRect.top;
        dc->SetWindowExt(cx * 4 / 3, cy * 4 / 3);
        const int hres = dc->GetDeviceCaps(HORZRES), vres = dc->GetDeviceCaps(VERTRES);
        dc->SetViewportExt(hres, vres);
        dc->SetViewportOrg(hres / 8, vres / 8);
    } else {
        // One unit is one client pixel. No scroll offset is set here, because the view matrix
        // already contains the scrolled box.
        dc->SetWindowExt(1, 1);
        dc->SetViewportExt(1, 1);
        dc->SetViewportOrg(0, 0);
    }
    dc->SetTextAlign(TA_BASELINE);
    dc->SetBkMode(TRANSPARENT);
    TarsoSetGraphicsMode(dc->GetSafeHdc(), GM_ADVANCED);
}

void KGEN_VIEW::OnDraw(CDC* dc) {
    KGEN_DOC* doc = GetDocument();
    // Leaves before the batch is switched on, so that On and Off stay paired.
    if (!doc || doc->IsLayoutPending())
        return;
    TarsoGdiBatchOn();
    RECT clip;
    dc->GetClipBox(&clip);
    m_markers->Draw(&clip);
    FlashRect(clip, RGB(0, 255, 0));
    // Fetched before m_displayPending is tested, because making the buffer can clear that
    // rectangle.
    FBUF* display = ViewFbuf();
    const HDC hdc = dc->GetSafeHdc();
    if (!ViewRectEmpty(m_displayPending)) {
        RECT inside;
        // The finished picture goes around the pending part, and the wire frame or magenta fill
        // goes inside it.
        if (display)
            display->DrawExcluding(hdc, clip, m_displayPending);
        if (::IntersectRect(&inside, &clip, &m_displayPending)) {
            if (Debug().wire == kWireNever) {
                CBrush magenta(RGB(255, 0, 255));
                dc->FillRect(&inside, &magenta);
            } else {
                doc->DrawWireFrame(dc, inside, m_viewMatrix, !Debug().wire_over);
            }
        }
        // Read by ArmWireTimeout: while a wire frame is on screen, the next one is due without
        // delay.
        m_wireShown = 1;
    } else {
        if (display) {
            // The buffer has the client's size and origin, so the source point equals the
            // destination corner.
            const POINT from = {clip.left, clip.top};
            display->SetDIBitsToDevice(hdc, &clip, &from);
        }
        if (Debug().wire_over)
            doc->DrawWireFrame(dc, clip, m_viewMatrix, FALSE);
        m_wireShown = 0;
    }
    m_markers->InvalidateMarkers(&clip);
    TarsoGdiBatchOff();
}

void KGEN_VIEW::DrawWireFrame(CDC* dc, const RECT& rect) {
    if (KGEN_DOC* doc = GetDocument())
        doc->DrawWireFrame(dc, rect, m_viewMatrix, !Debug().wire_over);
}

// Debugging aid of the ugly option: makes each painted area visible for a tenth of a second. The
// GDI flush is needed because batched drawing could otherwise appear only after the pause.
void KGEN_VIEW::FlashRect(const RECT& rect, COLORREF colour) {
    if (!Debug().ugly || !m_paintDC)
        return;
    CBrush brush(colour);
    m_paintDC->FillRect(&rect, &brush);
    ::GdiFlush();
    ::Sleep(100);
}

HDC KGEN_VIEW::OpenClientDC() {
    if (!GetSafeHwnd())
        return nullptr;
    return ::GetDC(m_hWnd);
}

// Gives back what OpenClientDC returned; the null it returns without a window is accepted.
void KGEN_VIEW::CloseClientDC(HDC dc) {
    if (dc && GetSafeHwnd())
        ::ReleaseDC(m_hWnd, dc);
}

// ---- printing ----------------------------------------------------------------------------------------

BOOL KGEN_VIEW::OnPreparePrinting(CPrintInfo* info) {
    info->SetMaxPage(1);
    return DoPreparePrinting(info);
}

void KGEN_VIEW::OnPrint(CDC* dc, CPrintInfo*) {
    CString text;
    if (KGEN_DOC* doc = GetDocument()) {
        text = doc->GetTitle();
        if (text.IsEmpty())
            text = doc->GetPathName();
    }
    if (!text.IsEmpty()) {
        // The heading is placed in device pixels, and the saved state brings back the page mapping
        // that OnDraw needs.
        const int saved = dc->SaveDC();
        dc->SetMapMode(MM_TEXT);
        dc->SetViewportOrg(0, 0);
        dc->SetWindowOrg(0, 0);
        TEXTMETRICA metrics{};
        dc->GetTextMetrics(&metrics);
        const int width = dc->GetDeviceCaps(HORZRES), height = dc->GetDeviceCaps(VERTRES);
        // Centred by the average character width, so only roughly for proportional type: 30
        // characters of 20 on a width of 2400 start at 1200 - 300 = 900. The baseline lies a
        // sixteenth down the page, above the picture, which starts at an eighth.
        dc->TextOut(width / 2 - metrics.tmAveCharWidth * text.GetLength() / 2, height / 16, text);
        dc->RestoreDC(saved);
    }
    OnDraw(dc);
}

// ---- the colour under a point, the update timer, resolution changes ------------------------------------

LRESULT KGEN_VIEW::OnFindReplace(WPARAM, LPARAM) {
    // Through the current title, as every other command reaches the dialog.
    if (GetCurrentKgenDoc())
        if (TARSO_FRAME* frame = GetMainFrame())
            if (auto* dialog = dynamic_cast<FIND_REPLACE_DIALOG*>(frame->GetFindReplaceDialog()))
                dialog->OnFindReplace();
    return 0;
}

// Returns a new KCOLOR that the receiver has to delete, or 0 for no colour. The point has x in the
// high word and y in the low word, the reverse of mouse messages.
LRESULT KGEN_VIEW::OnPickColor(WPARAM, LPARAM point) {
    const int x = static_cast<int>((static_cast<DWORD>(point) >> 16) & 0xFFFF);
    const int y = static_cast<int>(static_cast<DWORD>(point) & 0xFFFF);
    // The conversion only scales: render pixels are client pixels divided by its factors.
    const D4MATRIX& m = m_conversionMatrix;
    if (m.m00 == 0 || m.m11 == 0)
        return 0;
    // With a client twice as wide as the render buffer the factor is 2, and client x 300 reads
    // render pixel 150.
    const int px = static_cast<int>((x - m.m30) / m.m00), py = static_cast<int>((y - m.m31) / m.m11);
    // Brings the pixels up to date before one is read; this may replace the buffer, so it is
    // tested only afterwards.
    if (KGEN_DOC* doc = GetDocument())
        doc->UpdateViewsNow();
    // A point on the client's right or bottom edge maps one pixel past the buffer: no colour.
    if (!m_renderFbuf || px < 0 || py < 0 || px >= m_renderFbuf->Width() || py >= m_renderFbuf->Height())
        return 0;
    return reinterpret_cast<LRESULT>(new KCOLOR(RGBA::FromValue(m_renderFbuf->GetPixel(px, py))));
}

// Keeps one timer for the earliest request: with 5000 pending, 6000 changes nothing and 4000
// replaces it. A tick of 0 in m_updateTimerTick stands for no timer.
void KGEN_VIEW::SetUpdateTimer(DWORD tick) {
    if (m_updateTimerTick && static_cast<int32_t>(m_updateTimerTick - tick) <= 0)
        return;
    if (m_updateTimerTick && GetSafeHwnd())
        KillTimer(kUpdateTimerId);
    const DWORD now = ::GetTickCount();
    // A tick already past gives a negative difference, which becomes the shortest wait of 1
    // millisecond.
    const int32_t wait = std::max<int32_t>(1, static_cast<int32_t>(tick - now));
    if (GetSafeHwnd())
        SetTimer(kUpdateTimerId, static_cast<UINT>(wait), nullptr);
    m_updateTimerTick = tick;
}

void KGEN_VIEW::OnTimer(UINT id) {
    if (id != kUpdateTimerId) {
        CScrollView::OnTimer(id);
        return;
    }
    // Windows timers repeat, so this one is stopped to fire once. The tick is cleared before the
    // update so that a request made during it is not measured against the expired one.
    KillTimer(kUpdateTimerId);
    m_updateTimerTick = 0;
    KGEN_DOC* doc = GetDocument();
    if (!doc)
        return;
    doc->SetRedrawLevel(3);
    if (TARSO_FRAME* frame = GetMainFrame())
        frame->PostDeferredUpdate();
    doc->UpdateViewsUntilMessage();
}

void KGEN_VIEW::OnScale(double) {
    m_markers->DetachMarkers();
    // The first call brings the matrices to the present canvas before the scroll position is
    // converted; the second rebuilds them for the moved box and resets axes that do not scroll.
    ComputeMatrices();
    const D2POINT origin = DeviceToCanvasRect(std::max<LONG>(0, m_scrollPosition.x), std::max<LONG>(0, m_scrollPosition.y));
    const WRECT& canvas = CANVAS::Current();
    m_scrollOrigin = origin;
    // The box keeps the canvas's size and moves only its corner; canvas y runs upwards, so the
    // bottom is the top minus the height.
    m_visibleBox.Set(origin.x, origin.y, origin.x + canvas.Width(), origin.y - canvas.Height());
    ComputeMatrices();
}
