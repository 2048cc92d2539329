/*
 * Runs the dialog that picks a background kind and edits its colours or picture name. The
 * constructors store what the caller passes in; OnInitDialog puts the colours on the colour
 * buttons, and from then on the colour getters answer from the buttons, not from m_color or
 * m_corners. Clicks reach OnCommand, which switches the enabled group, opens the colour dialog or
 * browses for a file. Control ids are turned into button indexes and Kind values by subtraction,
 * so the template's numbering, the button order and Kind must stay in step.
 */
#include "app/BKG_DLG.h"

#include <afxdlgs.h>

#include "app/CUST_CLR_DLG.h"
#include "imaging/PICTURE_FILE.h"

namespace {

constexpr int kFirstGroupControl = 1010;
constexpr int kLastGroupControl = 1017;
constexpr int kFirstRadio = 1018;

// Percent values, as the colour commands take them.
KCOLOR* BkgRgb(double red, double green, double blue) { return new KCOLOR(KCOLOR_RGB, red, green, blue, 100); }

bool Enabled(int kind, int id) {
    switch (kind) {
    case BKG_DLG::KIND_COLOR: return id == 1010;
    case BKG_DLG::KIND_RAMP: return id >= 1011 && id <= 1014;
    case BKG_DLG::KIND_PICTURE: return id >= 1015 && id <= 1017;
    default: return false;
    }
}

}  // namespace

BKG_DLG::BKG_DLG(CWnd* parent) : CDialog(IDD, parent) {}

BKG_DLG::BKG_DLG(KCOLOR* colour, int backgroundMode, CWnd* parent) : CDialog(IDD, parent) {
    m_kind = backgroundMode == 0 ? KIND_COLOR : KIND_NONE;
    m_color = colour;
}

BKG_DLG::BKG_DLG(KCOLOR* topLeft, KCOLOR* topRight, KCOLOR* bottomLeft, KCOLOR* bottomRight, int backgroundMode,
                 CWnd* parent)
    : CDialog(IDD, parent) {
    m_kind = backgroundMode == 0 ? KIND_RAMP : KIND_NONE;
    m_corners[0] = topLeft;
    m_corners[1] = topRight;
    m_corners[2] = bottomLeft;
    m_corners[3] = bottomRight;
}

BKG_DLG::BKG_DLG(const char* pictureName, int backgroundMode, CWnd* parent) : CDialog(IDD, parent) {
    m_kind = backgroundMode == 0 ? KIND_PICTURE : KIND_NONE;
    m_pictureName = pictureName ? pictureName : "";
}

BKG_DLG::~BKG_DLG() {
    if (GetSafeHwnd())
        DestroyWindow();
}

void BKG_DLG::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Text(exchange, 1015, m_pictureName);
    // The index of the chosen radio button is the Kind itself: 1018 stands for KIND_NONE and 1021
    // for KIND_PICTURE.
    DDX_Radio(exchange, kFirstRadio, m_kind);
}

BOOL BKG_DLG::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int i = 0; i < 5; i++)
        Button(i).SubclassDlgItem(kFirstGroupControl + i, this);
    // Without colours of its own the dialog offers mid grey, and a ramp from red at the top to
    // blue at the bottom.
    m_colorButton.SetColor(m_color ? m_color.Get() : KPTR<KCOLOR>(BkgRgb(50, 50, 50)).Get());
    for (int i = 0; i < 4; i++) {
        KPTR<KCOLOR> fallback(i < 2 ? BkgRgb(100, 0, 0) : BkgRgb(0, 0, 100));
        m_cornerButtons[i].SetColor(m_corners[i] ? m_corners[i].Get() : fallback.Get());
    }
    EnableGroups(m_kind);
    UpdateData(TRUE);
    return TRUE;
}

void BKG_DLG::EnableGroups(int kind) {
    for (int id = kFirstGroupControl; id <= kLastGroupControl; id++)
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(Enabled(kind, id));
}

void BKG_DLG::EditColor(int button) {
    COLOR_BUTTON& target = Button(button);
    KCOLOR* shown = target.GetColor();
    // Adding 0.5 before the cast rounds the opacity: 49.6 goes in as 50, where a plain cast would
    // give 49.
    CUST_CLR_DLG dialog(target.GetColorRef(), shown ? static_cast<int>(shown->m_opacity + 0.5) : 100, nullptr, 0,
                        this);
    if (dialog.DoModal() != IDOK)
        return;
    const COLORREF chosen = dialog.GetColor();
    // The new colour starts as a copy of the shown one, so the object the button hands out keeps
    // its old values.
    KPTR<KCOLOR> colour(new KCOLOR(*shown));
    // Bytes become percent: 51 gives 51 * 100.0 / 255 = 20.
    colour->Set(KCOLOR_RGB, GetRValue(chosen) * 100.0 / 255, GetGValue(chosen) * 100.0 / 255,
                GetBValue(chosen) * 100.0 / 255, dialog.GetOpacity());
    target.SetColor(colour);
    target.Invalidate();
}

void BKG_DLG::BrowsePicture() {
    // The dialog keeps the extension's pointer, not a copy: the string lives as long as it does.
    const CString extension = GetPictureDefaultExt();
    CFileDialog dialog(TRUE, extension, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, GetPictureFileFilter(), this);
    if (dialog.DoModal() != IDOK)
        return;
    // UpdateData(FALSE) writes the name and the radio choice back together, so m_kind is first
    // refreshed from the controls; the typed name read here is then replaced by the chosen path.
    UpdateData(TRUE);
    m_pictureName = dialog.GetPathName();
    UpdateData(FALSE);
}

BOOL BKG_DLG::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id >= kFirstRadio && id <= kFirstRadio + 3) {
            EnableGroups(id - kFirstRadio);
            UpdateData(TRUE);
            return TRUE;
        }
        // Ids 1010 to 1014 are the colour buttons: 1010 gives index 0, the single colour, and 1013
        // gives 3, the bottom left corner.
        if (id >= kFirstGroupControl && id <= kFirstGroupControl + 4) {
            EditColor(id - kFirstGroupControl);
            return TRUE;
        }
        if (id == 1016) {
            BrowsePicture();
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}
