// The font dialog: the display's font families, four styles, the usual point sizes (others may
// be typed), the effects (strikeout, underline, one of sixteen colours) and a sample drawn in the
// choice, with the dialog's usual item ids so that hooks and templates can find them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DialogInternal.h"
#include "commdlg.h"

namespace plat::dlg {
namespace {

// A family as the enumeration reported it. The charset and pitch are copied into the chosen
// LOGFONTA, and type holds the flags that tell TrueType fonts from others.
struct Face {
    std::string name;
    BYTE charset = DEFAULT_CHARSET;
    BYTE pitchAndFamily = 0;
    DWORD type = 0;
};

const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The order matters: cmb4 is filled from this table without sorting, and its selected index is
// used directly as an index here.
const struct {
    const char* name;
    COLORREF color;
} kColors[] = {
    {"Black", RGB(0, 0, 0)},        {"Maroon", RGB(128, 0, 0)},    {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},    {"Navy", RGB(0, 0, 128)},      {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},     {"Gray", RGB(128, 128, 128)},  {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},        {"Lime", RGB(0, 255, 0)},      {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},       {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};

// The index is 2 for bold plus 1 for italic, as SetLogFont computes it. CurrentFont goes the other
// way by looking for the words "Bold" and "Italic", so the texts and their order must change
// together with both.
const char* const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};

class FontDialog;
FontDialog* DialogOf(HWND dialog) {
    return static_cast<FontDialog*>(GetPropA(dialog, "plat.fontdialog"));
}

// Enumeration callback; returning 1 keeps the enumeration going. A family is reported once for
// each character set it supports, so a name already held, compared without case, is skipped and
// the first charset stays.
int CALLBACK CollectFace(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM param) {
    auto* faces = reinterpret_cast<std::vector<Face>*>(param);
    if (lf->lfFaceName[0] == '@')
        return 1;  // vertical forms are not offered
    for (const Face& f : *faces)
        if (lstrcmpiA(f.name.c_str(), lf->lfFaceName) == 0)
            return 1;
    faces->push_back(Face{lf->lfFaceName, lf->lfCharSet, lf->lfPitchAndFamily, type});
    return 1;
}

// Runs one dialog over the caller's CHOOSEFONTA. The controls themselves hold the current choice:
// SetLogFont writes a font into them, CurrentFont reads one back, and the sample, OK and
// WM_CHOOSEFONT_GETLOGFONT all go through CurrentFont. The object must outlive the modal loop,
// because the window property points to it.
class FontDialog {
public:
    explicit FontDialog(CHOOSEFONTA* cf) : cf_(cf) {
        if ((cf->Flags & CF_ENABLEHOOK) && cf->lpfnHook)
            hook_ = reinterpret_cast<HookProc>(cf->lpfnHook);
    }

    BOOL Run() {
        // Tested before anything is built, so an impossible range such as 20 to 10 fails with an
        // error code and shows no window.
        if ((cf_->Flags & CF_LIMITSIZE) && cf_->nSizeMax < cf_->nSizeMin) {
            SetCommDlgError(CFERR_MAXLESSTHANMIN);
            return FALSE;
        }
        CollectFaces();
        // OnInit takes faces_.front() as the default, so an empty list must stop here. The filters
        // in CollectFaces can empty it even when fonts are installed.
        if (faces_.empty()) {
            SetCommDlgError(CFERR_NOFONTS);
            return FALSE;
        }
        const DLGTEMPLATE* tpl = nullptr;
        // Declared outside the branches so that the template it builds still exists when
        // CreateIndirect reads it through tpl.
        TemplateBuilder b(DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU, 282, 176,
                          "Font");
        if (cf_->Flags & CF_ENABLETEMPLATEHANDLE) {
            // With this flag hInstance is not a module but the template in memory.
            tpl = reinterpret_cast<const DLGTEMPLATE*>(cf_->hInstance);
        } else if (cf_->Flags & CF_ENABLETEMPLATE) {
            tpl = static_cast<const DLGTEMPLATE*>(
                FindTemplate(cf_->hInstance, cf_->lpTemplateName, nullptr));
            if (!tpl) {
                SetCommDlgError(CDERR_FINDRESFAILURE);
                return FALSE;
            }
        } else {
            AddControls(b);
            tpl = b.Get();
        }
        if (!tpl) {
            SetCommDlgError(CDERR_NOTEMPLATE);
            return FALSE;
        }
        HWND owner = cf_->hwndOwner && IsWindow(cf_->hwndOwner)
                         ? GetAncestor(cf_->hwndOwner, GA_ROOT)
                         : nullptr;
        HINSTANCE instance = (cf_->Flags & CF_ENABLETEMPLATE) ? cf_->hInstance : nullptr;
        HWND hwnd =
            CreateIndirect(instance, tpl, owner, Proc, reinterpret_cast<LPARAM>(this), true);
        if (!hwnd) {
            SetCommDlgError(CDERR_DIALOGFAILURE);
            return FALSE;
        }
        if (DialogInfo* info = InfoOf(hwnd))
            info->applyAnswer = [this](const ScriptedAnswer& a) { Apply(a); };
        INT_PTR r = RunModal(hwnd, DialogKind::FontDialog, true);
        // WM_SETFONT does not hand over ownership, so the last sample font is deleted here, once
        // the dialog is done with it.
        if (sample_)
            DeleteObject(sample_);
        // Clears the error, so a caller that gets FALSE can tell Cancel, with code 0, from the
        // failures above.
        SetCommDlgError(0);
        return r == IDOK;
    }

private:
    // Enumerates on the caller's device context if there is one, else on the screen's, and
    // releases only the one it fetched itself.
    void CollectFaces() {
        HDC dc = cf_->hDC ? cf_->hDC : GetDC(nullptr);
        LOGFONTA lf{};
        // DEFAULT_CHARSET with an empty face name asks for every family in every character set,
        // which is why CollectFace has to drop repeats.
        lf.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExA(dc, &lf, CollectFace, reinterpret_cast<LPARAM>(&faces_), 0);
        if (!cf_->hDC)
            ReleaseDC(nullptr, dc);
        DWORD flags = cf_->Flags;
        faces_.erase(std::remove_if(faces_.begin(), faces_.end(),
                                    [flags](const Face& f) {
                                        // The low two bits hold the pitch and the rest the family.
                                        // FF_MODERN with FIXED_PITCH is 0x31, and 0x31 & 3 is 1,
                                        // so it stays; FF_SWISS with VARIABLE_PITCH is 0x22, which
                                        // gives 2 and is removed.
                                        if ((flags & CF_FIXEDPITCHONLY) &&
                                            (f.pitchAndFamily & 3) != FIXED_PITCH)
                                            return true;
                                        // Both flags share one test, so under CF_SCALABLEONLY a
                                        // font must be reported as TrueType to stay.
                                        if ((flags & (CF_TTONLY | CF_SCALABLEONLY)) &&
                                            !(f.type & TRUETYPE_FONTTYPE))
                                            return true;
                                        return false;
                                    }),
                     faces_.end());
        std::sort(faces_.begin(), faces_.end(), [](const Face& a, const Face& b) {
            return lstrcmpiA(a.name.c_str(), b.name.c_str()) < 0;
        });
    }

    void AddControls(TemplateBuilder& b) const {
        const DWORD child = WS_CHILD | WS_VISIBLE;
        // Without CF_EFFECTS the controls are still created, only not visible, so code that sets
        // or reads them by id needs no special case.
        const DWORD effects = (cf_->Flags & CF_EFFECTS) ? child : WS_CHILD;
        // CBS_SIMPLE keeps the edit and its list both in view. CBS_SORT is added for the faces
        // alone: sorted as text, size 10 would come before 8.
        const DWORD list = child | WS_TABSTOP | WS_VSCROLL | CBS_SIMPLE | CBS_AUTOHSCROLL |
                           CBS_HASSTRINGS | CBS_DISABLENOSCROLL;
        // Each label is added just before its control, because a label's mnemonic moves the focus
        // to the next control in creation order.
        b.Add("STATIC", "&Font:", stc1, child | SS_LEFT, 7, 7, 98, 9);
        b.Add("COMBOBOX", "", cmb1, list | CBS_SORT | WS_GROUP, 7, 16, 98, 76);
        b.Add("STATIC", "Font st&yle:", stc2, child | SS_LEFT, 110, 7, 74, 9);
        b.Add("COMBOBOX", "", cmb2, list | WS_GROUP, 110, 16, 74, 76);
        b.Add("STATIC", "&Size:", stc3, child | SS_LEFT, 189, 7, 30, 9);
        b.Add("COMBOBOX", "", cmb3, list | WS_GROUP, 189, 16, 30, 76);
        b.Add("BUTTON", "OK", IDOK, child | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 226, 16,
              50, 14);
        b.Add("BUTTON", "Cancel", IDCANCEL, child | WS_TABSTOP | BS_PUSHBUTTON, 226, 32, 50, 14);
        b.Add("BUTTON", "&Apply", psh3,
              ((cf_->Flags & CF_APPLY) ? child : WS_CHILD) | WS_TABSTOP | BS_PUSHBUTTON, 226, 48,
              50, 14);
        b.Add("BUTTON", "&Help", pshHelp,
              ((cf_->Flags & CF_SHOWHELP) ? child : WS_CHILD) | WS_TABSTOP | BS_PUSHBUTTON, 226,
              64, 50, 14);
        b.Add("BUTTON", "Effects", grp1, effects | BS_GROUPBOX, 7, 97, 98, 72);
        b.Add("BUTTON", "Stri&keout", chx1, effects | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 13,
              110, 49, 10);
        b.Add("BUTTON", "&Underline", chx2, effects | WS_TABSTOP | BS_AUTOCHECKBOX, 13, 123, 51,
              10);
        b.Add("STATIC", "&Color:", stc4, effects | SS_LEFT, 13, 136, 30, 9);
        b.Add("COMBOBOX", "", cmb4,
              effects | WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
              13, 146, 82, 100);
        b.Add("BUTTON", "Sample", grp2, child | BS_GROUPBOX, 110, 97, 116, 43);
        b.Add("STATIC", "AaBbYyZz", stc5, child | SS_CENTER | SS_NOPREFIX, 116, 108, 104, 28);
    }

    // The hook sees a message before Handle does, and a nonzero answer from it ends the matter.
    // Two messages take another way: WM_INITDIALOG reaches the hook at the end of OnInit, and
    // WM_NCDESTROY only removes the property.
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_INITDIALOG) {
            auto* self = reinterpret_cast<FontDialog*>(lParam);
            SetPropA(hwnd, "plat.fontdialog", self);
            return self->OnInit(hwnd);
        }
        FontDialog* self = DialogOf(hwnd);
        if (!self)
            return FALSE;
        if (msg == WM_NCDESTROY) {
            RemovePropA(hwnd, "plat.fontdialog");
            return FALSE;
        }
        if (self->hook_) {
            if (UINT_PTR r = self->hook_(hwnd, msg, wParam, lParam))
                return static_cast<INT_PTR>(r);
        }
        return self->Handle(msg, wParam, lParam);
    }

    INT_PTR OnInit(HWND hwnd) {
        hwnd_ = hwnd;
        for (const Face& f : faces_)
            SendDlgItemMessageA(hwnd, cmb1, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(f.name.c_str()));
        for (const char* style : kStyles)
            SendDlgItemMessageA(hwnd, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style));
        for (int size : kSizes) {
            // Limits of 10 to 14 leave 10, 11, 12 and 14 in the list. A size can still be typed,
            // so Ok tests the range again.
            if ((cf_->Flags & CF_LIMITSIZE) && (size < cf_->nSizeMin || size > cf_->nSizeMax))
                continue;
            char text[16];
            std::snprintf(text, sizeof text, "%d", size);
            SendDlgItemMessageA(hwnd, cmb3, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        for (const auto& c : kColors)
            SendDlgItemMessageA(hwnd, cmb4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));

        // The starting choice: the caller's font, else the first face, regular, 10 points.
        LOGFONTA lf{};
        if ((cf_->Flags & CF_INITTOLOGFONTSTRUCT) && cf_->lpLogFont) {
            lf = *cf_->lpLogFont;
        } else {
            // The faces are sorted, so this is the first in alphabetical order.
            lstrcpynA(lf.lfFaceName, faces_.front().name.c_str(), LF_FACESIZE);
            lf.lfWeight = FW_NORMAL;
            lf.lfHeight = -PointsToHeight(10);
        }
        SetLogFont(lf);
        // Has to follow SetLogFont, which fills in a style worked out from weight and italic; the
        // caller's style name then replaces it.
        if ((cf_->Flags & CF_USESTYLE) && cf_->lpszStyle && cf_->lpszStyle[0])
            SelectExact(cmb2, cf_->lpszStyle);
        if (cf_->Flags & CF_EFFECTS) {
            // A colour that is not in the table falls back to entry 0, Black. The mask drops the
            // high byte, which is no part of the red, green and blue values.
            int color = 0;
            for (int i = 0; i < 16; ++i)
                if (kColors[i].color == (cf_->rgbColors & 0xFFFFFF))
                    color = i;
            SendDlgItemMessageA(hwnd, cmb4, CB_SETCURSEL, static_cast<WPARAM>(color), 0);
        }
        // Blanks the edits after SetLogFont has filled them. With an empty size CurrentFont fails,
        // so no sample font is made until a size is chosen.
        for (int id : {cmb1, cmb2, cmb3})
            if ((id == cmb1 && (cf_->Flags & CF_NOFACESEL)) ||
                (id == cmb2 && (cf_->Flags & CF_NOSTYLESEL)) ||
                (id == cmb3 && (cf_->Flags & CF_NOSIZESEL)))
                SetDlgItemTextA(hwnd, id, "");
        UpdateSample();
        // Called last, with the caller's CHOOSEFONTA as lParam, so the hook finds every control
        // filled and can adjust it. Its answer becomes the result of WM_INITDIALOG.
        if (hook_)
            return static_cast<INT_PTR>(
                hook_(hwnd, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(cf_)));
        return TRUE;
    }

    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
        case WM_COMMAND: {
            int id = LOWORD(wParam), code = HIWORD(wParam);
            if (id == IDOK && code == BN_CLICKED) {
                Ok();
                return TRUE;
            }
            if (id == IDCANCEL && code == BN_CLICKED) {
                EndDialog(hwnd_, IDCANCEL);
                return TRUE;
            }
            if ((id == cmb1 || id == cmb2 || id == cmb3 || id == cmb4) &&
                (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
                // CurrentFont reads the edit texts, but a combo box sends CBN_SELCHANGE before it
                // updates its edit, so without this copy the sample would lag one choice behind.
                // cmb4 has no edit and is read by its index.
                if (code == CBN_SELCHANGE && id != cmb4) {
                    // The list's choice goes into the edit at once.
                    HWND combo = GetDlgItem(hwnd_, id);
                    LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
                    if (sel >= 0) {
                        // CB_GETLBTEXT takes no length, so the buffer must fit the longest entry.
                        // Face names have at most 31 characters and a terminator, well within
                        // these 48 bytes.
                        char text[LF_FACESIZE + 16] = {};
                        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(sel),
                                     reinterpret_cast<LPARAM>(text));
                        SetWindowTextA(combo, text);
                    }
                }
                UpdateSample();
                return TRUE;
            }
            // The boxes are automatic, so they have already changed state when the click is
            // reported.
            if ((id == chx1 || id == chx2) && code == BN_CLICKED) {
                UpdateSample();
                return TRUE;
            }
            return FALSE;
        }
        case WM_CTLCOLORSTATIC:
            // Only the sample takes the chosen colour; other labels keep their default. The brush
            // returned is a system one and must not be deleted.
            if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd_, stc5)) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetTextColor(dc, (cf_->Flags & CF_EFFECTS) ? CurrentColor() : RGB(0, 0, 0));
                SetBkColor(dc, GetSysColor(COLOR_3DFACE));
                return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
            }
            return FALSE;
        case WM_CHOOSEFONT_GETLOGFONT: {
            auto* out = reinterpret_cast<LOGFONTA*>(lParam);
            int points = 0;
            // The message's own result goes through DWLP_MSGRESULT, while returning TRUE only says
            // that it was handled. With an invalid size CurrentFont fails before writing, so the
            // sender's LOGFONTA stays as it was.
            if (out && CurrentFont(out, &points))
                SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        case WM_CHOOSEFONT_SETLOGFONT:
            if (lParam)
                SetLogFont(*reinterpret_cast<const LOGFONTA*>(lParam));
            UpdateSample();
            return TRUE;
        // Writes into the caller's structure. Later tests, such as those in Ok, follow the new
        // flags, but controls already created are neither shown nor hidden by it.
        case WM_CHOOSEFONT_SETFLAGS: cf_->Flags = static_cast<DWORD>(lParam); return TRUE;
        default: return FALSE;
        }
    }

    int LogPixelsY() const {
        HDC dc = GetDC(nullptr);
        int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
        return dpi > 0 ? dpi : 96;
    }
    // A point is 1/72 inch: 10 points at 96 dots per inch is 13.33, so 13 pixels. SetLogFont turns
    // 13 back into 9.75, rounded to 10, so the size survives the round trip.
    int PointsToHeight(int points) const { return MulDivRound(points, LogPixelsY(), 72); }

    // The text goes into the edit even when no entry matches, so a size of 13 or a font that is
    // not installed still shows. Searching from -1 covers the whole list.
    bool SelectExact(int id, const std::string& text) {
        LRESULT i = SendDlgItemMessageA(hwnd_, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(text.c_str()));
        if (i >= 0)
            SendDlgItemMessageA(hwnd_, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        SetDlgItemTextA(hwnd_, id, text.c_str());
        return i >= 0;
    }

    void SetLogFont(const LOGFONTA& lf) {
        SelectExact(cmb1, lf.lfFaceName);
        // Weights have to be reduced to two styles: 600 and above count as bold. Weight 700 with
        // italic gives index 2 + 1 = 3, "Bold Italic".
        bool bold = lf.lfWeight >= FW_SEMIBOLD;
        SelectExact(cmb2, kStyles[(bold ? 2 : 0) + (lf.lfItalic ? 1 : 0)]);
        // The sign is dropped, so -16 and 16 both give 12 points at 96 dots per inch. Height 0
        // means a default height, shown as 10.
        int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
        int points = height ? MulDivRound(height, 72, LogPixelsY()) : 10;
        SelectExact(cmb3, std::to_string(points));
        CheckDlgButton(hwnd_, chx1, lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hwnd_, chx2, lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
    }

    COLORREF CurrentColor() const {
        LRESULT i = SendDlgItemMessageA(hwnd_, cmb4, CB_GETCURSEL, 0, 0);
        // No selection gives -1, which must not reach the table; black stands in for it.
        return i >= 0 && i < 16 ? kColors[i].color : RGB(0, 0, 0);
    }

    // The pointer is into faces_ and stays good because the list does not change after
    // CollectFaces.
    const Face* FindFace(const std::string& name) const {
        for (const Face& f : faces_)
            if (lstrcmpiA(f.name.c_str(), name.c_str()) == 0)
                return &f;
        return nullptr;
    }

    // The choice as a font; false when the size is not a number.
    bool CurrentFont(LOGFONTA* lf, int* points) const {
        std::string face = WindowText(GetDlgItem(hwnd_, cmb1));
        std::string style = WindowText(GetDlgItem(hwnd_, cmb2));
        std::string size = WindowText(GetDlgItem(hwnd_, cmb3));
        char* end = nullptr;
        long n = std::strtol(size.c_str(), &end, 10);
        // The whole text has to be a number from 1 to 1638: "12pt", "10.5", "0" and an empty edit
        // all fail. Nothing is written to the outputs before this test has passed.
        if (size.empty() || !end || *end != '\0' || n <= 0 || n > 1638)
            return false;
        *points = static_cast<int>(n);
        *lf = LOGFONTA{};
        // A negative height asks for the character height without internal leading, which is what
        // point sizes measure. 12 points at 96 dots per inch gives -16.
        lf->lfHeight = -PointsToHeight(*points);
        // Looks for the words anywhere in the text, with case, so a typed style containing neither
        // counts as regular.
        bool bold = style.find("Bold") != std::string::npos;
        lf->lfWeight = bold ? FW_BOLD : FW_NORMAL;
        lf->lfItalic = style.find("Italic") != std::string::npos ? 1 : 0;
        // Without CF_EFFECTS both stay 0 from the clearing above, even if the caller's starting
        // font was underlined.
        if (cf_->Flags & CF_EFFECTS) {
            lf->lfStrikeOut = IsDlgButtonChecked(hwnd_, chx1) == BST_CHECKED ? 1 : 0;
            lf->lfUnderline = IsDlgButtonChecked(hwnd_, chx2) == BST_CHECKED ? 1 : 0;
        }
        const Face* f = FindFace(face);
        lf->lfCharSet = f ? f->charset : DEFAULT_CHARSET;
        lf->lfPitchAndFamily = f ? f->pitchAndFamily : DEFAULT_PITCH;
        lf->lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf->lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf->lfQuality = DEFAULT_QUALITY;
        // A known face is returned in the list's spelling, whatever case was typed. An unknown one
        // keeps the typed name and the default charset; refusing it is left to Ok.
        lstrcpynA(lf->lfFaceName, f ? f->name.c_str() : face.c_str(), LF_FACESIZE);
        return true;
    }

    void UpdateSample() {
        LOGFONTA lf;
        int points = 0;
        // While a size is half typed or invalid, the last good sample stays.
        if (!CurrentFont(&lf, &points))
            return;
        HFONT font = CreateFontIndirectA(&lf);
        // The control gets the new font before the old one is deleted, so it is not left holding a
        // deleted handle.
        SendDlgItemMessageA(hwnd_, stc5, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        if (sample_)
            DeleteObject(sample_);
        sample_ = font;
    }

    // All tests come before the first write, so a refused choice leaves the dialog open and the
    // caller's structure unchanged.
    void Ok() {
        LOGFONTA lf;
        int points = 0;
        if (!CurrentFont(&lf, &points)) {
            MessageBoxA(hwnd_, "Size must be a number.", "Font", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if ((cf_->Flags & CF_LIMITSIZE) && (points < cf_->nSizeMin || points > cf_->nSizeMax)) {
            char text[96];
            std::snprintf(text, sizeof text, "Size must be between %d and %d points.",
                          cf_->nSizeMin, cf_->nSizeMax);
            MessageBoxA(hwnd_, text, "Font", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        std::string face = WindowText(GetDlgItem(hwnd_, cmb1));
        if ((cf_->Flags & CF_FORCEFONTEXIST) && !FindFace(face)) {
            MessageBoxA(hwnd_,
                        "There is no font with that name.\nChoose a font from the list of fonts.",
                        "Font", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (cf_->lpLogFont)
            *cf_->lpLogFont = lf;
        // In tenths of a point: 12 points is stored as 120.
        cf_->iPointSize = points * 10;
        WORD type = SCREEN_FONTTYPE;
        // CurrentFont yields only FW_NORMAL or FW_BOLD, so this matches the style chosen. Regular
        // is set only when neither of the others is.
        if (lf.lfWeight >= FW_BOLD)
            type |= BOLD_FONTTYPE;
        if (lf.lfItalic)
            type |= ITALIC_FONTTYPE;
        if (!(type & (BOLD_FONTTYPE | ITALIC_FONTTYPE)))
            type |= REGULAR_FONTTYPE;
        cf_->nFontType = type;
        if (cf_->Flags & CF_EFFECTS)
            cf_->rgbColors = CurrentColor();
        // The count includes the terminator, so at most 31 characters are copied and the caller's
        // buffer must hold 32.
        if ((cf_->Flags & CF_USESTYLE) && cf_->lpszStyle)
            lstrcpynA(cf_->lpszStyle, WindowText(GetDlgItem(hwnd_, cmb2)).c_str(), 32);
        EndDialog(hwnd_, IDOK);
    }

    void Apply(const ScriptedAnswer& a) {
        if (a.action)
            a.action(hwnd_);
        // The action may already have closed the dialog, hence the window test.
        if (a.button && IsWindow(hwnd_))
            PressButton(hwnd_, a.button);
    }

    // Borrowed from the caller. Flags are read from it at each use, not copied, which is how
    // WM_CHOOSEFONT_SETFLAGS takes effect.
    CHOOSEFONTA* cf_;
    HookProc hook_ = nullptr;
    HWND hwnd_ = nullptr;
    std::vector<Face> faces_;
    // The font stc5 is drawn in, owned here: UpdateSample replaces it and Run deletes the last
    // one.
    HFONT sample_ = nullptr;
};

}  // namespace
}  // namespace plat::dlg

BOOL WINAPI ChooseFontA(LPCHOOSEFONTA cf) {
    using namespace plat::dlg;
    // Both checks come first because the constructor already reads the flags and the hook from cf.
    if (!CheckDialogStruct(cf) || !CheckDialogHook(cf, CF_ENABLEHOOK))
        return FALSE;
    FontDialog dialog(cf);
    return dialog.Run();
}
