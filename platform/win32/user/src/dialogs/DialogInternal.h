// What the dialog manager, the message box and the common dialogs share: the parsed form of a
// template, a builder for the templates the common dialogs are made of, the per-dialog state the
// default dialog procedure keeps, and the modal loop.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commdlg.h"
#include "plat/CodePage.h"
#include "plat/DialogTemplate.h"
#include "plat/Dialogs.h"
#include "plat/User.h"
#include "windows.h"

namespace plat::dlg {

using plat::dialogs::DialogKind;
using plat::dialogs::ScriptedAnswer;

// ---- templates ----------------------------------------------------------------------------------
// A name in a template: an ordinal (0xFFFF, n) or a string; empty for none.
struct NameOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::string name;
    bool Empty() const { return !isOrdinal && name.empty(); }
    // The form CreateWindow and the resource functions take ("#n" for a text ordinal).
    std::string AsText() const { return isOrdinal ? "#" + std::to_string(ordinal) : name; }
};

struct ParsedItem {
    DWORD style = 0, exStyle = 0, helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::string className;  // the six predefined ordinals become their names
    NameOrOrdinal text;
    const BYTE* createData = nullptr;  // points at the size word, or null
};

struct ParsedTemplate {
    bool extended = false;
    DWORD style = 0, exStyle = 0, helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu, windowClass;
    std::string caption;
    bool hasFont = false;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = DEFAULT_CHARSET;
    std::string face;
    std::vector<ParsedItem> items;
};

// Reads a DLGTEMPLATE or DLGTEMPLATEEX; `size` bounds the reading (SIZE_MAX for a caller's memory).
bool ParseTemplate(const void* data, size_t size, ParsedTemplate* out);
// A template resource of a module: its bytes and size, or null.
const void* FindTemplate(HINSTANCE instance, LPCSTR name, size_t* size);

// ---- dialogs ------------------------------------------------------------------------------------
struct DialogInfo {
    HWND hwnd = nullptr;
    HFONT font = nullptr;       // WM_GETFONT
    HFONT ownedFont = nullptr;  // made from the template; deleted with the dialog
    int baseX = 0, baseY = 0;   // pixels for 4 horizontal and 8 vertical dialog units
    UINT defId = 0;             // DM_SETDEFID; 0: none set
    HWND savedFocus = nullptr;
    bool selectOnRestore = false;  // the first focus (WM_INITDIALOG's) selects an edit's text
    bool setForeground = false;    // DS_SETFOREGROUND

    // Modal state.
    bool ended = false;
    INT_PTR result = 0;
    HWND disabledOwner = nullptr;  // the top-level window the loop disabled, to enable again
    // What a forced end answers, and what the Cancel policy presses.
    INT_PTR cancelResult = IDCANCEL;
    int cancelButton = IDCANCEL;
    // Applies a scripted answer; the default fills nothing and presses its button.
    std::function<void(const ScriptedAnswer&)> applyAnswer;
};

// The state of a dialog window (any window whose procedure runs DefDlgProc), made on first use;
// null for windows that are gone.
DialogInfo* InfoOf(HWND dialog);
DialogInfo* FindInfo(HWND dialog);  // no making

// Creates a dialog from a parsed template; null on failure (last error set).
HWND CreateFromTemplate(HINSTANCE instance, const ParsedTemplate& tpl, HWND owner, DLGPROC proc,
                        LPARAM param, bool modal);
HWND CreateIndirect(HINSTANCE instance, const DLGTEMPLATE* tpl, HWND owner, DLGPROC proc,
                    LPARAM param, bool modal);
// Runs the modal loop of a made dialog and answers its result; destroy says whether the dialog
// is destroyed at the end.
INT_PTR RunModal(HWND dialog, DialogKind kind, bool destroy,
                 const std::function<bool(MSG&)>& preTranslate = nullptr);
// Presses a button of a dialog as a click would: WM_COMMAND with BN_CLICKED and the button.
void PressButton(HWND dialog, int id);

// Pixels from dialog units of a dialog (or the system font's when it is not one).
void DialogUnitsToPixels(HWND dialog, RECT* r);
// The average character width and the height of a font, as dialogs measure them.
SIZE FontBaseUnits(HFONT font);

// Focus moves made by the dialog manager: selects all of an edit's text and keeps the default
// push button's look on the button that Enter would press.
void SetDialogFocus(HWND dialog, HWND control);
// The dialog a control belongs to for keyboard navigation (the outermost dialog above it that
// is not a control parent inside another dialog).
HWND NavigationRoot(HWND dialog);

// The message font (message boxes use it).
HFONT MessageFont();

// ---- answers (plat/Dialogs.h) -------------------------------------------------------------------
// The oldest scripted answer that fits a dialog of this kind, taken out of the queue.
bool TakeAnswer(DialogKind kind, ScriptedAnswer* out);
plat::dialogs::Unanswered EffectivePolicy();  // Automatic resolved
uint32_t UnansweredGrace();
void Record(const plat::dialogs::RecordedDialog& record);

// ---- common dialogs -----------------------------------------------------------------------------
// The calling thread's last common-dialog error.
void SetCommDlgError(DWORD error);
// The first checks every common dialog makes of the caller's structure, the error cleared
// before: there is one, and its size is one the dialog knows (its own, or an older one it still
// takes). False with the error set on failure.
template <class S>
bool CheckDialogStruct(const S* s, DWORD olderSize = sizeof(S)) {
    SetCommDlgError(0);
    if (!s) {
        SetCommDlgError(CDERR_INITIALIZATION);
        return false;
    }
    if (s->lStructSize != sizeof(S) && s->lStructSize != olderSize) {
        SetCommDlgError(CDERR_STRUCTSIZE);
        return false;
    }
    return true;
}
// Flags that ask for a hook need one; false with the error set when it is missing.
template <class S>
bool CheckDialogHook(const S* s, DWORD hookFlag) {
    if ((s->Flags & hookFlag) && !s->lpfnHook) {
        SetCommDlgError(CDERR_NOHOOK);
        return false;
    }
    return true;
}
// Moves a common dialog to the centre of a window (null: of the work area), kept on the work
// area.
void CentreDialog(HWND dialog, HWND around);
// A common dialog's hook: it sees the dialog's messages first (explorer-style file dialogs: it is
// the child dialog's procedure).
using HookProc = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// a * b / c rounded to nearest, as dialog-unit conversions round.
inline int MulDivRound(int a, int b, int c) {
    if (c == 0)
        return -1;
    long long n = static_cast<long long>(a) * b;
    bool negative = (n < 0) != (c < 0);
    long long an = n < 0 ? -n : n, ac = c < 0 ? -static_cast<long long>(c) : c;
    long long q = (an + ac / 2) / ac;
    return static_cast<int>(negative ? -q : q);
}

// An owner-drawn list item of the file and folder lists: a folder or document glyph after the
// indent, then the text; selection and focus as list boxes show them.
void DrawListItem(const DRAWITEMSTRUCT* item, int indent, bool folder, const std::string& text);

// ANSI text helpers.
std::string WindowText(HWND hwnd);
std::string Upper(const std::string& s);
bool WildcardMatch(const std::string& pattern, const std::string& name);  // case-insensitive

}  // namespace plat::dlg
