// GUIDs: making them, their text form, and ProgIDs registered in HKEY_CLASSES_ROOT.
#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "objbase.h"
#include "plat/CodePage.h"
#include "plat/Com.h"
#include "winreg.h"

namespace plat::com {
namespace {

// Makes random GUIDs, converts them to and from braced text, and looks up class IDs and ProgIDs in
// the registry. Narrow and wide text share one parser template, which accepts only the exact
// 38-character form, and GuidText is the formatter behind the string functions. CLSIDFromString
// tries its text as a GUID first and then falls back to CLSIDFromProgID, which reads the registry
// and parses the value found. Strings returned through an output pointer come from CoTaskMemAlloc,
// so the caller frees them with CoTaskMemFree.
constexpr size_t kGuidChars = 38;  // without the null

// Gives 0 to 15, or -1 for any other character; 'b' and 'B' both give 11.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

template <typename Char>
bool ParseGuidText(std::basic_string_view<Char> text, GUID* out) {
    // The 38 characters are 32 digits, four dashes and two braces. The size test comes first, so
    // front() and back() never see an empty view.
    if (text.size() != kGuidChars || text.front() != '{' || text.back() != '}')
        return false;
    // Positions of the dashes inside the braces; every other character is a hex digit.
    uint8_t bytes[16];
    size_t at = 1;
    int nibbles = 0;
    for (; at < kGuidChars - 1; ++at) {
        char16_t c = static_cast<char16_t>(text[at]);
        // Index 0 is the brace, so the digit groups lie at 1-8, 10-13, 15-18, 20-23 and 25-36.
        if (at == 9 || at == 14 || at == 19 || at == 24) {
            if (c != u'-')
                return false;
            continue;
        }
        int v = HexValue(c);
        if (v < 0)
            return false;
        // The first digit of a pair assigns the whole byte, which also initializes it; the second
        // fills the low half. '3' then 'F' gives 0x30, then 0x3F.
        if (nibbles % 2 == 0)
            bytes[nibbles / 2] = static_cast<uint8_t>(v << 4);
        else
            bytes[nibbles / 2] |= static_cast<uint8_t>(v);
        ++nibbles;
    }
    GUID g;
    // The text shows the first three fields with the highest digit first, so they are built by
    // shifts and come out the same on any byte order. Data4 is a plain byte sequence and is
    // copied. The caller's GUID is written only after the whole text has parsed.
    g.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    *out = g;
    return true;
}

size_t WideLength(LPCOLESTR s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

LPOLESTR TaskString(std::u16string_view text) {
    // One extra character holds the terminator, as the view need not have one.
    auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!p)
        return nullptr;
    std::memcpy(p, text.data(), text.size() * sizeof(OLECHAR));
    p[text.size()] = 0;
    return p;
}

// The default value of an HKEY_CLASSES_ROOT key, or false.
bool ClassesRootText(const std::string& path, std::string* value) {
    char buffer[512];
    // Goes in as the buffer's capacity and comes back as the length of the value.
    LONG size = sizeof buffer;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, path.c_str(), buffer, &size) != ERROR_SUCCESS)
        return false;
    if (size <= 0)
        return false;
    // The returned size may count the terminator, so the text ends at the first null, and strnlen
    // never looks beyond the returned size.
    value->assign(buffer, strnlen(buffer, static_cast<size_t>(size)));
    return true;
}

}  // namespace

std::string GuidText(REFGUID g) {
    char text[kGuidChars + 1];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

bool ParseGuid(std::u16string_view text, GUID* out) { return ParseGuidText(text, out); }
bool ParseGuid(std::string_view text, GUID* out) { return ParseGuidText(text, out); }

// Orders by the numeric fields first and by the Data4 bytes last. Equal GUIDs compare false both
// ways, as an ordered container requires.
bool GuidLess::operator()(const GUID& a, const GUID& b) const {
    if (a.Data1 != b.Data1)
        return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2)
        return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3)
        return a.Data3 < b.Data3;
    return std::memcmp(a.Data4, b.Data4, 8) < 0;
}

size_t GuidHash::operator()(const GUID& g) const {
    uint64_t tail;
    std::memcpy(&tail, g.Data4, 8);
    uint64_t head = (uint64_t(g.Data1) << 32) | (uint64_t(g.Data2) << 16) | g.Data3;
    // All 16 bytes take part, and the multiplication spreads the first half before Data4 is mixed
    // in.
    return std::hash<uint64_t>()(head * 0x9E3779B97F4A7C15ull ^ tail);
}

}  // namespace plat::com

using namespace plat::com;

STDAPI CoCreateGuid(GUID* pguid) {
    if (!pguid)
        return E_POINTER;
    uint8_t bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        // The call may deliver fewer bytes than asked for, so the loop goes on from `got`. An
        // error ends the loop, and the fallback then refills all 16 bytes.
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got < sizeof bytes) {
        // No kernel randomness (very old kernel): the library's source still differs per call.
        static thread_local std::mt19937_64 fallback{std::random_device{}()};
        for (auto& b : bytes)
            b = static_cast<uint8_t>(fallback());
    }
    GUID g;
    std::memcpy(&g.Data1, bytes, 4);
    std::memcpy(&g.Data2, bytes + 4, 2);
    std::memcpy(&g.Data3, bytes + 6, 2);
    std::memcpy(g.Data4, bytes + 8, 8);
    // Marks the GUID as a random one (version 4) with the standard variant: 0xABCD in Data3
    // becomes 0x4BCD, and a first Data4 byte of 0xFF becomes 0xBF. The other 122 bits stay random.
    g.Data3 = static_cast<WORD>((g.Data3 & 0x0FFF) | 0x4000);
    g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);
    *pguid = g;
    return S_OK;
}

STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    // cchMax counts characters including the null, so 39 is the least that works; a smaller buffer
    // is left untouched.
    if (!lpsz || cchMax < static_cast<int>(kGuidChars + 1))
        return 0;
    std::string text = GuidText(rguid);
    for (size_t i = 0; i < kGuidChars; ++i)
        lpsz[i] = static_cast<OLECHAR>(text[i]);
    lpsz[kGuidChars] = 0;
    return static_cast<int>(kGuidChars + 1);
}

STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    if (!lplpsz)
        return E_INVALIDARG;
    // The text is plain ASCII, so widening it character by character is exact.
    std::string text = GuidText(rclsid);
    *lplpsz = TaskString(std::u16string(text.begin(), text.end()));
    return *lplpsz ? S_OK : E_OUTOFMEMORY;
}

STDAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) { return StringFromCLSID(rclsid, lplpsz); }

STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
    if (!lpiid)
        return E_INVALIDARG;
    // Null text means the null IID and succeeds. Unlike CLSIDFromString, other text is never tried
    // as a ProgID.
    if (!lpsz) {
        *lpiid = IID_NULL;
        return S_OK;
    }
    if (!ParseGuid(std::u16string_view(lpsz, WideLength(lpsz)), lpiid))
        return E_INVALIDARG;
    return S_OK;
}

STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (!pclsid)
        return E_INVALIDARG;
    if (!lpsz) {
        *pclsid = CLSID_NULL;
        return S_OK;
    }
    std::u16string_view text(lpsz, WideLength(lpsz));
    if (ParseGuid(text, pclsid))
        return S_OK;
    // A leading brace means that a GUID was intended, so the failed text is not looked up as a
    // ProgID.
    if (!text.empty() && text.front() == u'{')
        return CO_E_CLASSSTRING;
    return CLSIDFromProgID(lpsz, pclsid);
}

STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (!lpszProgID || !lpclsid)
        return E_INVALIDARG;
    std::u16string_view progId(lpszProgID, WideLength(lpszProgID));
    // A backslash separates registry keys, so a name containing one would reach into a nested key.
    if (progId.empty() || progId.find(u'\\') != std::u16string_view::npos)
        return CO_E_CLASSSTRING;
    std::string clsidText;
    // For a ProgID "My.App" this reads the default value of My.App\CLSID, which must be a GUID in
    // exact braced form.
    if (!ClassesRootText(plat::WideToAnsi(progId) + "\\CLSID", &clsidText))
        return CO_E_CLASSSTRING;
    if (!ParseGuid(std::string_view(clsidText), lpclsid))
        return CO_E_CLASSSTRING;
    return S_OK;
}

STDAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    if (!lplpszProgID)
        return E_INVALIDARG;
    *lplpszProgID = nullptr;
    std::string progId;
    if (!ClassesRootText("CLSID\\" + GuidText(clsid) + "\\ProgID", &progId) || progId.empty())
        return REGDB_E_CLASSNOTREG;
    *lplpszProgID = TaskString(plat::AnsiToWide(progId));
    return *lplpszProgID ? S_OK : E_OUTOFMEMORY;
}
