// Provisional: Latin-1 only. Replaced by the full code-page tables.
#include "plat/CodePage.h"

namespace plat {
static UINT g_acp = 1252;
UINT AnsiCodePage() { return g_acp; }
void SetAnsiCodePage(UINT cp) { g_acp = cp; }
std::u16string AnsiToWide(std::string_view t, UINT) {
    std::u16string w;
    for (unsigned char c : t) w += char16_t(c);
    return w;
}
std::string WideToAnsi(std::u16string_view t, UINT) {
    std::string s;
    for (char16_t c : t) s += c < 256 ? char(c) : '?';
    return s;
}
std::string WideToUtf8(std::u16string_view t) {
    std::string s;
    for (char16_t c : t) {
        if (c < 0x80) s += char(c);
        else if (c < 0x800) { s += char(0xC0 | (c >> 6)); s += char(0x80 | (c & 0x3F)); }
        else { s += char(0xE0 | (c >> 12)); s += char(0x80 | ((c >> 6) & 0x3F)); s += char(0x80 | (c & 0x3F)); }
    }
    return s;
}
std::u16string Utf8ToWide(std::string_view u) {
    std::u16string w;
    for (size_t i = 0; i < u.size();) {
        unsigned char c = u[i];
        if (c < 0x80) { w += c; ++i; }
        else if ((c & 0xE0) == 0xC0 && i + 1 < u.size()) { w += char16_t(((c & 0x1F) << 6) | (u[i + 1] & 0x3F)); i += 2; }
        else if (i + 2 < u.size()) { w += char16_t(((c & 0x0F) << 12) | ((u[i + 1] & 0x3F) << 6) | (u[i + 2] & 0x3F)); i += 3; }
        else { w += u'?'; ++i; }
    }
    return w;
}
std::string AnsiToUtf8(std::string_view a) { return WideToUtf8(AnsiToWide(a)); }
std::string Utf8ToAnsi(std::string_view u) { return WideToAnsi(Utf8ToWide(u)); }
std::string AnsiUpper(std::string_view t) {
    std::string s(t);
    for (char& c : s) if (c >= 'a' && c <= 'z') c -= 32;
    return s;
}
std::string AnsiLower(std::string_view t) {
    std::string s(t);
    for (char& c : s) if (c >= 'A' && c <= 'Z') c += 32;
    return s;
}
}  // namespace plat
