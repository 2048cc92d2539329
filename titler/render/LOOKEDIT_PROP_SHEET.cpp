/*
 * Runs the tabbed dialog that edits the face, edge and shadow of a look, with a sample letter
 * redrawn as the values change. The sheet works on its own duplicate of the look. Each page loads
 * its values from the first detail of its kind, keeps them in members while the controls change
 * them, and builds a new detail from them. A change in a page calls the sheet's Refresh, which
 * swaps the rebuilt details into the duplicate at their old indexes and draws the sample again.
 * Pages reach the sheet through one global pointer, and a page counts only once its controls are
 * set up (m_state 2).
 */
#include "render/LOOKEDIT_PROP_SHEET.h"

#include <afxpriv.h>

#include <algorithm>
#include <cmath>

#include "app/CUST_CLR_DLG.h"
#include "app/PRESETS_VIEW.h"
#include "imaging/RGBA.h"
#include "lang/KClass.h"
#include "lang/KStrings.h"
#include "render/CANVAS.h"
#include "render/SHADER.h"
#include "scene/DETAIL.h"
#include "scene/EDGE.h"
#include "scene/FACE.h"
#include "scene/FONT.h"
#include "scene/SHADOW.h"

namespace {

constexpr uint32_t kSheetFace = ktag("face");
constexpr uint32_t kEdge = ktag("edg ");
constexpr uint32_t kSheetShadow = ktag("shad");
constexpr uint32_t kSheetFrame = ktag("frm ");

// The language library's texts of a page that cannot edit.
constexpr UINT kNoEdgeText = 2520, kNoShadowText = 2521, kEdgeNotPaintableText = 2522;

// The sheet that exists now, or null: set by its constructor, cleared by its destructor. Pages
// look it up at every change, so they must allow for null.
LOOKEDIT_PROP_SHEET* g_sheet = nullptr;

// Channels and opacity are percentages, so (50, 50, 50) is a middle grey and (100, 0, 0) full red.
KCOLOR* Rgb(double r, double g, double b) { return new KCOLOR(KCOLOR_RGB, r, g, b, 100); }

// BuildShader can make just a colour or a ramp. A detail painted with another shader would lose it
// on the first Refresh, so its page is not enabled. A null detail or shader answers false.
bool Paintable(const DETAIL* detail) {
    const SHADER* shader = detail ? detail->GetShader() : nullptr;
    return dynamic_cast<const KCOLOR*>(shader) || dynamic_cast<const RAMP*>(shader);
}

}  // namespace

// The controls to hide when the page cannot edit. The closing 0 ends the loop in OnInitDialog and
// must stay last.
const UINT kFaceHidden[] = {1067, 1058, 1069, 1060, 1061, 1062, 1063, 1064, 1065, 1068, 1066, 1079, 1070, 1071, 0};
const UINT kEdgeHidden[] = {1100, 1101, 1103, 1109, 1110, 1108, 1112, 1115, 1116, 1113, 1114, 1102,
                            1104, 1105, 1106, 1107, 1111, 1117, 0};
const UINT kShadowHidden[] = {1057, 1073, 1075, 1074, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1098, 1097, 1083,
                              1084, 1086, 1087, 1088, 1089, 1090, 1091, 1092, 1093, 1094, 1085, 1095, 1096, 0};
// A 0 for a control means that the page has none, and the code tests for it before use: the face
// has neither size nor direction, the edge no direction. The last two numbers are the top and tick
// spacing of the size slider. The tops, 10 for the edge and 30 for the shadow, must agree with the
// limits in CapValues.
const LOOKEDIT_PAGE_IDS kFaceIds = {1058, 1069, 1060, {1061, 1062, 1063, 1064}, 1065, 1068, 0, 0, 0, 1071, 1072,
                                    kFaceHidden, 0, 0};
const LOOKEDIT_PAGE_IDS kEdgeIds = {1101, 1103, 1102, {1104, 1105, 1106, 1107}, 1109, 1110, 1117, 1111, 0, 0, 1118,
                                    kEdgeHidden, 10, 1};
const LOOKEDIT_PAGE_IDS kShadowIds = {1073, 1075, 1074, {1076, 1077, 1078, 1079}, 1080, 1081, 1083, 1084, 1087, 0,
                                      1099, kShadowHidden, 30, 5};

BEGIN_MESSAGE_MAP(LOOKEDIT_PAGE, CPropertyPage)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

LOOKEDIT_PAGE::LOOKEDIT_PAGE(UINT templateId, uint32_t kind, const LOOKEDIT_PAGE_IDS& ids)
    : CPropertyPage(templateId), m_kind(kind), m_ids(ids) {
    if (kind == kEdge)
        m_priority = 30;
}

// Runs when the page's window is first made, which for a page never opened is not at all. A page
// that cannot edit hides its controls and shows the reason, leaving the template's own text when
// there is no reason to load.
BOOL LOOKEDIT_PAGE::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    if (!m_enabled) {
        for (const UINT* id = m_ids.hidden; *id; id++)
            if (CWnd* control = GetDlgItem(static_cast<int>(*id))) {
                control->EnableWindow(FALSE);
                control->ShowWindow(SW_HIDE);
            }
        if (CWnd* text = GetDlgItem(static_cast<int>(m_ids.cannotEdit))) {
            CString reason;
            if (m_reason)
                load_string(reason, m_reason);
            if (!reason.IsEmpty())
                text->SetWindowText(reason);
            text->ShowWindow(SW_SHOW);
        }
        return TRUE;
    }
    // Button 0 is the solid colour and 1 to 4 are the ramp corners, the numbering PickColour uses
    // too, so corner n sits at button n + 1.
    const UINT buttons[5] = {m_ids.colour, m_ids.corners[0], m_ids.corners[1], m_ids.corners[2], m_ids.corners[3]};
    for (int i = 0; i < 5; i++) {
        m_buttons[i].SubclassDlgItem(buttons[i], this);
        KPTR<KCOLOR> shown = i == 0 ? m_colour : m_corners[i - 1];
        // These defaults must match those in BuildShader, or the buttons would show other colours
        // than the sample. Buttons 1 and 2 (corners 0 and 1) are red, 3 and 4 (corners 2 and 3)
        // blue.
        if (!shown)
            shown = i == 0 ? Rgb(50, 50, 50) : i < 3 ? Rgb(100, 0, 0) : Rgb(0, 0, 100);
        m_buttons[i].SetColor(shown);
    }
    auto slider = [&](UINT id, int top, int tick) {
        if (auto* control = static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(id)))) {
            control->SetRange(0, top, TRUE);
            control->SetTicFreq(tick);
        }
    };
    slider(m_ids.blurSlider, 30, 5);
    if (m_ids.sizeSlider)
        slider(m_ids.sizeSlider, m_ids.sizeMax, m_ids.sizeTick);
    // Two digits are enough, as the highest value allowed is 30.
    for (UINT edit : {m_ids.blurEdit, m_ids.sizeEdit})
        if (edit)
            if (auto* control = static_cast<CEdit*>(GetDlgItem(static_cast<int>(edit))))
                control->SetLimitText(2);
    EnableColourButtons();
    // Set before UpdateData, whose exchange ends in the sheet's Refresh: ApplyPage skips a page
    // below state 2. Until here OnCommand also ignores the notifications that the setup above
    // causes.
    m_state = 2;
    UpdateData(FALSE);
    if (m_kind == kSheetFace)
        if (LOOKEDIT_PROP_SHEET* sheet = GetLookEditSheet())
            sheet->UpdateSample();
    return TRUE;
}

// Runs in both directions, and both end in a Refresh. Slider and edit share one member: when
// saving, the edit is read second and so wins. Text that is no whole number makes DDX_Text throw,
// and then neither CapValues nor Refresh is reached.
void LOOKEDIT_PAGE::DoDataExchange(CDataExchange* exchange) {
    CPropertyPage::DoDataExchange(exchange);
    if (!m_enabled)
        return;
    DDX_Radio(exchange, static_cast<int>(m_ids.solid), m_mode);
    DDX_Slider(exchange, static_cast<int>(m_ids.blurSlider), m_blur);
    DDX_Text(exchange, static_cast<int>(m_ids.blurEdit), m_blur);
    if (m_ids.sizeSlider) {
        DDX_Slider(exchange, static_cast<int>(m_ids.sizeSlider), m_size);
        DDX_Text(exchange, static_cast<int>(m_ids.sizeEdit), m_size);
    }
    if (m_ids.directionFirst)
        DDX_Radio(exchange, static_cast<int>(m_ids.directionFirst), m_direction);
    if (m_ids.hide)
        DDX_Check(exchange, static_cast<int>(m_ids.hide), m_hide);
    if (exchange->m_bSaveAndValidate)
        CapValues();
    if (LOOKEDIT_PROP_SHEET* sheet = GetLookEditSheet())
        sheet->Refresh();
}

// Goes by m_mode and not by the radio buttons, so m_mode must be set before the call.
void LOOKEDIT_PAGE::EnableColourButtons() {
    if (CWnd* solid = GetDlgItem(static_cast<int>(m_ids.colour)))
        solid->EnableWindow(m_mode == 0);
    for (UINT id : m_ids.corners)
        if (CWnd* corner = GetDlgItem(static_cast<int>(id)))
            corner->EnableWindow(m_mode == 1);
}

// The slot is a reference into the page, so the new colour is what BuildShader finds at the
// Refresh below. Cancel leaves slot and button alone.
void LOOKEDIT_PAGE::PickColour(int button) {
    KPTR<KCOLOR>& slot = button == 0 ? m_colour : m_corners[button - 1];
    const COLORREF shown = m_buttons[button].GetSafeHwnd() ? m_buttons[button].GetColorRef() : 0;
    // Alpha 0 to 255 becomes a whole percentage, the fraction dropped: 128 gives 50. An empty slot
    // counts as opaque.
    const int opacity = slot ? static_cast<int>(slot->GetRgba().alpha * 100 / 255) : 100;
    CUST_CLR_DLG dialog(shown, opacity, nullptr, 0, this);
    if (dialog.DoModal() != IDOK)
        return;
    const COLORREF chosen = dialog.GetColor();
    // The dialog's channels run to 255 and the colour's to 100, so 51 becomes 20. A new object is
    // made rather than the old one changed.
    slot = new KCOLOR(KCOLOR_RGB, GetRValue(chosen) * 100.0 / 255, GetGValue(chosen) * 100.0 / 255,
                      GetBValue(chosen) * 100.0 / 255, dialog.GetOpacity());
    m_buttons[button].SetColor(slot);
    if (LOOKEDIT_PROP_SHEET* sheet = GetLookEditSheet())
        sheet->Refresh();
}

BOOL LOOKEDIT_PAGE::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (m_enabled && m_state == 2) {
        // The mode is stored first because EnableColourButtons reads it; UpdateData then takes in
        // the other controls and refreshes the sample.
        if ((id == m_ids.solid || id == m_ids.ramp) && code == BN_CLICKED) {
            m_mode = id == m_ids.ramp ? 1 : 0;
            EnableColourButtons();
            UpdateData(TRUE);
            return TRUE;
        }
        if (code == BN_CLICKED) {
            if (id == m_ids.colour) {
                PickColour(0);
                return TRUE;
            }
            for (int i = 0; i < 4; i++)
                if (id == m_ids.corners[i]) {
                    PickColour(i + 1);
                    return TRUE;
                }
        }
        // Typing moves the slider; leaving the edit takes the number, capped, into both.
        const bool blur = id == m_ids.blurEdit, size = m_ids.sizeEdit && id == m_ids.sizeEdit;
        if ((blur || size) && code == EN_CHANGE) {
            BOOL ok = FALSE;
            // While typing, the member and the sample stay as they are, so a half-typed number is
            // never applied. An empty edit gives no number and leaves the slider where it is.
            const int typed = static_cast<int>(GetDlgItemInt(static_cast<int>(id), &ok, FALSE));
            if (ok)
                if (auto* slider = static_cast<CSliderCtrl*>(
                        GetDlgItem(static_cast<int>(blur ? m_ids.blurSlider : m_ids.sizeSlider))))
                    slider->SetPos(typed);
            return TRUE;
        }
        // A blur typed as 45 is capped to 30, and UpdateData(FALSE) writes 30 back to edit and
        // slider. If the text is no number, the member keeps its value and the edit gets that
        // value back.
        if ((blur || size) && code == EN_KILLFOCUS) {
            BOOL ok = FALSE;
            const int typed = static_cast<int>(GetDlgItemInt(static_cast<int>(id), &ok, FALSE));
            if (ok)
                (blur ? m_blur : m_size) = typed;
            CapValues();
            if (LOOKEDIT_PROP_SHEET* sheet = GetLookEditSheet())
                sheet->Refresh();
            UpdateData(FALSE);
            return TRUE;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// Both sliders are read whichever one moved. Writing the edits sends EN_CHANGE to OnCommand, which
// only sets the slider to the position it already has.
void LOOKEDIT_PAGE::OnHScroll(UINT code, UINT position, CScrollBar* bar) {
    CPropertyPage::OnHScroll(code, position, bar);
    if (!m_enabled || m_state != 2)
        return;
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(m_ids.blurSlider))))
        m_blur = slider->GetPos();
    if (m_ids.sizeSlider)
        if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(m_ids.sizeSlider))))
            m_size = slider->GetPos();
    SetDlgItemInt(static_cast<int>(m_ids.blurEdit), static_cast<UINT>(m_blur), FALSE);
    if (m_ids.sizeEdit)
        SetDlgItemInt(static_cast<int>(m_ids.sizeEdit), static_cast<UINT>(m_size), FALSE);
    if (LOOKEDIT_PROP_SHEET* sheet = GetLookEditSheet())
        sheet->Refresh();
}

// Turns degrees into one of eight steps of 45, going up from a remainder of 22: 100 gives 2
// (remainder 10), 67 gives 2 (remainder 22). 350 gives 7, goes up to 8 and wraps to 0; -90 gives
// -2 and wraps to 6.
int LOOKEDIT_PAGE::DirectionIndex(double direction) {
    int index = static_cast<int>(std::trunc(direction / 45));
    if (std::fmod(direction, 45) >= 22)
        index++;
    return ((index % 8) + 8) % 8;
}

// Called by the sheet's constructor, before the page has a window. State 1 means that the values
// are loaded but the controls are not ready. Settings without a control here, such as type, import
// and export, are kept so that BuildDetail can hand them on unchanged.
void LOOKEDIT_PAGE::SetFromDetail(const DETAIL* detail) {
    m_state = 1;
    if (!detail) {
        m_size = 0;
        return;
    }
    m_priority = detail->m_priority;
    m_blur = static_cast<int>(detail->m_blur);
    m_hide = detail->m_hide;
    m_export = detail->m_export;
    if (auto* edge = dynamic_cast<const EDGE*>(detail)) {
        m_shape = edge->m_shape;
        m_type = edge->m_type;
        m_import = edge->m_import;
        m_size = static_cast<int>(edge->m_size);
    } else if (auto* shadow = dynamic_cast<const SHADOW*>(detail)) {
        m_type = shadow->m_type;
        m_import = shadow->m_import;
        m_size = static_cast<int>(shadow->m_distance);
        m_direction = DirectionIndex(shadow->m_direction);
    }
    if (auto* ramp = dynamic_cast<const RAMP*>(detail->GetShader())) {
        m_mode = 1;
        // The whole ramp is kept beside its corners, since its scales, highlight, opacity and
        // group have no controls here and would otherwise be lost in BuildShader.
        m_ramp = static_cast<RAMP*>(KOBJ::CallDup(ramp));
        for (int i = 0; i < 4; i++)
            m_corners[i] = ramp->m_corners[i] ? new KCOLOR(*ramp->m_corners[i]) : nullptr;
    } else if (auto* colour = dynamic_cast<const KCOLOR*>(detail->GetShader())) {
        m_mode = 0;
        m_colour = new KCOLOR(*colour);
    }
}

// The limits equal the slider ranges. Adding 8 before the second remainder handles negatives, as %
// keeps the sign: -1, which DDX_Radio gives when no button is set, becomes 7.
void LOOKEDIT_PAGE::CapValues() {
    m_blur = std::clamp(m_blur, 0, 30);
    m_size = std::clamp(m_size, 0, m_kind == kEdge ? 10 : 30);
    m_direction = ((m_direction % 8) + 8) % 8;
}

// A face has no size and so is always on; an edge or shadow of size 0 is off.
BOOL LOOKEDIT_PAGE::IsOn() const { return m_kind == kSheetFace || m_size > 0; }

// Makes new objects at every call, with copied colours, so a detail built earlier does not change
// when the page is edited further.
KPTR<SHADER> LOOKEDIT_PAGE::BuildShader() const {
    if (m_mode == 1) {
        // A page without its colours takes the defaults the buttons show.
        auto corner = [&](int i) -> KCOLOR* {
            if (m_corners[i])
                return new KCOLOR(*m_corners[i]);
            return i < 2 ? Rgb(100, 0, 0) : Rgb(0, 0, 100);
        };
        if (m_ramp)
            return KPTR<SHADER>(new RAMP(corner(0), corner(1), corner(2), corner(3), m_ramp->m_opacity,
                                         m_ramp->m_hscale, m_ramp->m_vscale, m_ramp->m_hilightOn,
                                         m_ramp->m_hilightHoffset, m_ramp->m_hilightVoffset,
                                         m_ramp->m_hilightDirection, m_ramp->m_hilightThickness,
                                         m_ramp->m_hilightColor ? new KCOLOR(*m_ramp->m_hilightColor) : nullptr,
                                         m_ramp->GetGroup()));
        // The arguments stand in the same order as above: opacity and both scales 100, the
        // highlight off and without a colour, and 21 in the place of the group.
        return KPTR<SHADER>(new RAMP(corner(0), corner(1), corner(2), corner(3), 100, 100, 100, 0, 0, 0, 0, 0,
                                     nullptr, 21));
    }
    return KPTR<SHADER>(m_colour ? new KCOLOR(*m_colour) : Rgb(50, 50, 50));
}

// The size becomes the edge's size or the shadow's distance, and the direction index goes back to
// degrees: 3 becomes 135.
KPTR<DETAIL> LOOKEDIT_PAGE::BuildDetail() const {
    KPTR<SHADER> shader = BuildShader();
    if (m_kind == kSheetFace)
        return KPTR<DETAIL>(new FACE(shader, m_blur, m_hide, m_priority, m_export));
    if (m_kind == kEdge)
        return KPTR<DETAIL>(
            new EDGE(shader, m_blur, m_shape, m_type, m_size, m_hide, m_priority, m_import, m_export));
    return KPTR<DETAIL>(new SHADOW(shader, m_blur, m_type, m_direction * 45.0, m_size, m_hide, m_priority, m_import,
                                   m_export));
}

LOOKEDIT_FACE_PAGE::LOOKEDIT_FACE_PAGE() : LOOKEDIT_PAGE(510, kSheetFace, kFaceIds) {}
LOOKEDIT_EDGE_PAGE::LOOKEDIT_EDGE_PAGE() : LOOKEDIT_PAGE(511, kEdge, kEdgeIds) {}
LOOKEDIT_SHADOW_PAGE::LOOKEDIT_SHADOW_PAGE() : LOOKEDIT_PAGE(504, kSheetShadow, kShadowIds) {}

// Every page is set up here, before any window exists. Without a look the sheet starts from an
// empty one, in which no detail is found, so no page can edit. Without a font UpdateSample draws
// nothing.
LOOKEDIT_PROP_SHEET::LOOKEDIT_PROP_SHEET(UINT captionId, FONT* font, LOOK* look, UINT startPage, CWnd* parent)
    : CPropertySheet(captionId, parent, startPage) {
    g_sheet = this;
    m_look = look ? static_cast<LOOK*>(KOBJ::CallDup(look)) : new LOOK;
    if (font) {
        m_font = static_cast<FONT*>(KOBJ::CallDup(font));
        // 80 on a 480-line canvas: a sixth of the canvas height, so that the sample letter keeps
        // its proportion to the sample frame whatever units the canvas is measured in.
        m_font->SetSize(GetDefaultObjectSize());
    }
    // Edge and shadow pages edit one detail each, the first of their kind, so they are open only
    // to a look with at most one of each kind and no frame. The face page does not ask for this.
    const bool simple = m_look->CountDetails(kSheetFace) <= 1 && m_look->CountDetails(kEdge) <= 1 &&
                        m_look->CountDetails(kSheetShadow) <= 1 && m_look->CountDetails(kSheetFrame) == 0;
    AddPage(&m_facePage);
    AddPage(&m_edgePage);
    AddPage(&m_shadowPage);
    // Why a page cannot edit: the look has none of its detail, the look is not simple (the page's
    // own text), or the detail is painted otherwise than with a colour or a ramp.
    struct {
        LOOKEDIT_PAGE& page;
        int& index;
        bool needsSimple;
        UINT noDetail, notPaintable;
    } pages[] = {{m_facePage, m_faceIndex, false, 0, 0},
                 {m_edgePage, m_edgeIndex, true, kNoEdgeText, kEdgeNotPaintableText},
                 {m_shadowPage, m_shadowIndex, true, kNoShadowText, 0}};
    for (auto& p : pages) {
        DETAIL* detail = m_look->FindDetail(p.page.m_kind);
        p.page.SetFromDetail(detail);
        p.page.m_enabled = Paintable(detail) && (simple || !p.needsSimple);
        if (p.page.m_enabled) {
            // Stays valid while the sheet lives, because ApplyPage puts one detail back exactly
            // where it took one out.
            p.index = m_look->IndexOfDetail(detail);
        } else {
            p.page.m_reason = !detail ? p.noDetail : !simple && p.needsSimple ? 0 : p.notPaintable;
            // Marks the tab of a page that cannot edit with an icon. This must happen before the
            // sheet's window is made, as the page settings are read then.
            p.page.m_psp.dwFlags |= PSP_USEICONID;
            p.page.m_psp.hInstance = AfxGetResourceHandle();
            p.page.m_psp.pszIcon = MAKEINTRESOURCE(200);
        }
    }
}

// The test keeps the pointer of a sheet made later, should this one be destroyed after it.
LOOKEDIT_PROP_SHEET::~LOOKEDIT_PROP_SHEET() {
    if (g_sheet == this)
        g_sheet = nullptr;
}

// Pages that cannot edit or were never opened are passed over, so their details stay untouched.
// Hiding is set on the built detail and not in the page, so raising the size from 0 brings back
// the page's own hide setting. It must come before InsertDetail, which stores a copy.
void LOOKEDIT_PROP_SHEET::ApplyPage(LOOKEDIT_PAGE& page, int index) {
    if (!page.m_enabled || page.m_state < 2 || index < 0)
        return;
    page.CapValues();
    KPTR<DETAIL> detail = page.BuildDetail();
    // Off keeps the detail's settings in the look, hidden.
    if (!page.IsOn())
        detail->m_hide = 1;
    m_look->RemoveDetailAt(index);
    m_look->InsertDetail(detail, index);
}

void LOOKEDIT_PROP_SHEET::ApplyPages() {
    ApplyPage(m_facePage, m_faceIndex);
    ApplyPage(m_edgePage, m_edgeIndex);
    ApplyPage(m_shadowPage, m_shadowIndex);
}

// Applies all the pages, not just the one that changed. It writes to no control, so a page may
// call it from inside its data exchange without starting another one.
void LOOKEDIT_PROP_SHEET::Refresh() {
    ApplyPages();
    UpdateSample();
}

// The same steps as the preset buttons' samples.
double LOOKEDIT_PROP_SHEET::SampleScale(int screenWidth) { return PRESETS_VIEW::SampleScaleFor(screenWidth); }

// Pages may call this while the sheet is still being built and the sample button does not exist,
// hence the early return. OnInitDialog calls it again once the button is there.
void LOOKEDIT_PROP_SHEET::UpdateSample() {
    if (!m_sample.GetSafeHwnd() || !m_font)
        return;
    m_font->RefreshTypeface();
    const RGBA background{230, 230, 230, 255};
    m_sample.SetLetter(193, 0, m_font, m_look, background.Value(), SampleScale(GetSystemMetrics(SM_CXSCREEN)));
}

BEGIN_MESSAGE_MAP(LOOKEDIT_PROP_SHEET, CPropertySheet)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

BOOL LOOKEDIT_PROP_SHEET::OnInitDialog() {
    const BOOL result = CPropertySheet::OnInitDialog();
    CRect window;
    GetWindowRect(&window);
    // Makes room for the sample frame, which is 100 pixels high. On a screen narrower than 800 the
    // window also moves to the top left corner.
    window.bottom += 100;
    if (GetSystemMetrics(SM_CXSCREEN) < 800)
        window.OffsetRect(-window.left, -window.top);
    MoveWindow(&window);
    // No Apply: Cancel takes its place and OK takes Cancel's.
    CWnd* apply = GetDlgItem(ID_APPLY_NOW);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    CWnd* ok = GetDlgItem(IDOK);
    // Both rectangles are read before a button moves, since OK goes where Cancel was. They are
    // turned into client coordinates because MoveWindow places a child relative to its parent.
    if (apply && cancel && ok) {
        CRect applyRect, cancelRect;
        apply->GetWindowRect(&applyRect);
        ScreenToClient(&applyRect);
        cancel->GetWindowRect(&cancelRect);
        ScreenToClient(&cancelRect);
        apply->EnableWindow(FALSE);
        apply->ShowWindow(SW_HIDE);
        cancel->MoveWindow(&applyRect);
        ok->MoveWindow(&cancelRect);
        // The sample below the pages, at the buttons' height, with a button of OK's size in it.
        CRect tabs;
        if (CWnd* tab = GetTabControl()) {
            tab->GetWindowRect(&tabs);
            ScreenToClient(&tabs);
        }
        const CRect frame(tabs.left, cancelRect.top, tabs.left + 100, cancelRect.top + 100);
        m_sampleFrame.Create("", WS_CHILD | WS_VISIBLE | SS_WHITERECT | SS_SUNKEN, frame, this, 1125);
        // The sample fills the frame inside its border: a button of the OK button's height would
        // leave a band too low for a whole letter.
        CRect inner(frame);
        // Leaves 96 by 96 of the 100 by 100 frame, so the sunken border stays visible.
        inner.DeflateRect(2, 2);
        // A plain button window: taken over from a framework object, its window procedure would
        // be the framework's own, and the button class would never paint it.
        ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, inner.left, inner.top,
                          inner.Width(), inner.Height(), m_hWnd, reinterpret_cast<HMENU>(1124),
                          AfxGetInstanceHandle(), nullptr);
        // Finds the button by its id, so 1124 must match the id given to CreateWindowExA. From
        // here on m_sample has a window, which UpdateSample and OnKickIdle test for.
        m_sample.SubclassDlgItem(1124, this);
        // Frame and button are siblings that overlap; at the bottom of the order the frame lies
        // behind the sample.
        m_sampleFrame.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    UpdateSample();
    return result;
}

BOOL LOOKEDIT_PROP_SHEET::OnCommand(WPARAM wParam, LPARAM lParam) {
    // OK takes every page's values first.
    if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        // Just the active page can hold input not yet taken over, as a page left for another has
        // already passed its values to its members. The base class comes last because it closes
        // the sheet.
        if (CPropertyPage* page = GetActivePage())
            page->UpdateData(TRUE);
        ApplyPages();
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

// The modal loop sends this message while it is idle and goes on sending it as long as the answer
// is not 0. The sample is thus drawn in slices and the dialog keeps responding in between.
LRESULT LOOKEDIT_PROP_SHEET::OnKickIdle(WPARAM, LPARAM) {
    return m_sample.GetSafeHwnd() && m_sample.NeedsRender() ? m_sample.RenderSlice(10) : 0;
}

LOOKEDIT_PROP_SHEET* GetLookEditSheet() { return g_sheet; }
