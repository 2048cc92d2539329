// The dialog item helpers: finding controls by id, their texts and numbers, check states, and
// dialog units.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "DialogInternal.h"

using namespace plat::dlg;

// Finds a dialog's controls by id and reads or changes their text, number and check state. The
// functions that take an id resolve it through GetDlgItem, which walks the direct children in
// z-order, so of two controls sharing an id the first one wins, and which sets the last error when
// it finds none. The numeric pair SetDlgItemInt and GetDlgItemInt convert to and from the
// control's text. Nothing is remembered between calls.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG_PTR cid = GetWindowLongA(c, GWL_ID);
        // Ids compare as 32-bit numbers; those of classic templates are 16-bit: -1 finds 0xFFFF.
        if (static_cast<int>(cid) == id || (id < 0 && cid == static_cast<WORD>(id)))
            return c;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

// A result of 0 stands both for an invalid window and for a control whose id is 0.
int WINAPI GetDlgCtrlID(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(GetWindowLongA(hwnd, GWL_ID));  // 32 bits, as the platform's
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text ? text : "") : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int max) {
    // The buffer is emptied before the lookup, so the caller holds a valid empty string even when
    // the control is missing.
    if (buffer && max > 0)
        buffer[0] = 0;
    HWND item = GetDlgItem(dialog, id);
    if (!item || !buffer || max <= 0)
        return 0;
    return static_cast<UINT>(GetWindowTextA(item, buffer, max));
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The longest result, "-2147483648", takes 11 characters and the terminator, so 16 bytes are
    // enough.
    char text[16];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

// Spaces before and after the number are allowed; anything else, no digits, or a value out of
// range fails with 0.
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    char text[64];
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    GetWindowTextA(item, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    // A sign is accepted only for signed reads; in an unsigned read "-5" or "+5" stops at the
    // digit test below and fails.
    if (isSigned && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return 0;
    unsigned long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Testing after each digit keeps the value at or below 0xFFFFFFFF before the next
        // multiplication, so the 64-bit sum cannot overflow however many digits follow.
        if (value > 0xFFFFFFFFull)
            return 0;
        ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p)
        return 0;
    if (isSigned) {
        // The sign is applied in 64 bits, so "-2147483648" passes the range test while
        // "2147483648" fails it.
        long long v = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
        if (v < INT_MIN || v > INT_MAX)
            return 0;
        if (translated)
            *translated = TRUE;
        // A negative number comes back as its bit pattern, -1 as 0xFFFFFFFF, and the caller casts
        // it back to int.
        return static_cast<UINT>(static_cast<int>(v));
    }
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(value);
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!IsWindow(dialog) || first > last)
        return FALSE;
    // Ids in the range without a control are skipped, and a check outside the range clears the
    // whole group.
    for (int id = first; id <= last; ++id)
        if (HWND item = GetDlgItem(dialog, id))
            SendMessageA(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, msg, wParam, lParam) : 0;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect)
        return FALSE;
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DialogUnitsToPixels(dialog, rect);
    return TRUE;
}
