/*
 * Arranges, shows and hides the MDI document windows from named layouts, whose items select
 * windows by document type, number, channel and visibility. Switching to a layout creates a
 * document for an item without a window, marks the frames the items match, places the marked ones,
 * then shows them and hides the rest; that order matters because placing skips unmarked frames.
 * The view_show and view_hide commands build a temporary item and go through the same item
 * methods. Rectangles stored in the settings take precedence over those of the layout. The working
 * list is made on first use and held until ReleaseLayoutList drops it.
 */
#include "app/LAYOUT_LIST.h"

#include <afxframe.h>

#include <set>

#include "app/CHILD_FRAME.h"
#include "app/DOC_MANAGER.h"
#include "app/PREFERENCE.h"
#include "app/SETTINGS.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_FRAME.h"
#include "app/TarsoSysvars.h"
#include "lang/KBindings.h"
#include "lang/KClass.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KPlayer.h"
#include "lang/KRect.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "render/HARDWARE.h"
#include "render/KGEN_DOC.h"
#include "render/RASTER.h"

IMPLEMENT_SERIAL(LAYOUT_ITEM, KOBJ, 1)
IMPLEMENT_KCLASS(LAYOUT_ITEM, "layi")
IMPLEMENT_SERIAL(LAYOUT, KOBJ, 1)
IMPLEMENT_KCLASS(LAYOUT, "layo")
IMPLEMENT_SERIAL(LAYOUT_LIST, KOBJ, 1)
IMPLEMENT_KCLASS(LAYOUT_LIST, "layl")

namespace {

const char kGraphicCompose[] = "Graphic Compose";

// The pointer object is allocated once and never deleted, so no destructor runs for it at program
// exit; ReleaseLayoutList drops the reference it holds. The accessors below work the same way.
KPTR<LAYOUT_LIST>& WorkingList() {
    static auto* list = new KPTR<LAYOUT_LIST>;
    return *list;
}
KPTR<LAYOUT_LIST>& UserList() {
    static auto* list = new KPTR<LAYOUT_LIST>;
    return *list;
}
KPTR<LAYOUT_LIST>& MergedList() {
    static auto* list = new KPTR<LAYOUT_LIST>;
    return *list;
}

// What view_show and view_hide last did per type, for the undo records of windows without frames.
std::set<int>& ShownViews() {
    static auto* shown = new std::set<int>;
    return *shown;
}

CWnd* MdiClient() {
    TARSO_FRAME* main = GetMainFrame();
    return main && main->m_hWndMDIClient ? CWnd::FromHandle(main->m_hWndMDIClient) : nullptr;
}

double CanvasAspect() {
    const double aspect = RASTER::Current().aspect;
    // Falls back to 4:3 when the raster has no usable aspect, so that fitting never works with a
    // zero or negative ratio.
    return aspect > 0 ? aspect : 4.0 / 3.0;
}

// The frame a document shows in, as a child frame.
CHILD_FRAME* LayoutFrameOf(TARSO_DOC* doc) { return doc ? dynamic_cast<CHILD_FRAME*>(doc->GetFrame()) : nullptr; }

void ActivateEnabled(CHILD_FRAME* frame) {
    // A disabled frame is enabled only for the length of the activation and ends up disabled
    // again.
    const BOOL disabled = !frame->IsWindowEnabled();
    if (disabled)
        frame->EnableWindow(TRUE);
    frame->MDIActivate();
    if (disabled)
        frame->EnableWindow(FALSE);
}

}  // namespace

// ---- LAYOUT_ITEM ----

LAYOUT_ITEM::LAYOUT_ITEM() : KOBJ(KCLASS_RECORD(LAYOUT_ITEM)) {}

LAYOUT_ITEM::LAYOUT_ITEM(int type, const RECT& rect, int channel, int which, int number, int all)
    : KOBJ(KCLASS_RECORD(LAYOUT_ITEM)), m_type(type), m_rect(rect), m_channel(channel), m_which(which),
      m_number(number), m_all(all) {}

BOOL LAYOUT_ITEM::Matches(TARSO_DOC* doc, CWnd* frame) const {
    if (!doc)
        return FALSE;
    // Number 0 puts no limit on the document's number.
    if (m_number && m_number != doc->m_number)
        return FALSE;
    // Either type may match: where GetDocType() and m_docType differ, the document answers to
    // both.
    if (m_type != doc->GetDocType() && m_type != doc->m_docType)
        return FALSE;
    // Channel 3 means the channel of the current title, and nothing matches when there is none.
    // Channels 0 and 1 are taken literally; 2 accepts a document of any channel.
    if (m_channel == 3) {
        KGEN_DOC* current = FindCurrentKgenDoc();
        if (!current || current->m_channel != doc->m_channel)
            return FALSE;
    } else if ((m_channel == 0 || m_channel == 1) && m_channel != doc->m_channel) {
        return FALSE;
    }
    // Without a number and without m_all, channels 2 and 3 narrow the match to the single document
    // FindDoc returns for the type. Types -5 and -6 are exempt from this.
    if (!m_all && !m_number && (m_channel == 2 || m_channel == 3) && m_type != -5 && m_type != -6 &&
        GetDocManager()->FindDoc(m_type, 0) != doc)
        return FALSE;
    // From here on only the window's state counts: 1 accepts a hidden, minimised or missing frame,
    // 2 does so for documents of type -6 alone, and otherwise the frame must be visible and not
    // minimised.
    if (m_which == 1)
        return TRUE;
    if (m_which == 2 && doc->GetDocType() == -6)
        return TRUE;
    if (!frame)
        frame = doc->GetFrame();
    return frame && frame->GetSafeHwnd() && frame->IsWindowVisible() && !frame->IsIconic();
}

BOOL LAYOUT_ITEM::MatchesFrame(CHILD_FRAME* frame) const { return frame && Matches(frame->GetFrameDoc(), frame); }

BOOL LAYOUT_ITEM::HasWindow() const {
    // The probe copies the item but sets m_which to 1, so a hidden or minimised window counts as
    // existing. With the item's own m_which, EnsureWindows could create a second document for a
    // window that is merely hidden.
    LAYOUT_ITEM any(m_type, m_rect, m_channel, 1, m_number, m_all);
    return CHILD_FRAME_ITERATOR(&any, FALSE, FALSE, FALSE).Count() > 0;
}

TARSO_DOC* LAYOUT_ITEM::CreateDocument() const {
    // Types -5 and -6 are both created as type 1; only the second argument to CreateDoc tells them
    // apart, 1 for -6 and 0 otherwise. Channel 1 stays 1, while 0, 2 and 3 all create in channel
    // 0.
    const int type = m_type == -5 || m_type == -6 ? 1 : m_type;
    const int channel = m_channel == 1 ? 1 : 0;
    return GetDocManager()->CreateDoc(type, m_type == -6 ? 1 : 0, channel, FALSE);
}

int LAYOUT_ITEM::CountWindows() const { return CHILD_FRAME_ITERATOR(const_cast<LAYOUT_ITEM*>(this), FALSE, FALSE, FALSE).Count(); }

void LAYOUT_ITEM::ShowWindows(BOOL show) const {
    CHILD_FRAME_ITERATOR frames(const_cast<LAYOUT_ITEM*>(this), m_all != 0, FALSE, FALSE);
    while (CHILD_FRAME* frame = frames.Next()) {
        ShowFrame(frame, show);
        // The stamp is renewed when a frame is hidden as well as when it is shown.
        frame->m_activationStamp = next_kobj_id();
    }
}

void LAYOUT_ITEM::Arrange() const {
    auto* self = const_cast<LAYOUT_ITEM*>(this);
    CHILD_FRAME_ITERATOR frames(self, FALSE, FALSE, FALSE);
    const int n = frames.Count();
    if (n == 0)
        return;
    TARSO_FRAME* main = GetMainFrame();
    // With several windows, the active one is first raised to the top of the z-order without being
    // activated. The bottom-up pass below then reaches it last, and it lies in front at the end of
    // the cascade.
    if (n >= 2 && main) {
        CMDIChildWnd* active = main->MDIGetActive();
        while (CHILD_FRAME* frame = frames.Next())
            if (frame == active) {
                frame->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                break;
            }
    }
    CRect rect(m_rect);
    // A rectangle stored in the settings replaces the item's own. Types 1, -5 and -6 share the
    // graphic box, type 6 has the styles box, and other types keep m_rect.
    if (SETTINGS* settings = GetTarsoSettings()) {
        KBOX* stored = nullptr;
        if (m_type == 1 || m_type == -5 || m_type == -6)
            stored = settings->m_windows->m_graphicBox;
        else if (m_type == 6)
            stored = settings->m_windows->m_stylesBox;
        if (stored)
            rect = CRect(stored->m_left, stored->m_top, stored->m_right, stored->m_bottom);
    }
    const int dx = GetSystemMetrics(SM_CXSIZE);
    const int dy = GetSystemMetrics(SM_CYSIZE);
    CHILD_FRAME_ITERATOR first(self, FALSE, FALSE, FALSE);
    // Leaves room for the cascade steps, so that the last window still ends at the original right
    // and bottom edges. With three windows, a step of 30 and a width of 600, each is 540 wide at
    // offsets 0, 30 and 60, and the last ends at 600. Frames of fixed size are not shrunk. Next()
    // has a frame to return here because n is at least 1.
    if (!first.Next()->IsFixedSize()) {
        rect.right -= (n - 1) * dx;
        rect.bottom -= (n - 1) * dy;
    }
    CHILD_FRAME_ITERATOR bottomUp(self, TRUE, FALSE, FALSE);
    while (CHILD_FRAME* frame = bottomUp.Next()) {
        // MarkWindows sets this mark during a layout switch. ShowView calls Arrange without
        // marking, so there the mark the frame already carries decides.
        if (!frame->m_layoutMark)
            continue;
        RestoreFrame(frame);
        // Windows are placed hidden and shown by a later step, ShowMarkedWindows or ShowWindows,
        // so a caller of Arrange must follow it with one of these. Type 5 is moved but keeps its
        // size.
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW;
        if (m_type == 5)
            flags |= SWP_NOSIZE;
        frame->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), flags);
        rect.OffsetRect(dx, dy);
    }
}

// ---- LAYOUT ----

LAYOUT::LAYOUT() : KOBJ(KCLASS_RECORD(LAYOUT)) {}

// Has to run before MarkWindows, so that the frames of new documents get marked as well.
void LAYOUT::EnsureWindows() {
    for (KPTR<LAYOUT_ITEM>& item : m_items)
        if (item && !item->HasWindow())
            item->CreateDocument();
}

void LAYOUT::MarkWindows() {
    CHILD_FRAME_ITERATOR frames(nullptr, FALSE, FALSE, FALSE);
    while (CHILD_FRAME* frame = frames.Next()) {
        // Each frame's mark is reset first, which clears what an earlier layout left; one matching
        // item is enough to set it again.
        frame->m_layoutMark = 0;
        for (KPTR<LAYOUT_ITEM>& item : m_items)
            if (item && item->MatchesFrame(frame))
                frame->m_layoutMark = 1;
    }
}

void LAYOUT::ArrangeAll() {
    for (KPTR<LAYOUT_ITEM>& item : m_items)
        if (item)
            item->Arrange();
}

void LAYOUT::ShowMarkedWindows() {
    CHILD_FRAME_ITERATOR frames(nullptr, TRUE, FALSE, FALSE);
    // Unmarked frames are hidden here, so windows outside the layout disappear with the switch.
    while (CHILD_FRAME* frame = frames.Next())
        ShowFrame(frame, frame->m_layoutMark != 0);
}

BOOL LAYOUT::ActivateLast() {
    // FALSE, for an empty list, a null last item or no matching frame, tells SwitchLayout to
    // choose another window to activate.
    if (m_items.empty() || !m_items.back())
        return FALSE;
    CHILD_FRAME_ITERATOR frames(m_items.back(), FALSE, FALSE, FALSE);
    if (CHILD_FRAME* frame = frames.Next()) {
        ActivateEnabled(frame);
        return TRUE;
    }
    return FALSE;
}

void LAYOUT::ActivateFirstVisible() {
    CHILD_FRAME_ITERATOR frames(nullptr, FALSE, FALSE, TRUE);
    // The frame found supplies only a document type; ActivateDoc picks the document of that type
    // itself.
    if (CHILD_FRAME* frame = frames.Next())
        if (TARSO_DOC* doc = frame->GetFrameDoc())
            GetDocManager()->ActivateDoc(doc->GetDocType(), 0);
}

// ---- LAYOUT_LIST ----

LAYOUT_LIST::LAYOUT_LIST() : KOBJ(KCLASS_RECORD(LAYOUT_LIST)) {}

LAYOUT* LAYOUT_LIST::FindLayout(const char* name) const {
    // Entries can be null, since RecalcLayout enlarges the list to seven slots and fills only the
    // first. The returned pointer stays owned by the list.
    for (const KPTR<LAYOUT>& layout : m_layouts)
        if (layout && layout->m_name == name)
            return layout;
    return nullptr;
}

BOOL LAYOUT_LIST::FitRect(RECT& rect) const { return rect_fit_aspect(rect, CanvasAspect()); }

void LAYOUT_LIST::RecalcLayout(BOOL keepName) {
    // Saved first because m_currentName is assigned again at the end.
    const CString name = m_currentName;
    if (m_layouts.size() < 7)
        m_layouts.resize(7);
    // Without a main window the client rectangle stays empty, the inner one comes out with
    // negative sizes, and the fitting below is skipped.
    m_clientRect.SetRectEmpty();
    if (TARSO_FRAME* main = GetMainFrame(); main && main->GetSafeHwnd())
        main->GetClientRect(&m_clientRect);
    const int w = m_clientRect.Width();
    const int h = m_clientRect.Height();
    const int side = GetSystemMetrics(SM_CXFRAME);
    const int top = GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSIZE);
    const int bottom = GetSystemMetrics(SM_CYFRAME);
    // This is the graphic window's client area, inside the margins and its own border and caption.
    // The aspect is fitted to it and the border added back afterwards, so the ratio holds for the
    // picture and not for the whole window. With side 4, top 24, bottom 4 and a client area of
    // 1000 by 700, it is (12, 32, 840, 596) before fitting. If fitting changed nothing, the window
    // would be (8, 8, 844, 600) and the presets would run from 852 to 992.
    CRect inner(8 + side, 8 + top, w - 156 - side, h - 100 - bottom);
    if (inner.Width() > 0 && inner.Height() > 0)
        FitRect(inner);
    m_graphicClientRect = inner;
    m_graphicRect = CRect(inner.left - side, inner.top - top, inner.right + side, inner.bottom + bottom);
    m_presetsRect = CRect(m_graphicRect.right + 8, m_clientRect.top + 8, m_clientRect.right - 8, m_graphicRect.bottom);
    m_styleRect = CRect(8, m_graphicRect.top, 174, m_graphicRect.top + 470);

    KPTR<LAYOUT> compose(new LAYOUT);
    compose->m_name = kGraphicCompose;
    compose->m_activateLast = 1;
    // The order of the items matters: m_activateLast activates the last one, so the type -6 window
    // must follow the presets.
    compose->m_items.emplace_back(new LAYOUT_ITEM(6, m_presetsRect, 2, 1, 0, 1));
    compose->m_items.emplace_back(new LAYOUT_ITEM(-6, m_graphicRect, 0, 1, 0, 1));
    // Only slot 0 is rebuilt; layouts in the other slots stay as they are.
    m_layouts[0] = compose;
    m_currentName = keepName && !name.IsEmpty() ? name : CString(kGraphicCompose);
}

void LAYOUT_LIST::SwitchLayout() {
    LAYOUT* layout = FindLayout(m_currentName);
    if (!layout)
        return;
    // Keeps the layout alive to the end of the switch, even if its slot in the list is given
    // another layout meanwhile.
    KPTR<LAYOUT> hold(layout);
    CWaitCursor wait;
    CWnd* client = MdiClient();
    // Redrawing stays off until all windows are placed and one is activated, so the intermediate
    // positions are not painted. Each path from here must reach the SetRedraw(TRUE) below.
    if (client)
        client->SetRedraw(FALSE);
    m_switching = 1;
    // Looked up before EnsureWindows, as creating documents may change which one is found.
    m_remembered = GetDocManager()->FindDoc(0, 0);
    SETTINGS* settings = GetTarsoSettings();
    // Read before the windows change; it decides whether the end of the switch sets the default
    // visibility and records the placements.
    const BOOL boxMissing = !settings->m_windows->m_graphicBox || !settings->m_windows->m_stylesBox;
    layout->EnsureWindows();
    layout->MarkWindows();
    layout->ArrangeAll();
    layout->ShowMarkedWindows();
    // If the layout does not ask for its last item, or that item has no window, the remembered
    // document is activated when its frame is visible, else the first visible frame. A null
    // m_remembered yields a null frame and is not dereferenced.
    if (!(layout->m_activateLast && layout->ActivateLast())) {
        CHILD_FRAME* frame = LayoutFrameOf(m_remembered);
        if (frame && frame->IsWindowVisible())
            GetDocManager()->ActivateDoc(m_remembered->GetDocType(), 0);
        else
            layout->ActivateFirstVisible();
    }
    m_switching = 0;
    if (client) {
        client->SetRedraw(TRUE);
        // Erased as well: a window shown while updates were locked (the presets left open at the
        // last exit) has only its background to paint what lies between its controls.
        client->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
    if (boxMissing) {
        // The bodies themselves: a switch may run inside a command already.
        cmd_view_show(-6, 0, 3, 0, 1);
        cmd_view_hide(6, 0, 3, 0);
        if (KGEN_DOC* title = FindCurrentKgenDoc())
            settings->RecordWindowPlacement(title->GetFrame(), TRUE);
        if (TARSO_DOC* presets = GetDocManager()->FindDoc(6, 0))
            settings->RecordStylesWindowPlacement(presets->GetFrame(), TRUE);
    }
}

void LAYOUT_LIST::ApplyCurrentLayout() {
    m_currentName = GetPreference()->m_startupLayout;
    // An unknown name from the preferences falls back to the layout RecalcLayout puts in slot 0.
    if (!FindLayout(m_currentName))
        m_currentName = kGraphicCompose;
    SwitchLayout();
    SETTINGS* settings = GetTarsoSettings();
    // The switch shows the windows of the layout whatever the settings say, so those recorded as
    // closed are hidden afterwards.
    if (settings->m_windows->m_graphicWindow == 0)
        cmd_view_hide(-6, 0, 0, 1);
    if (settings->m_windows->m_stylesWindow == 0)
        cmd_view_hide(6, 0, 0, 1);
    // Recorded last, so that the placements reflect the hiding above.
    if (KGEN_DOC* title = FindCurrentKgenDoc())
        settings->RecordWindowPlacement(title->GetFrame(), TRUE);
    if (TARSO_DOC* presets = GetDocManager()->FindDoc(6, 0))
        settings->RecordStylesWindowPlacement(presets->GetFrame(), TRUE);
}

void LAYOUT_LIST::ShowView(int type, BOOL show, BOOL activate, int channel, int which, int number, int all) {
    KPTR<LAYOUT_ITEM> item(new LAYOUT_ITEM(type, CRect(), channel, which, number, all));
    // This also runs when hiding: a type without a window gets its document created first and its
    // window hidden next.
    if (!item->HasWindow()) {
        TARSO_DOC* doc = item->CreateDocument();
        if (!doc)
            return;
        // The item was built with an empty rectangle, so the new document's own is used unless
        // Arrange finds a stored box for the type.
        item->m_rect = doc->GetFrameRect();
        item->Arrange();
    }
    item->ShowWindows(show);
    if (show && activate) {
        CHILD_FRAME_ITERATOR frames(item, FALSE, FALSE, FALSE);
        if (CHILD_FRAME* frame = frames.Next())
            ActivateEnabled(frame);
    }
    if (TARSO_FRAME* main = GetMainFrame())
        main->CenterGraphicView();
}

LAYOUT_LIST* GetLayoutList() {
    KPTR<LAYOUT_LIST>& list = WorkingList();
    if (!list) {
        // The list is stored before it is computed, so a nested call during RecalcLayout gets this
        // same list rather than making another.
        list = new LAYOUT_LIST;
        list->RecalcLayout(FALSE);
    }
    return list;
}

void ReleaseLayoutList() {
    WorkingList() = nullptr;
    UserList() = nullptr;
    MergedList() = nullptr;
    ShownViews().clear();
}

// ---- the two window commands of the menu ----

BEGIN_MESSAGE_MAP(LAYOUT_COMMANDS, CCmdTarget)
ON_COMMAND(34143, OnProgramWindow)
ON_UPDATE_COMMAND_UI(34143, OnUpdateProgramWindow)
ON_COMMAND(34006, OnPresetsWindow)
ON_UPDATE_COMMAND_UI(34006, OnUpdatePresetsWindow)
ON_COMMAND(34150, OnMacroWindow)
ON_UPDATE_COMMAND_UI(34150, OnUpdateMacroWindow)
END_MESSAGE_MAP()

namespace {
BOOL ShownNormally(int type, int channel) {
    // The item accepts windows in any state and IsNormalVisible does the judging; one normally
    // visible frame is enough.
    LAYOUT_ITEM item(type, CRect(), channel, 1, 0, 1);
    CHILD_FRAME_ITERATOR frames(&item, FALSE, FALSE, FALSE);
    while (CHILD_FRAME* frame = frames.Next())
        if (IsNormalVisible(frame))
            return TRUE;
    return FALSE;
}

void ToggleView(int type, int channel, const char* keyword) {
    CString text;
    if (ShownNormally(type, channel))
        text.Format("view_hide type=%d channel=%s all=1", type, keyword);
    else
        text.Format("view_show type=%d channel=%s all=1 activate=1", type, keyword);
    // Runs as command text instead of a direct call. With the program window hidden, the text is
    // "view_show type=-6 channel=current all=1 activate=1".
    execute_command_text(text);
}
}  // namespace

void LAYOUT_COMMANDS::OnProgramWindow() { ToggleView(-6, 3, "current"); }
void LAYOUT_COMMANDS::OnUpdateProgramWindow(CCmdUI* cmd) { cmd->SetCheck(ShownNormally(-6, 3)); }
void LAYOUT_COMMANDS::OnPresetsWindow() { ToggleView(6, 3, "current"); }
void LAYOUT_COMMANDS::OnUpdatePresetsWindow(CCmdUI* cmd) { cmd->SetCheck(ShownNormally(6, 2)); }
namespace {
// Whether a window above the frame among the document windows hides any of it.
BOOL IsCovered(CWnd* frame) {
    CRect own;
    frame->GetWindowRect(&own);
    // GW_HWNDPREV climbs the z-order among the siblings and returns null above the topmost. Hidden
    // and minimised windows cover nothing and are skipped.
    for (HWND above = ::GetWindow(frame->GetSafeHwnd(), GW_HWNDPREV); above; above = ::GetWindow(above, GW_HWNDPREV)) {
        if (!::IsWindowVisible(above) || ::IsIconic(above))
            continue;
        CRect theirs, common;
        ::GetWindowRect(above, &theirs);
        // Edges that only touch do not count: a window starting at x 400 does not cover one whose
        // right edge is 400.
        if (common.IntersectRect(own, theirs))
            return TRUE;
    }
    return FALSE;
}

// The macro editor is shown and no window hides any of it.
BOOL MacroEditorInFront() {
    LAYOUT_ITEM item(2, CRect(), 2, 1, 0, 1);
    CHILD_FRAME_ITERATOR frames(&item, FALSE, FALSE, FALSE);
    while (CHILD_FRAME* frame = frames.Next())
        if (IsNormalVisible(frame) && !IsCovered(frame))
            return TRUE;
    return FALSE;
}
}  // namespace

// The macro editor: view_show leaves its type alone, so the menu shows and hides it here. Shown
// but covered, it comes to the front; only shown in front does the item hide it.
void LAYOUT_COMMANDS::OnMacroWindow() {
    const BOOL shown = ShownNormally(2, 2);
    if (shown && !MacroEditorInFront()) {
        GetLayoutList()->ShowView(2, TRUE, TRUE, CHANNEL_ANY, 1, 0, 0);
        return;
    }
    // A document is created only when there is none yet; a hidden editor is shown again with the
    // document it has.
    if (!shown && !get_macro_doc(0))
        GetDocManager()->CreateDoc(2, 0, CHANNEL_CURRENT, TRUE);
    // Reached either hidden, which shows and activates the window, or shown in front, which hides
    // it.
    GetLayoutList()->ShowView(2, !shown, !shown, CHANNEL_ANY, 1, 0, 0);
}
void LAYOUT_COMMANDS::OnUpdateMacroWindow(CCmdUI* cmd) { cmd->SetCheck(ShownNormally(2, 2)); }

// ---- the commands ----

int cmd_view_show(int type, int number, int channel, int all, int activate) {
    // Noted before the tests below, so view_shown also answers TRUE for the types this command
    // leaves alone.
    ShownViews().insert(type);
    switch (type) {
    // These types report success without touching any window.
    case 2: case 4: case 5: case 7: case 11: case 13: case 17: case 18:
        return 1;
    case 16: {
        CString reason;
        if (!PREFERENCE::CanUseMotion(reason)) {
            // An empty reason refuses without a message.
            if (!reason.IsEmpty())
                AfxMessageBox(reason);
            return 0;
        }
        break;
    }
    default:
        break;
    }
    if (!GetMainFrame() || !GetMainFrame()->GetSafeHwnd()) {
        // No windows: the document found becomes the current one of its type.
        DOC_ITERATOR docs(type, number, channel, !all, "");
        // Matches are noted in turn, so with several the last one ends up current. Without
        // activate, nothing changes.
        while (TARSO_DOC* doc = docs.Next()) {
            if (!activate)
                continue;
            GetDocManager()->NoteActiveDoc(doc, FALSE);
            if (auto* title = dynamic_cast<KGEN_DOC*>(doc))
                SetCurrentKgenDoc(title);
        }
        return 1;
    }
    // The flag must be lowered again on each path, so a return placed between these two calls
    // would leave it raised.
    SetViewShowRunning(TRUE);
    GetLayoutList()->ShowView(type, TRUE, activate, channel, 1, number, all);
    SetViewShowRunning(FALSE);
    return 1;
}

int cmd_view_hide(int type, int number, int channel, int all) {
    ShownViews().erase(type);
    if (GetMainFrame() && GetMainFrame()->GetSafeHwnd())
        GetLayoutList()->ShowView(type, FALSE, FALSE, channel, 1, number, all);
    return 1;
}

BOOL view_shown(int type) { return ShownViews().count(type) ? TRUE : FALSE; }

int cmd_window(int function, const char*) {
    // Only function 7 does anything, and only if a working list exists; this never creates one.
    // Other functions also return 1.
    if (function == 7 && WorkingList())
        WorkingList()->SwitchLayout();
    return 1;
}

namespace {

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

int cmd_view_show_wrapper(KVAL* a, int) {
    // The result goes back in a[0], over the first argument; the arguments are all read before
    // that happens.
    kval_set_int(cmd_view_show(kval_int(&a[0]), kval_int(&a[1]), kval_int(&a[2]), kval_int(&a[3]), kval_int(&a[4])),
                 &a[0]);
    return 0;
}

int cmd_view_hide_wrapper(KVAL* a, int) {
    kval_set_int(cmd_view_hide(kval_int(&a[0]), kval_int(&a[1]), kval_int(&a[2]), kval_int(&a[3])), &a[0]);
    return 0;
}

int cmd_window_wrapper(KVAL* a, int) {
    kval_set_int(cmd_window(kval_int(&a[0]), a[1].StringChars()), &a[0]);
    return 0;
}

int LayoutListGet(KVAL* value, SYSVAR_DESC*) {
    KPTR<LAYOUT_LIST>& user = UserList();
    // The variable reads as the user's own list, created empty on first use, and not as the
    // working list.
    if (!user)
        user = new LAYOUT_LIST;
    kval_set_object(user, value);
    return 1;
}

int LayoutListSet(KVAL* value, SYSVAR_DESC*) {
    auto* list = dynamic_cast<LAYOUT_LIST*>(value->Object());
    // A value that is not a layout list is refused with 0 before anything is changed.
    if (!list)
        return 0;
    UserList() = list;
    KPTR<LAYOUT_LIST> merged(new LAYOUT_LIST);
    merged->RecalcLayout(FALSE);
    // RecalcLayout was needed for the rectangles; its layouts make way for the working list's,
    // followed by the user's. FindLayout returns the first match, so on a shared name the working
    // list's layout wins. The layouts are shared, not copied.
    merged->m_layouts.clear();
    for (const KPTR<LAYOUT>& layout : GetLayoutList()->m_layouts)
        merged->m_layouts.push_back(layout);
    for (const KPTR<LAYOUT>& layout : list->m_layouts)
        merged->m_layouts.push_back(layout);
    MergedList() = merged;
    return 1;
}

const K_BINDING kLayoutBindings[] = {
    {"view_show", cmd_view_show_wrapper, ROUTINE(cmd_view_show), nullptr},
    {"view_hide", cmd_view_hide_wrapper, ROUTINE(cmd_view_hide), nullptr},
    {"window", cmd_window_wrapper, ROUTINE(cmd_window), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

// A change of video standard changes the canvas aspect: the default rectangles are computed anew
// and the current layout is applied again. There is nothing to arrange without the main window.
static void ResetLayoutsForStandard() {
    TARSO_FRAME* main = GetMainFrame();
    if (!main || !main->GetSafeHwnd())
        return;
    // TRUE keeps the current layout's name, so the switch below applies the same layout with the
    // new rectangles.
    GetLayoutList()->RecalcLayout(TRUE);
    // The window command's body itself: a standard changes inside the hardware command.
    cmd_window(7, "");
}

void register_layout_commands() {
    // Lets the hardware code call back into the layouts when the standard changes.
    HARDWARE::s_resetLayoutHook = ResetLayoutsForStandard;
    k_plug_commands(kLayoutBindings);
    k_plug_sysvar("layout_list", LayoutListGet, LayoutListSet, nullptr);
}
