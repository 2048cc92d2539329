// The few character classes the row layout asks about: where a row may break without a space and
// what ends a word for word wrap. Kept private to the layout until the letters' character classes
// come.
#pragma once
#include <windows.h>

namespace rowclass {

// Kana and the unified ideographs (with their extensions and compatibility forms).
inline bool IsKanaOrIdeograph(unsigned code) {
    return (code >= 0x3040 && code <= 0x30FF) || (code >= 0x3400 && code <= 0x4DBF) ||
           (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFF66 && code <= 0xFF9F);
}

// The platform's symbol class (CT_CTYPE3).
inline bool IsSymbolChar(unsigned code) {
    WCHAR c = static_cast<WCHAR>(code);
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE3, &c, 1, &type) && (type & C3_SYMBOL);
}

}  // namespace rowclass
