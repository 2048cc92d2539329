/*
 * Shows 24 presets as letter buttons and paints their samples a slice at a time. An update hands
 * each button in sight its preset's font, look and scale, and RenderSamples then renders one slice
 * per call, with g_renderIndex keeping the turn between calls. Button, label and menu ids run in
 * parallel, so an index from 0 to 23 leads to the matching ids, while the document counts the same
 * presets from 1. The frame caps its size at the form's and reports its placement to the settings.
 */
#include "app/PRESETS_VIEW.h"

#include <afxpriv.h>

#include "app/PREFERENCE.h"
#include "app/PRESETS_DOC.h"
#include "app/SETTINGS.h"
#include "app/TARSO_FRAME.h"
#include "lang/KStrings.h"
#include "render/LOOK.h"
#include "render/LOOK_LIBRARY.h"
#include "scene/FONT.h"
#include "scene/SCRIPT_MAPPER.h"
#include "scene/TYPEFACE.h"

namespace {
// The button at which the next search for unfinished work starts. It lives outside the class, so
// every PRESETS_VIEW shares it.
int g_renderIndex = 0;
// The index i is added to each base, so the three id ranges must stay consecutive and in the same
// order. OnPresetMenu relies on the gap between menu and button ids, 34101 - 34057 = 44.
const int kFirstButton = 34057;
const int kFirstLabel = 1033;
const int kFirstMenu = 34101;
}  // namespace

// ---- the frame ----

IMPLEMENT_DYNCREATE(PRESETS_FRAME, CHILD_FRAME)

BEGIN_MESSAGE_MAP(PRESETS_FRAME, CHILD_FRAME)
ON_WM_PARENTNOTIFY()
ON_WM_GETMINMAXINFO()
ON_WM_MOVE()
ON_WM_SIZE()
END_MESSAGE_MAP()

void PRESETS_FRAME::OnParentNotify(UINT message, LPARAM lParam) {
    // A click in the presets selects a preset; it is not a switch of windows to record.
    const UINT event = LOWORD(message);
    if ((event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN) && dynamic_cast<PRESETS_DOC*>(GetFrameDoc()))
        SkipNextActivation(TRUE);
    CHILD_FRAME::OnParentNotify(message, lParam);
}

// Caps how far the frame can be dragged at the form's full size plus the frame's own borders and
// caption.
void PRESETS_FRAME::OnGetMinMaxInfo(MINMAXINFO* info) {
    CHILD_FRAME::OnGetMinMaxInfo(info);
    // Windows can ask for these limits before the view exists, and then the base class's answer
    // stands.
    auto* view = dynamic_cast<PRESETS_VIEW*>(GetActiveView());
    if (!view || !view->GetSafeHwnd())
        return;
    CSize form = view->GetTotalSize();
    CRect frame(0, 0, form.cx, form.cy);
    CalcWindowRect(&frame, CWnd::adjustOutside);
    int width = frame.Width();
    int height = frame.Height();
    if (view->GetExStyle() & WS_EX_CLIENTEDGE) {
        width += GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL) + GetSystemMetrics(SM_CXEDGE);
        height += 8;
    }
    info->ptMaxTrackSize = CPoint(width, height);
}

// Uses the settings only if they already exist, so a move during startup does not create them and
// read the registry. FALSE means the placement is stored only once recording has been switched on.
void PRESETS_FRAME::OnMove(int x, int y) {
    CHILD_FRAME::OnMove(x, y);
    if (SETTINGS* settings = GetTarsoSettingsIfMade())
        settings->RecordStylesWindowPlacement(this, FALSE);
}

void PRESETS_FRAME::OnSize(UINT type, int cx, int cy) {
    CHILD_FRAME::OnSize(type, cx, cy);
    // Other size types, such as minimizing, record nothing here.
    if (type == SIZE_RESTORED || type == SIZE_MAXIMIZED) {
        if (SETTINGS* settings = GetTarsoSettingsIfMade())
            settings->RecordStylesWindowPlacement(this, FALSE);
    } else {
        debug_printf("Didn't size PRESETS FRAME\n");
    }
}

// Walks the button and label pairs, measured in screen coordinates, until an id is missing or a
// pair starts outside the client area. If the main client ends at 520 and the last whole pair at
// 480, a wanted bottom of 568 becomes 480.
void PRESETS_FRAME::FitToButtons() {
    auto* view = dynamic_cast<PRESETS_VIEW*>(GetActiveView());
    if (!view)
        return;
    // Scrolled controls would report shifted rectangles, so the form goes back to its top before
    // measuring.
    view->ScrollToPosition(CPoint(0, 0));
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    int lastBottom = -1, lastInside = -1;
    for (int k = 0;; k++) {
        CWnd* button = view->GetDlgItem(kFirstButton + k);
        CWnd* label = view->GetDlgItem(kFirstLabel + k);
        if (!button || !label)
            break;
        CRect b, l;
        button->GetWindowRect(&b);
        label->GetWindowRect(&l);
        lastBottom = b.bottom > l.bottom ? b.bottom : l.bottom;
        if (!client.PtInRect(b.TopLeft()) || !client.PtInRect(l.TopLeft()))
            break;
        if (b.bottom <= client.bottom && l.bottom <= client.bottom)
            lastInside = lastBottom;
    }
    // No pair was found, so the frame keeps its size.
    if (lastBottom < 0)
        return;
    CRect window;
    GetWindowRect(&window);
    int bottom = lastBottom + 8;
    CRect mainClient;
    if (TARSO_FRAME* main = GetMainFrame(); main && main->m_hWndMDIClient) {
        ::GetClientRect(main->m_hWndMDIClient, &mainClient);
        ::ClientToScreen(main->m_hWndMDIClient, reinterpret_cast<POINT*>(&mainClient.left));
        ::ClientToScreen(main->m_hWndMDIClient, reinterpret_cast<POINT*>(&mainClient.right));
        if (bottom > mainClient.bottom && lastInside >= 0)
            bottom = lastInside;
    }
    window.bottom = bottom;
    window.right += GetSystemMetrics(SM_CXVSCROLL);
    // SetWindowPos places a child window in its parent's client coordinates, but the rectangle so
    // far is in screen coordinates.
    CWnd* parent = GetParent();
    if (parent)
        parent->ScreenToClient(&window);
    SetWindowPos(nullptr, window.left, window.top, window.Width(), window.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the view ----

IMPLEMENT_DYNCREATE(PRESETS_VIEW, CFormView)

BEGIN_MESSAGE_MAP(PRESETS_VIEW, CFormView)
ON_COMMAND_RANGE(34101, 34125, OnPresetMenu)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
ON_WM_PARENTNOTIFY()
END_MESSAGE_MAP()

PRESETS_VIEW::PRESETS_VIEW() : CFormView(503) {}

// Null when there is no document or it is of another class; the callers test for that.
PRESETS_DOC* PRESETS_VIEW::GetPresetsDocument() const { return dynamic_cast<PRESETS_DOC*>(m_pDocument); }

// Matches exact widths only: 1024 gives 0.4, while 1280 or any other unlisted width gives 0.2.
double PRESETS_VIEW::SampleScaleFor(int screenWidth) {
    switch (screenWidth) {
    case 640: return 0.85;
    case 800: return 0.6;
    case 1024: return 0.4;
    case 1152: return 0.3;
    default: return 0.2;
    }
}

void PRESETS_VIEW::OnInitialUpdate() {
    EnableToolTips(TRUE);
    m_sampleScale = SampleScaleFor(GetSystemMetrics(SM_CXSCREEN));
    // The buttons and the scale must be ready before the base call below, because
    // CView::OnInitialUpdate calls OnUpdate, which already hands out samples.
    for (int i = 0; i < 24; i++) {
        m_buttons[i].Create(kFirstButton + i, this, 0x14, nullptr);
        m_buttons[i].SetRightCommand(kFirstMenu + i);
    }
    CFormView::OnInitialUpdate();
    if (CFrameWnd* frame = GetParentFrame()) {
        CSize form = GetTotalSize();
        CRect window(0, 0, form.cx, form.cy);
        frame->CalcWindowRect(&window, CWnd::adjustOutside);
        frame->SetWindowPos(nullptr, 0, 0, window.Width(), window.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Runs again after the resize, since the larger window may show buttons that the earlier
    // update skipped.
    RenderSamples(0);
}

void PRESETS_VIEW::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
    if (activate)
        if (auto* doc = GetPresetsDocument())
            doc->SetActiveView(this);
    CFormView::OnActivateView(activate, activated, deactivated);
}

// Ignores the hint, so any document update takes all visible samples afresh.
void PRESETS_VIEW::OnUpdate(CView*, LPARAM, CObject*) { RenderSamples(0); }

// Gives button i the font and look of preset i + 1. Either may be null and is passed on as it is;
// without a font or a keyboard layout the letters stay "A" and "a".
void PRESETS_VIEW::SetSample(int i) {
    PRESETS_DOC* doc = GetPresetsDocument();
    if (!doc)
        return;
    FONT* font = PRESETS_DOC::GetPresetFont(doc, i + 1);
    LOOK* look = PRESETS_DOC::GetPresetLook(doc, i + 1);
    // The script's own two letters ("A" and "a" for Latin faces).
    unsigned int first = 'A', second = 'a';
    if (font) {
        font->RefreshTypeface();
        TYPEFACE* face = font->GetFace();
        if (SCRIPT_MAPPER* keys = font->GetKeyboardLayout())
            keys->GetSampleChars(&first, &second, face ? face->m_charset : 0);
    }
    m_buttons[i].SetLetter(static_cast<int>(first & 0xFFFF), static_cast<int>(second & 0xFFFF), font, look,
                           GetPreference()->GetWindowColor(), m_sampleScale);
}

// Searches round the ring from g_renderIndex: starting at 22 it tries 22, 23, 0, 1 and so on to
// 21. A result of 1 means a slice was rendered and more may remain. Calling with 0 restarts the
// turn at button 0, so continuing work needs another value.
int PRESETS_VIEW::RenderSamples(int a) {
    if (a == 0) {
        CRect mine;
        GetWindowRect(&mine);
        for (int i = 0; i < 24; i++) {
            if (!m_buttons[i].GetSafeHwnd())
                continue;
            CRect r, both;
            m_buttons[i].GetWindowRect(&r);
            // Buttons outside the view's rectangle keep their old sample until a later call with 0
            // finds them in sight.
            if (both.IntersectRect(&r, &mine))
                SetSample(i);
        }
        g_renderIndex = 0;
    }
    CRect mine;
    GetWindowRect(&mine);
    for (int pass = 0; pass < 24; pass++) {
        const int i = (g_renderIndex + pass) % 24;
        if (!m_buttons[i].GetSafeHwnd())
            continue;
        // A sample scrolled out of sight waits until it is shown again.
        CRect r, both;
        m_buttons[i].GetWindowRect(&r);
        if (both.IntersectRect(&r, &mine) && m_buttons[i].NeedsRender()) {
            m_buttons[i].RenderSlice(a);
            // The turn passes on after one slice, so the visible samples progress together instead
            // of one after another.
            g_renderIndex = (i + 1) % 24;
            return 1;
        }
    }
    g_renderIndex = 0;
    return 0;
}

CString PRESETS_VIEW::ButtonTip(int i) const {
    PRESETS_DOC* doc = GetPresetsDocument();
    if (!doc || i < 0 || i >= 24)
        return CString();
    FONT* font = PRESETS_DOC::GetPresetFont(doc, i + 1);
    LOOK* look = PRESETS_DOC::GetPresetLook(doc, i + 1);
    CString tip;
    if (font) {
        CString size;
        format_double_text(size, font->m_size);
        tip = font->m_typeface + " " + size + " ";
        CString word;
        if (font->m_bold) {
            load_string(word, 2518);
            tip += word + " ";
        }
        if (font->m_italic) {
            load_string(word, 2519);
            tip += word + " ";
        }
    }
    if (look) {
        LOOK_LIBRARY* library = GetLookLibrary();
        // An equal look wins; the similar one is searched only when none is equal. A negative row
        // means not found.
        int row = library->FindEqual(look);
        BOOL similar = FALSE;
        if (row < 0) {
            row = library->FindSimilar(look);
            similar = row >= 0;
        }
        if (row >= 0) {
            CString label, name;
            load_string(label, 1616);
            load_string(name, LOOK_LIBRARY::GetRowNameId(row));
            tip += label + " " + name + (similar ? "*" : "");
        }
    }
    // Each part above brings its own trailing space, so the last one is removed here.
    tip.TrimRight();
    return tip.Left(79);
}

// Finds the button under a point given in client coordinates. The button id serves as both the
// tool id and the result, so moving to another button counts as a new tool; -1 means no tool.
int PRESETS_VIEW::OnToolHitTest(CPoint point, TOOLINFO* info) const {
    for (int i = 0; i < 24; i++) {
        if (!m_buttons[i].GetSafeHwnd())
            continue;
        CRect r;
        m_buttons[i].GetWindowRect(&r);
        ScreenToClient(&r);
        if (!r.PtInRect(point))
            continue;
        if (info) {
            info->hwnd = m_hWnd;
            info->uId = static_cast<UINT_PTR>(kFirstButton + i);
            info->rect = r;
            // The text must come from malloc, because MFC releases lpszText with free.
            info->lpszText = _strdup(ButtonTip(i));
        }
        return kFirstButton + i;
    }
    return -1;
}

// Turns the menu id back into its button id: 34103 - 44 = 34059, the third button.
void PRESETS_VIEW::OnPresetMenu(UINT id) {
    const int button = static_cast<int>(id) - 44;
    CWnd* control = GetDlgItem(button);
    CMenu menu;
    if (!control || !menu.LoadMenu(502))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    PRESETS_DOC* doc = GetPresetsDocument();
    const CString key = doc ? doc->GetKeyText(button) : CString();
    if (!key.IsEmpty()) {
        CString item;
        popup->GetMenuString(34049, item, MF_BYCOMMAND);
        // The key stands in the item's accelerator column.
        if (item.Find('\t') < 0)
            item += '\t';
        popup->ModifyMenu(34049, MF_BYCOMMAND | MF_STRING, 34049, item + key);
    }
    CRect r;
    control->GetWindowRect(&r);
    // The button owns the menu: its Apply and Set handlers make it the slot of its preset. What
    // it does not handle (Reset All Presets) goes the frame's way.
    const UINT chosen = popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, r.CenterPoint().x,
                                              r.CenterPoint().y, control);
    // The menu runs its own message loop, during which the button's window can be destroyed, so it
    // is checked again.
    if (!chosen || !::IsWindow(control->GetSafeHwnd()))
        return;
    if (!control->OnCmdMsg(chosen, CN_COMMAND, nullptr, nullptr))
        if (CFrameWnd* frame = GetParentFrame())
            frame->SendMessage(WM_COMMAND, chosen);
}

// FALSE leaves controls without an update handler as they are instead of disabling them.
LRESULT PRESETS_VIEW::OnIdleUpdate(WPARAM wParam, LPARAM) {
    if (IsWindowVisible())
        UpdateDialogControls(GetParentFrame(), FALSE);
    (void)wParam;
    return 0;
}

// Passes clicks on the buttons to the parent, so that PRESETS_FRAME::OnParentNotify can act on
// them.
void PRESETS_VIEW::OnParentNotify(UINT message, LPARAM lParam) {
    const UINT event = LOWORD(message);
    if (event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN)
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_PARENTNOTIFY, message, lParam);
    CFormView::OnParentNotify(message, lParam);
}
