// The keyboard: the US layout's scan codes, characters and key names, and the keyboard-layout
// identity the programs ask for ("00000409" unless a test chooses another).
#include <cstdio>
#include <cstring>

#include "UserInternal.h"

namespace plat::user {
namespace {

// Answers questions about keys from one constant table: a virtual key gives a scan code, a
// character or a name, and a scan code gives a virtual key. Lookups run from the top and take the
// first matching row, so row order decides between keys that share a code. KeyToChar lays the
// modifier rules over the table, and ToAscii and MapVirtualKeyA take their characters from it. The
// layout name, guarded by g_layoutLock, is the only state that changes; it affects the reported
// handle and name but not the characters, since no table lookup reads it.
struct KeyInfo {
    UINT vk;
    UINT scan;  // set-1 make code, 0x100 for the extended keys
    // 0 marks a key that types nothing; KeyToChar tests this field alone before it picks either
    // character.
    char normal;
    char shifted;
    const char* name;
};

// The US 101-key layout.
const KeyInfo kKeys[] = {
    {VK_ESCAPE, 0x01, 27, 27, "Esc"},
    {'1', 0x02, '1', '!', "1"},
    {'2', 0x03, '2', '@', "2"},
    {'3', 0x04, '3', '#', "3"},
    {'4', 0x05, '4', '$', "4"},
    {'5', 0x06, '5', '%', "5"},
    {'6', 0x07, '6', '^', "6"},
    {'7', 0x08, '7', '&', "7"},
    {'8', 0x09, '8', '*', "8"},
    {'9', 0x0A, '9', '(', "9"},
    {'0', 0x0B, '0', ')', "0"},
    {VK_OEM_MINUS, 0x0C, '-', '_', "-"},
    {VK_OEM_PLUS, 0x0D, '=', '+', "="},
    {VK_BACK, 0x0E, 8, 8, "Backspace"},
    {VK_TAB, 0x0F, 9, 9, "Tab"},
    {'Q', 0x10, 'q', 'Q', "Q"},
    {'W', 0x11, 'w', 'W', "W"},
    {'E', 0x12, 'e', 'E', "E"},
    {'R', 0x13, 'r', 'R', "R"},
    {'T', 0x14, 't', 'T', "T"},
    {'Y', 0x15, 'y', 'Y', "Y"},
    {'U', 0x16, 'u', 'U', "U"},
    {'I', 0x17, 'i', 'I', "I"},
    {'O', 0x18, 'o', 'O', "O"},
    {'P', 0x19, 'p', 'P', "P"},
    {VK_OEM_4, 0x1A, '[', '{', "["},
    {VK_OEM_6, 0x1B, ']', '}', "]"},
    {VK_RETURN, 0x1C, 13, 13, "Enter"},
    {VK_CONTROL, 0x1D, 0, 0, "Ctrl"},
    {VK_LCONTROL, 0x1D, 0, 0, "Ctrl"},
    {'A', 0x1E, 'a', 'A', "A"},
    {'S', 0x1F, 's', 'S', "S"},
    {'D', 0x20, 'd', 'D', "D"},
    {'F', 0x21, 'f', 'F', "F"},
    {'G', 0x22, 'g', 'G', "G"},
    {'H', 0x23, 'h', 'H', "H"},
    {'J', 0x24, 'j', 'J', "J"},
    {'K', 0x25, 'k', 'K', "K"},
    {'L', 0x26, 'l', 'L', "L"},
    {VK_OEM_1, 0x27, ';', ':', ";"},
    {VK_OEM_7, 0x28, '\'', '"', "'"},
    {VK_OEM_3, 0x29, '`', '~', "`"},
    {VK_SHIFT, 0x2A, 0, 0, "Shift"},
    {VK_LSHIFT, 0x2A, 0, 0, "Shift"},
    {VK_OEM_5, 0x2B, '\\', '|', "\\"},
    {'Z', 0x2C, 'z', 'Z', "Z"},
    {'X', 0x2D, 'x', 'X', "X"},
    {'C', 0x2E, 'c', 'C', "C"},
    {'V', 0x2F, 'v', 'V', "V"},
    {'B', 0x30, 'b', 'B', "B"},
    {'N', 0x31, 'n', 'N', "N"},
    {'M', 0x32, 'm', 'M', "M"},
    {VK_OEM_COMMA, 0x33, ',', '<', ","},
    {VK_OEM_PERIOD, 0x34, '.', '>', "."},
    {VK_OEM_2, 0x35, '/', '?', "/"},
    {VK_RSHIFT, 0x36, 0, 0, "Right Shift"},
    {VK_MULTIPLY, 0x37, '*', '*', "Num *"},
    {VK_MENU, 0x38, 0, 0, "Alt"},
    {VK_LMENU, 0x38, 0, 0, "Alt"},
    {VK_SPACE, 0x39, ' ', ' ', "Space"},
    {VK_CAPITAL, 0x3A, 0, 0, "Caps Lock"},
    {VK_F1, 0x3B, 0, 0, "F1"},
    {VK_F2, 0x3C, 0, 0, "F2"},
    {VK_F3, 0x3D, 0, 0, "F3"},
    {VK_F4, 0x3E, 0, 0, "F4"},
    {VK_F5, 0x3F, 0, 0, "F5"},
    {VK_F6, 0x40, 0, 0, "F6"},
    {VK_F7, 0x41, 0, 0, "F7"},
    {VK_F8, 0x42, 0, 0, "F8"},
    {VK_F9, 0x43, 0, 0, "F9"},
    {VK_F10, 0x44, 0, 0, "F10"},
    {VK_NUMLOCK, 0x145, 0, 0, "Num Lock"},
    {VK_SCROLL, 0x46, 0, 0, "Scroll Lock"},
    {VK_NUMPAD7, 0x47, '7', '7', "Num 7"},
    {VK_NUMPAD8, 0x48, '8', '8', "Num 8"},
    {VK_NUMPAD9, 0x49, '9', '9', "Num 9"},
    {VK_SUBTRACT, 0x4A, '-', '-', "Num -"},
    {VK_NUMPAD4, 0x4B, '4', '4', "Num 4"},
    {VK_NUMPAD5, 0x4C, '5', '5', "Num 5"},
    {VK_NUMPAD6, 0x4D, '6', '6', "Num 6"},
    {VK_ADD, 0x4E, '+', '+', "Num +"},
    {VK_NUMPAD1, 0x4F, '1', '1', "Num 1"},
    {VK_NUMPAD2, 0x50, '2', '2', "Num 2"},
    {VK_NUMPAD3, 0x51, '3', '3', "Num 3"},
    {VK_NUMPAD0, 0x52, '0', '0', "Num 0"},
    {VK_DECIMAL, 0x53, '.', '.', "Num Del"},
    {VK_OEM_102, 0x56, '\\', '|', "\\"},
    {VK_F11, 0x57, 0, 0, "F11"},
    {VK_F12, 0x58, 0, 0, "F12"},
    // Extended keys.
    {VK_RCONTROL, 0x11D, 0, 0, "Right Ctrl"},
    {VK_DIVIDE, 0x135, '/', '/', "Num /"},
    {VK_SNAPSHOT, 0x137, 0, 0, "Prnt Scrn"},
    {VK_RMENU, 0x138, 0, 0, "Right Alt"},
    {VK_HOME, 0x147, 0, 0, "Home"},
    {VK_UP, 0x148, 0, 0, "Up"},
    {VK_PRIOR, 0x149, 0, 0, "Page Up"},
    {VK_LEFT, 0x14B, 0, 0, "Left"},
    {VK_RIGHT, 0x14D, 0, 0, "Right"},
    {VK_END, 0x14F, 0, 0, "End"},
    {VK_DOWN, 0x150, 0, 0, "Down"},
    {VK_NEXT, 0x151, 0, 0, "Page Down"},
    {VK_INSERT, 0x152, 0, 0, "Insert"},
    {VK_DELETE, 0x153, 0, 0, "Delete"},
    {VK_LWIN, 0x15B, 0, 0, "Left Windows"},
    {VK_RWIN, 0x15C, 0, 0, "Right Windows"},
    {VK_APPS, 0x15D, 0, 0, "Application"},
    {VK_PAUSE, 0x45, 0, 0, "Pause"},
    {VK_CANCEL, 0x146, 0, 0, "Break"},
};

const KeyInfo* ByVk(UINT vk) {
    for (const KeyInfo& k : kKeys)
        if (k.vk == vk)
            return &k;
    return nullptr;
}

// Where two rows share a code the earlier one wins: 0x1D finds VK_CONTROL, not VK_LCONTROL, and
// 0x38 finds VK_MENU, not VK_LMENU. Reordering those rows would change what VkOfScan returns.
const KeyInfo* ByScan(UINT scan) {
    for (const KeyInfo& k : kKeys)
        if (k.scan == scan)
            return &k;
    return nullptr;
}

// Guards g_layoutName. A std::mutex must not be locked twice by one thread, so nothing may call
// GetKeyboardLayout or SetKeyboardLayoutName while holding it.
std::mutex g_layoutLock;
// Stays exactly eight characters long, which the fixed-size copy in GetKeyboardLayoutNameA depends
// on.
std::string g_layoutName = "00000409";

// Puts the low 16 bits of the hexadecimal name in both halves of the handle: "00000409" gives
// 0x0409 and so 0x04090409. Names that differ only in their first four digits share a handle.
HKL LayoutHandle(const std::string& name) {
    unsigned long id = std::strtoul(name.c_str(), nullptr, 16) & 0xFFFF;
    return reinterpret_cast<HKL>(static_cast<uintptr_t>((id << 16) | id));
}

}  // namespace

// No row uses scan code 0, so 0 can stand for a key the table lacks.
UINT ScanCodeOf(UINT vk) {
    const KeyInfo* k = ByVk(vk);
    return k ? k->scan : 0;
}

UINT VkOfScan(UINT scan) {
    const KeyInfo* k = ByScan(scan);
    return k ? k->vk : 0;
}

// The 0x100 bit separates keys with the same low byte: VK_RIGHT is 0x14D and extended, VK_NUMPAD6
// is 0x4D and not. A key without a row counts as not extended.
bool IsExtendedKey(UINT vk) { return (ScanCodeOf(vk) & 0x100) != 0; }

// Returns 0 for no character. The state array is indexed by virtual key: bit 0x80 means the key is
// down, bit 0x01 that it is toggled on, which is what matters for Caps Lock. Alt alone does not
// change the result, so TranslateMessage can use it for Alt combinations too.
int KeyToChar(UINT vk, const BYTE* state) {
    bool shift = state[VK_SHIFT] & 0x80;
    bool ctrl = state[VK_CONTROL] & 0x80;
    bool alt = state[VK_MENU] & 0x80;
    bool caps = state[VK_CAPITAL] & 0x01;
    if (ctrl && alt)
        return 0;  // no AltGr characters on this layout
    // With Ctrl down the table is not consulted: letters map to 1 to 26 whatever Shift is ('C'
    // gives 3), a few other keys have fixed codes, and the rest give nothing.
    if (ctrl) {
        if (vk >= 'A' && vk <= 'Z')
            return static_cast<int>(vk - 'A' + 1);
        switch (vk) {
        case VK_OEM_4: return 27;
        case VK_OEM_5: return 28;
        case VK_OEM_6: return 29;
        case '6': return shift ? 30 : 0;
        case VK_OEM_MINUS: return shift ? 31 : 0;
        case VK_RETURN: return 10;
        case VK_BACK: return 127;
        case VK_SPACE: return ' ';
        case VK_CANCEL: return 3;
        }
        return 0;
    }
    const KeyInfo* k = ByVk(vk);
    if (!k || !k->normal)
        return 0;
    // Caps Lock reverses Shift for letters only: with both on, 'A' gives 'a', while '1' with Caps
    // Lock alone stays '1'.
    bool upper = shift;
    if (vk >= 'A' && vk <= 'Z' && caps)
        upper = !upper;
    return static_cast<unsigned char>(upper ? k->shifted : k->normal);
}

// A null name or one that is not eight characters long selects the default, so the stored length
// holds for any input.
void SetKeyboardLayoutName(const char* klid) {
    std::lock_guard<std::mutex> guard(g_layoutLock);
    g_layoutName = klid && std::strlen(klid) == 8 ? klid : "00000409";
}

}  // namespace plat::user

using namespace plat::user;

// The low byte of the result is the virtual key, 0x100 means Shift and 0x200 means Ctrl. Thus 'a'
// gives 0x41 and 'A' gives 0x141.
SHORT WINAPI VkKeyScanA(CHAR ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z')
        return static_cast<SHORT>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<SHORT>(0x100 | c);
    // These must be settled before the Ctrl+letter rule at the end, which would turn 8 into Ctrl+H
    // instead of Backspace.
    switch (c) {
    case 8: return VK_BACK;
    case 9: return VK_TAB;
    case 13: return VK_RETURN;
    case 27: return VK_ESCAPE;
    case ' ': return VK_SPACE;
    case 10: return 0x200 | VK_RETURN;
    case 3: return 0x200 | VK_CANCEL;
    }
    for (const KeyInfo& k : kKeys) {
        // Keypad keys and the extra backslash key repeat characters of the main block. Skipping
        // them makes '*' come out as Shift+8 (0x138) rather than as VK_MULTIPLY.
        if (k.vk == VK_OEM_102 || (k.vk >= VK_NUMPAD0 && k.vk <= VK_DIVIDE))
            continue;
        if (static_cast<unsigned char>(k.normal) == c)
            return static_cast<SHORT>(k.vk);
        if (static_cast<unsigned char>(k.shifted) == c)
            return static_cast<SHORT>(0x100 | k.vk);
    }
    // The remaining control characters are Ctrl with a letter: 1 gives 0x241, Ctrl+A.
    if (c >= 1 && c <= 26)
        return static_cast<SHORT>(0x200 | ('A' + c - 1));
    return -1;
}

// Writes one character and returns 1, or returns 0 and leaves *out alone. Bit 0x8000 of the scan
// code marks a key release, which types nothing.
int WINAPI ToAscii(UINT vk, UINT scan, const BYTE* state, LPWORD out, UINT) {
    if (!state || !out || (scan & 0x8000))
        return 0;
    int c = KeyToChar(vk, state);
    if (c <= 0)
        return 0;
    *out = static_cast<WORD>(c);
    return 1;
}

UINT WINAPI MapVirtualKeyA(UINT code, UINT type) {
    switch (type) {
    case MAPVK_VK_TO_VSC: {
        if (code == VK_SHIFT)
            return 0x2A;
        if (code == VK_CONTROL)
            return 0x1D;
        if (code == VK_MENU)
            return 0x38;
        // The mask drops the extended bit, so VK_RIGHT (0x14D) is reported as 0x4D.
        return ScanCodeOf(code) & 0xFF;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
        UINT vk = VkOfScan(code & 0xFF);
        // The table holds both generic and sided modifier keys. The plain form folds the sided
        // ones into the generic key; the EX form does the reverse, so 0x2A gives VK_SHIFT in one
        // and VK_LSHIFT in the other.
        if (type == MAPVK_VSC_TO_VK) {
            if (vk == VK_LSHIFT || vk == VK_RSHIFT)
                return VK_SHIFT;
            if (vk == VK_LCONTROL)
                return VK_CONTROL;
            if (vk == VK_LMENU)
                return VK_MENU;
        } else {
            if (vk == VK_SHIFT)
                return VK_LSHIFT;
            if (vk == VK_CONTROL)
                return VK_LCONTROL;
            if (vk == VK_MENU)
                return VK_LMENU;
        }
        return vk;
    }
    case MAPVK_VK_TO_CHAR: {
        // Letters are answered in upper case here; the all-up state used below would give lower
        // case.
        if (code >= 'A' && code <= 'Z')
            return code;
        BYTE state[256] = {};
        return static_cast<UINT>(KeyToChar(code, state));
    }
    }
    return 0;
}

int WINAPI GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Bits 16 to 23 of lParam hold the scan code, bit 24 the extended flag and bit 25 the request
    // not to tell left from right.
    UINT scan = (static_cast<DWORD>(lParam) >> 16) & 0xFF;
    bool extended = (static_cast<DWORD>(lParam) >> 24) & 1;
    bool dontCare = (static_cast<DWORD>(lParam) >> 25) & 1;
    const KeyInfo* k = ByScan(scan | (extended ? 0x100 : 0));
    // An extended key without its own row borrows the name of the plain key: keypad Enter, 0x11C,
    // falls back to 0x1C, "Enter".
    if (!k && extended)
        k = ByScan(scan);
    std::string name = k ? k->name : "";
    if (dontCare) {
        if (name == "Right Shift")
            name = "Shift";
        else if (name == "Right Ctrl")
            name = "Ctrl";
        else if (name == "Right Alt")
            name = "Alt";
    }
    // Cuts the name to leave room for the terminator: "Backspace" with size 5 yields "Back" and
    // returns 4. An unknown key yields an empty string and 0.
    int n = std::min<int>(static_cast<int>(name.size()), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return n;
}

HKL WINAPI GetKeyboardLayout(DWORD) {
    std::lock_guard<std::mutex> guard(g_layoutLock);
    return LayoutHandle(g_layoutName);
}

// There is one layout at a time, so the answer is 1 even when the caller passes no list and only
// wants the count.
int WINAPI GetKeyboardLayoutList(int count, HKL* list) {
    if (count > 0 && list)
        list[0] = GetKeyboardLayout(0);
    return 1;
}

BOOL WINAPI GetKeyboardLayoutNameA(LPSTR out) {
    if (!out)
        return FALSE;
    std::lock_guard<std::mutex> guard(g_layoutLock);
    // KL_NAMELENGTH is 9, the eight characters and the terminator; the caller's buffer must hold
    // that many.
    std::memcpy(out, g_layoutName.c_str(), KL_NAMELENGTH);
    return TRUE;
}

// Returns the handle that was active before the call. The lock is taken separately for the read
// and the write, not across both.
HKL WINAPI ActivateKeyboardLayout(HKL hkl, UINT) {
    HKL old = GetKeyboardLayout(0);
    auto v = reinterpret_cast<uintptr_t>(hkl);
    // With a single layout, stepping to the previous or next one changes nothing.
    if (v == HKL_PREV || v == HKL_NEXT)
        return old;
    char name[16];
    // Rebuilds a name from the low half of the handle: 0x04070407 becomes "00000407".
    std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(v & 0xFFFF));
    SetKeyboardLayoutName(name);
    return old;
}

HKL WINAPI LoadKeyboardLayoutA(LPCSTR klid, UINT flags) {
    if (!klid || std::strlen(klid) != 8)
        return nullptr;
    HKL hkl = LayoutHandle(klid);
    // Without KLF_ACTIVATE the handle is only computed and the current layout stays.
    if (flags & KLF_ACTIVATE)
        SetKeyboardLayoutName(klid);
    return hkl;
}

UINT WINAPI GetKBCodePage(void) { return 437; }

int WINAPI GetKeyboardType(int which) {
    switch (which) {
    case 0: return 4;  // enhanced 101/102-key keyboard
    case 1: return 0;
    case 2: return 12;  // function keys
    }
    return 0;
}
