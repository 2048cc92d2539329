/*
 * Types Arabic from a Latin keyboard by two routes. TranslateChar looks a code up in a 256-entry
 * table that is built at compile time and marks untouched keys with SCRIPT_KEY_UNCHANGED.
 * PreTranslateChar takes the three keys that stand for two letters and sends the view two plain
 * key characters instead, each of which has its own entry in that table.
 */
#include "scene/ARABIC_MAPPER.h"

#include <afxwin.h>

#include <array>

namespace {

using ArabicKeyTable = std::array<uint16_t, 256>;

constexpr ArabicKeyTable MakeArabicKeyTable() {
    ArabicKeyTable t{};
    for (uint16_t& entry : t)
        entry = SCRIPT_KEY_UNCHANGED;
    // 'b', 'B' and 'G' have no row, since PreTranslateChar takes them; like other keys without a
    // row they keep SCRIPT_KEY_UNCHANGED.
    const struct {
        char key;
        uint16_t code;
    } keys[] = {
        {'%', 0x066A}, {'\'', 0x0637}, {',', 0x0648}, {'.', 0x0632}, {'/', 0x0638},
        {';', 0x0643}, {'<', 0x002C},  {'>', 0x002E}, {'?', 0x061F}, {'A', 0x0650},
        {'C', 0x007B}, {'D', 0x005B},  {'E', 0x064F}, {'F', 0x005D}, {'H', 0x0623},
        {'I', 0x00F7}, {'J', 0x0640},  {'K', 0x060C}, {'L', 0x002F}, {'N', 0x0622},
        {'O', 0x00D7}, {'P', 0x061B},  {'Q', 0x064E}, {'R', 0x064C}, {'S', 0x064D},
        {'V', 0x007D}, {'W', 0x064B},  {'X', 0x0652}, {'Y', 0x0625}, {'Z', 0x007E},
        {'[', 0x062C}, {']', 0x062F},  {'^', 0x00AC}, {'`', 0x0630}, {'a', 0x0634},
        {'c', 0x0624}, {'d', 0x064A},  {'e', 0x062B}, {'f', 0x0628}, {'g', 0x0644},
        {'h', 0x0627}, {'i', 0x0647},  {'j', 0x062A}, {'k', 0x0646}, {'l', 0x0645},
        {'m', 0x0629}, {'n', 0x0649},  {'o', 0x062E}, {'p', 0x062D}, {'q', 0x0636},
        {'r', 0x0642}, {'s', 0x0633},  {'t', 0x0641}, {'u', 0x0639}, {'v', 0x0631},
        {'w', 0x0635}, {'x', 0x0621},  {'y', 0x063A}, {'z', 0x0626}, {'{', 0x003E},
        {'}', 0x003C}, {'~', 0x0651}};
    for (const auto& k : keys)
        t[static_cast<unsigned char>(k.key)] = k.code;
    // The digits type the Arabic-Indic digits.
    for (int i = 0; i < 10; i++)
        t['0' + i] = static_cast<uint16_t>(0x0660 + i);
    return t;
}

constexpr ArabicKeyTable kArabicKeys = MakeArabicKeyTable();

}  // namespace

BOOL ARABIC_MAPPER::PreTranslateChar(CWnd* view, unsigned int ch, unsigned int repeat,
                                     unsigned int flags) const {
    unsigned int alef = 0;
    switch (ch) {
    case 'b': alef = 'h'; break;  // alef
    case 'B': alef = 'N'; break;  // alef with madda
    case 'G': alef = 'H'; break;  // alef with hamza above
    default: return FALSE;
    }
    // Without a view nothing is sent, yet the key still counts as handled.
    if (view) {
        // WM_CHAR carries the repeat count in the low word and the flags in the high word: repeat
        // 1 with flags 0x30 gives 0x00300001.
        const LPARAM lParam = static_cast<LPARAM>((repeat & 0xFFFF) | (flags & 0xFFFF) << 16);
        view->SendMessage(WM_CHAR, 'g', lParam);  // lam
        view->SendMessage(WM_CHAR, alef, lParam);
    }
    return TRUE;
}

unsigned int ARABIC_MAPPER::TranslateChar(unsigned int code) const {
    // The range test must come first, as it guards the index into the table.
    if (code > 255 || kArabicKeys[code] == SCRIPT_KEY_UNCHANGED)
        return code;
    return kArabicKeys[code];
}

BOOL ARABIC_MAPPER::GetScriptSampleChars(unsigned int* first, unsigned int* second) const {
    *first = 0x0627;
    *second = 0x0628;
    return TRUE;
}
