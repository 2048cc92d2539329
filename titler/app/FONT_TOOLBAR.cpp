/*
 * Keeps a toolbar's face list and size field in step with the font of the current style document.
 * An edit goes from the controls through UpdateData into m_face and m_currentSize; ApplyFont then
 * passes on only what differs and reads the style's font back. In the other direction, the idle
 * update reloads the controls when the style has another font object, and it also carries out a
 * size edit marked when the field lost the focus. While g_applying is set the handlers apply
 * nothing, so the reading back cannot start a second change.
 */
#include "app/FONT_TOOLBAR.h"

#include <afxdlgs.h>
#include <commctrl.h>

#include <cmath>

#include "app/DOC_MANAGER.h"
#include "app/STYLE_DOC.h"
#include "app/TARSO_APP.h"
#include "lang/KClass.h"
#include "lang/KUtil.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "scene/FONT.h"
#include "scene/FONT_NAME_LIST.h"

IMPLEMENT_DYNCREATE(TARSO_DIALOG_BAR, CDialogBar)

namespace {

constexpr const char* kSubstituteFace = "Arial";
constexpr DWORD kBarStyle = 0x50002834;
// Set while ApplyFont runs: the controls' own notifications then change nothing.
BOOL g_applying = FALSE;

// Stock fonts belong to the system, so the controls can share the handle and nobody has to delete
// it.
HFONT GuiFont() {
    HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
    return static_cast<HFONT>(font ? font : ::GetStockObject(ANSI_VAR_FONT));
}

// The destructor clears the flag on every way out of the scope. It is a flag and not a count, so
// guards must not be nested: the inner one would clear it too early.
struct ApplyGuard {
    ApplyGuard() { g_applying = TRUE; }
    ~ApplyGuard() { g_applying = FALSE; }
};

}  // namespace

// ---- FACE_COMBO ----

BEGIN_MESSAGE_MAP(FACE_COMBO, CComboBox)
ON_CONTROL_REFLECT_EX(CBN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

BOOL FACE_COMBO::OnSelChange() {
    const int selected = GetCurSel();
    if (selected == CB_ERR)
        m_currentText = kSubstituteFace;
    else
        GetLBText(selected, m_currentText);
    // The bar handles the change too.
    return FALSE;
}

// ---- FONT_TOOLBAR ----

BEGIN_MESSAGE_MAP(FONT_TOOLBAR, CToolBar)
ON_CBN_SELCHANGE(IDC_FACE_LIST, OnFaceChange)
ON_CBN_SELENDOK(IDC_FACE_LIST, OnFaceEnded)
ON_COMMAND(IDCANCEL, OnCancelBar)
ON_COMMAND(IDOK, OnOkBar)
ON_EN_KILLFOCUS(IDC_SIZE_FIELD, OnSizeLeft)
ON_NOTIFY(UDN_DELTAPOS, IDC_SIZE_SPIN, OnSpinStep)
END_MESSAGE_MAP()

FONT_TOOLBAR::FONT_TOOLBAR() = default;

FONT_TOOLBAR::~FONT_TOOLBAR() { m_styleFont = nullptr; }

BOOL FONT_TOOLBAR::IsApplying() { return g_applying; }

BOOL FONT_TOOLBAR::Create(CWnd* frame) {
    static const UINT kButtons[] = {CMD_FACE_PLACE,   CMD_SIZE_PLACE,  CMD_SPIN_PLACE, CMD_FONT_BROWSER,
                                    CMD_LOOK_BROWSER, CMD_LOOK_EDITOR, ID_SEPARATOR,   CMD_BOLD,
                                    CMD_ITALIC,       CMD_UNDERLINE};
    // The bar has to exist first, as the three controls are created as its children.
    if (!CToolBar::Create(frame, kBarStyle, FONT_TOOLBAR_ID) || !LoadBitmap(FONT_TOOLBAR_BITMAP) ||
        !SetButtons(kButtons, 10))
        return FALSE;
    const CRect place(0, 0, 10, 10);
    if (!m_faceList.Create(WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST,
                           CRect(0, 0, 150, 250), this, IDC_FACE_LIST))
        return FALSE;
    if (!m_sizeField.CreateEx(0, "EDIT", "", WS_CHILD | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, place, this, IDC_SIZE_FIELD))
        return FALSE;
    if (!m_spin.CreateEx(0, UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE | UDS_NOTHOUSANDS | UDS_ARROWKEYS | UDS_SETBUDDYINT,
                         place, this, IDC_SIZE_SPIN))
        return FALSE;
    m_sizeField.SetStepInt(1);
    m_sizeField.SetRangeInt(1, 1000);
    // The low word is the upper limit, 1000, and the high word the lower one, 1.
    m_spin.SendMessage(UDM_SETRANGE, 0, MAKELPARAM(1000, 1));
    m_spin.SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_sizeField.m_hWnd));
    m_faceList.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GuiFont()));
    m_sizeField.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GuiFont()));
    FillFaceList();
    // The last argument is the picture's index. It is one less than the button's because
    // SetButtons gives the separator at place 6 no picture.
    SetButtonInfo(7, CMD_BOLD, TBBS_CHECKBOX, 6);
    SetButtonInfo(8, CMD_ITALIC, TBBS_CHECKBOX, 7);
    SetButtonInfo(9, CMD_UNDERLINE, TBBS_CHECKBOX, 8);
    m_sizeField.SetReportId(CMD_SIZE_PLACE);
    Layout(::GetSystemMetrics(SM_CXVSCROLL) + 8);
    return TRUE;
}

void FONT_TOOLBAR::Layout(int spinWidth) {
    SetBarStyle(GetBarStyle() | CBRS_ALIGN_TOP);
    const struct {
        int width;
        UINT id;
        CWnd* control;
    } places[] = {{150, IDC_FACE_LIST, &m_faceList}, {40, IDC_SIZE_FIELD, &m_sizeField},
                  {spinWidth, IDC_SIZE_SPIN, &m_spin}};
    // For a separator the last argument is a width in pixels, which reserves the room a control is
    // laid over.
    for (int i = 0; i < 3; i++)
        SetButtonInfo(i, places[i].id, TBBS_SEPARATOR, places[i].width);
    // A second loop is needed because widening one place shifts those after it; the rectangles are
    // right only once all three widths are set.
    for (int i = 0; i < 3; i++) {
        CRect r;
        GetItemRect(i, &r);
        if (places[i].control == &m_faceList)
            r.bottom = r.top + 250;  // the dropped list
        places[i].control->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(),
                                        SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

void FONT_TOOLBAR::FillFaceList() {
    FONT_NAME_LIST faces(1);
    faces.FillComboBox(m_faceList.m_hWnd);
    ShowFace(m_face);
}

void FONT_TOOLBAR::ShowFace(const CString& face) {
    // SelectString accepts a prefix, so "Arial" could select "Arial Black"; the lengths 5 and 11
    // then differ and the substitute face is chosen.
    if (face.IsEmpty() || m_faceList.SelectString(-1, face) == CB_ERR ||
        m_faceList.GetWindowTextLength() != face.GetLength())
        m_faceList.SelectString(-1, kSubstituteFace);
    // A selection made by code sends no CBN_SELCHANGE, so the current text is brought up to date
    // by hand.
    m_faceList.OnSelChange();
}

void FONT_TOOLBAR::DoDataExchange(CDataExchange* dx) {
    m_sizeField.ExchangeDouble(dx, m_currentSize, TRUE);
    // While the selection changes the list's own text is still the old one: its current text is
    // the item being chosen.
    if (dx->m_bSaveAndValidate)
        m_face = m_faceList.m_currentText;
    else
        ShowFace(m_face);
}

void FONT_TOOLBAR::TakeStyleFont() {
    STYLE_DOC* style = GetStyleDoc();
    FONT* font = style ? style->GetFont() : nullptr;
    m_styleFont = font;
    // Without a style font the controls keep what they show.
    if (!font)
        return;
    m_face = font->m_typeface;
    m_faceShownLast = m_face;
    m_currentSize = SnapToCanvasGrid(font->m_size, 10000);
    // With UDS_SETBUDDYINT this also writes the whole number into the size field, so UpdateData
    // has to follow to put back a size such as 12.5.
    m_spin.SendMessage(UDM_SETPOS, 0, MAKELPARAM(int_part_tolerant(m_currentSize), 0));
    UpdateData(FALSE);
}

void FONT_TOOLBAR::ApplyFont(const char* face, double size) {
    ApplyGuard guard;
    // The handlers pass m_face itself; the copy keeps newFace valid if m_face is assigned during
    // the call.
    const CString name = face ? face : "";
    const char* newFace = nullptr;
    if (!name.IsEmpty() && (!m_styleFont || name != m_styleFont->m_typeface))
        newFace = name;
    double newSize = 0;
    // The tolerance treats 12 and 12.0000005 as the same size, so rounding alone makes no change.
    // A newSize of 0 means unchanged, as a null newFace does.
    if (size != 0 && (!m_styleFont || std::fabs(size - m_styleFont->m_size) > 0.000001))
        newSize = size;
    if (newFace || newSize != 0)
        if (STYLE_DOC* style = GetStyleDoc())
            style->ApplyFontChoice(newFace, newSize);
    // Runs even when nothing was passed on, so that the controls end up showing what the style
    // really holds. The guard is still in force here.
    TakeStyleFont();
}

void FONT_TOOLBAR::ReturnToDocument() {
    GetDocManager()->ActivateDoc(0, 0);
    // Goes back to the face last read from the style, which drops a list choice that was not
    // applied.
    ShowFace(m_faceShownLast);
}

// The bar's controls take the dialog keys: Tab leaves the size field for the face list.
BOOL FONT_TOOLBAR::PreTranslateMessage(MSG* msg) {
    if (CToolBar::PreTranslateMessage(msg))
        return TRUE;
    // The frames' accelerators win over the dialog keys.
    for (CWnd* owner = GetOwner(); owner; owner = owner->GetParentFrame())
        if (owner->PreTranslateMessage(msg))
            return TRUE;
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    // Tab goes on to the next control of the bar, as in a dialog.
    if (msg->wParam == VK_TAB && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR)) {
        // Only the key down moves the focus; the tab character that follows is swallowed, so one
        // press moves one control.
        if (msg->message == WM_KEYDOWN)
            if (HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), ::GetKeyState(VK_SHIFT) < 0))
                ::SetFocus(next);
        return TRUE;
    }
    return ::IsDialogMessageA(m_hWnd, msg);
    return FALSE;
}

void FONT_TOOLBAR::OnFaceChange() {
    if (g_applying)
        return;
    // UpdateData fails when the exchange rejects a field, and nothing is applied then.
    if (UpdateData(TRUE))
        ApplyFont(m_face, m_currentSize);
}

void FONT_TOOLBAR::OnFaceEnded() { ReturnToDocument(); }
void FONT_TOOLBAR::OnCancelBar() { ReturnToDocument(); }
void FONT_TOOLBAR::OnOkBar() { ReturnToDocument(); }

// Only marks the edit; OnUpdateCmdUI applies it later, outside the focus change.
void FONT_TOOLBAR::OnSizeLeft() { m_sizeFieldLeft = 1; }

void FONT_TOOLBAR::OnSpinStep(NMHDR* header, LRESULT* result) {
    const auto* step = reinterpret_cast<NMUPDOWN*>(header);
    // The fraction is dropped before stepping: 12.5 and a step of 1 give 13.
    m_currentSize = int_part_tolerant(m_currentSize) + step->iDelta;
    UpdateData(FALSE);
    // The new size was just written to the field and is read back here, so it is applied only if
    // the exchange accepts it.
    if (!g_applying && UpdateData(TRUE))
        ApplyFont(m_face, m_currentSize);
    ReturnToDocument();
    // The bar has set the spin's place itself.
    *result = 1;
}

void FONT_TOOLBAR::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
    if (m_sizeFieldLeft) {
        // Cleared before the work, so an update that runs during the apply does not repeat it.
        m_sizeFieldLeft = 0;
        if (!g_applying && UpdateData(TRUE)) {
            ApplyFont(m_face, m_currentSize);
            GetDocManager()->ActivateDoc(0, 0);
            ShowFace(m_faceShownLast);
        }
    }
    if (!TARSO_APP::AnyDocNeedsIdle() && GetCurrentKgenDoc()) {
        STYLE_DOC* style = GetStyleDoc();
        FONT* font = style ? style->GetFont() : nullptr;
        if (font && (!m_styleFont || m_styleFont.Get() != font || !m_styleFont->IsEqual(font)))
            TakeStyleFont();
    }
    CToolBar::OnUpdateCmdUI(target, disableIfNoHandler);
    // Follows the base call, which sets the buttons by their command handlers, so that the states
    // chosen here are the ones that stay.
    UpdateStyleButtons();
}

// The three check buttons ask the current title about its selection (else the style): bold and
// italic are enabled when the typeface can switch and checked when the selection is all bold or
// italic already; underline is checked when the selection shows an underline detail.
void FONT_TOOLBAR::UpdateStyleButtons() {
    const KGEN_DOC* doc = FindCurrentKgenDoc();
    const uint32_t underline = ktag("ulin");
    // Only an answer of 1 checks a button; any other value leaves it unchecked.
    const struct {
        UINT id;
        BOOL checked;
        BOOL enabled;
    } buttons[] = {{CMD_BOLD, KGEN_DOC::SelectionIsBold(doc) == 1, doc && KGEN_DOC::CanToggleBold(doc)},
                   {CMD_ITALIC, KGEN_DOC::SelectionIsItalic(doc) == 1, doc && KGEN_DOC::CanToggleItalic(doc)},
                   {CMD_UNDERLINE, KGEN_DOC::SelectionHasDetail(doc, underline) == 1, doc != nullptr}};
    for (const auto& b : buttons) {
        const int index = CommandToIndex(b.id);
        if (index < 0)
            continue;
        // Starts from the button's present style, so the check-box bit survives and only the
        // checked and disabled bits are decided anew.
        UINT style = GetButtonStyle(index) & ~static_cast<UINT>(TBBS_CHECKED | TBBS_DISABLED);
        if (b.checked)
            style |= TBBS_CHECKED;
        if (!b.enabled)
            style |= TBBS_DISABLED;
        // Idle updates come often; an unchanged button is left alone.
        if (style != GetButtonStyle(index))
            SetButtonStyle(index, style);
    }
}

void SetBarTipsOf(CControlBar* bar, BOOL on) {
    if (!bar)
        return;
    const DWORD style = bar->GetBarStyle();
    bar->SetBarStyle(on ? (style | CBRS_TOOLTIPS | CBRS_FLYBY) : (style & ~static_cast<DWORD>(CBRS_TOOLTIPS | CBRS_FLYBY)));
}
