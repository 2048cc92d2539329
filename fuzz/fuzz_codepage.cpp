// Code-page conversions on arbitrary bytes for every page: no crash, no write past a buffer, and
// the size a conversion asks for is the size it then fills.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mbstring.h"
#include "plat/CodePage.h"
#include "windows.h"

namespace {

// CP_ACP follows the page set at the start of each run, so its conversions vary with the first
// byte.
const UINT kPages[] = {CP_ACP, CP_OEMCP, 437, 1252, 1255, 1256, 932, 936, CP_UTF8};

// Aborts in every build, unlike assert, so a broken rule always ends the run as a crash.
void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The length is passed explicitly, so zero bytes are converted like others and no terminator is
// counted.
void Narrow(UINT page, const char* bytes, int n) {
    for (DWORD flags : {0u, DWORD(MB_PRECOMPOSED), DWORD(MB_COMPOSITE), DWORD(MB_ERR_INVALID_CHARS),
                        DWORD(MB_USEGLYPHCHARS)}) {
        int need = MultiByteToWideChar(page, flags, bytes, n, nullptr, 0);
        // A page may refuse the flags or the bytes; only a size it does report has to be kept.
        if (need <= 0)
            continue;
        // Exactly the size asked for, with a guard behind it.
        std::vector<WCHAR> wide(need + 1, 0xBEEF);
        Check(MultiByteToWideChar(page, flags, bytes, n, wide.data(), need) == need);
        Check(wide[need] == 0xBEEF);
        // One unit too few must fail. A need of 1 is left out because a buffer size of 0 would ask
        // for the size again instead.
        if (need > 1)
            Check(MultiByteToWideChar(page, flags, bytes, n, wide.data(), need - 1) == 0);

        std::vector<WORD> types(need + 1, 0xBEEF);
        Check(GetStringTypeW(CT_CTYPE3, wide.data(), need, types.data()));
        Check(types[need] == 0xBEEF);

        // The way back need not give n bytes again; it only has to fill the size it reports.
        int back = WideCharToMultiByte(page, 0, wide.data(), need, nullptr, 0, nullptr, nullptr);
        if (back > 0) {
            std::vector<char> out(back + 1, '#');
            Check(WideCharToMultiByte(page, 0, wide.data(), need, out.data(), back, nullptr,
                                      nullptr) == back);
            Check(out[back] == '#');
        }
    }
}

void Wide(UINT page, const WCHAR* text, int n) {
    const bool utf8 = page == CP_UTF8;
    for (DWORD flags : {0u, DWORD(WC_COMPOSITECHECK), DWORD(WC_COMPOSITECHECK | WC_DISCARDNS),
                        DWORD(WC_COMPOSITECHECK | WC_DEFAULTCHAR), DWORD(WC_NO_BEST_FIT_CHARS)}) {
        // UTF-8 conversion rejects these flags, and likewise a default character or a used-default
        // pointer, so those are null for it below.
        if (utf8 && flags)
            continue;
        // A double-byte default character where the page has that lead byte.
        const char* fallback = utf8 ? nullptr : "\x81\x40";
        BOOL used = FALSE;
        LPBOOL usedPtr = utf8 ? nullptr : &used;
        // The size query gets the same fallback as the fill, since a two-byte replacement changes
        // the length.
        int need = WideCharToMultiByte(page, flags, text, n, nullptr, 0, fallback, usedPtr);
        if (need <= 0)
            continue;
        std::vector<char> out(need + 1, '#');
        Check(WideCharToMultiByte(page, flags, text, n, out.data(), need, fallback, usedPtr) ==
              need);
        Check(out[need] == '#');
        if (need > 1)
            Check(WideCharToMultiByte(page, flags, text, n, out.data(), need - 1, fallback,
                                      usedPtr) == 0);
    }
}

// Same contract as the conversions: the fill returns the size asked for and leaves the guard unit
// alone.
void Fold(const WCHAR* text, int n) {
    for (DWORD flags :
         {DWORD(MAP_PRECOMPOSED), DWORD(MAP_COMPOSITE), DWORD(MAP_FOLDDIGITS | MAP_FOLDCZONE),
          DWORD(MAP_FOLDCZONE | MAP_PRECOMPOSED)}) {
        int need = FoldStringW(flags, text, n, nullptr, 0);
        if (need <= 0)
            continue;
        std::vector<WCHAR> out(need + 1, 0xBEEF);
        Check(FoldStringW(flags, text, n, out.data(), need) == need);
        Check(out[need] == 0xBEEF);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096)
        return 0;
    // The first byte picks the ANSI page, so that the _mbs functions and CharNext see double bytes
    // too.
    static const UINT ansi[] = {1252, 1255, 1256, 932, 936};
    // Set before anything else, as both the conversions and the string functions below depend on
    // it; a first byte of 8 gives 932.
    plat::SetAnsiCodePage(ansi[data[0] % 5]);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);
    if (n > 0) {
        for (UINT page : kPages)
            Narrow(page, bytes, n);
        // Copied because data + 1 may not be aligned for WCHAR. An odd last byte is dropped: 5
        // bytes make 2 units.
        std::vector<WCHAR> wide(n / 2 + 1, 0);
        std::memcpy(wide.data(), bytes, (n / 2) * sizeof(WCHAR));
        if (n / 2 > 0) {
            for (UINT page : kPages)
                Wide(page, wide.data(), n / 2);
            Fold(wide.data(), n / 2);
        }
    }

    // Terminated forms: stepping, multibyte strings and path splitting stay inside the text.
    std::string text(bytes, n);
    const char* s = text.c_str();
    // The text ends at its first zero byte, which can come before text.size(): for 41 00 42 the
    // walk covers one byte.
    const char* end = s + std::strlen(s);
    for (const char* p = s; p < end;) {
        const char* next = CharNextA(p);
        // Each step must advance, or the loop would not end, and a lead byte just before the
        // terminator must not carry it past the end.
        Check(next > p && next <= end);
        // Stepping back must not land inside the character just passed, as p + 1 would for a
        // double-byte one.
        Check(CharPrevA(s, next) <= p);
        p = next;
    }
    auto u = reinterpret_cast<const unsigned char*>(s);
    Check(_mbslen(u) <= text.size());
    _mbsicmp(u, reinterpret_cast<const unsigned char*>("probe"));
    // Neither path call is told a buffer size, so they must keep to the _MAX_ limits themselves,
    // though the text can be up to 4095 bytes long.
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT], path[_MAX_PATH];
    _splitpath(s, drive, dir, fname, ext);
    _makepath(path, drive, dir, fname, ext);
    return 0;
}
