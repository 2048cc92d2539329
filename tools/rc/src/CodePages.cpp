/*
 * Appends a script's bytes as UTF-16, choosing by code page between plain widening, the platform's
 * ANSI conversion and strict UTF-8.
 */
#include "CodePages.h"

#include <climits>

#include "plat/CodePage.h"
#include "winnls.h"

namespace rc {

bool IsKnownCodePage(int codePage) {
    return codePage == 1252 || codePage == 1255 || codePage == 1256 || codePage == 65001;
}

bool AppendWide(std::u16string& out, std::string_view bytes, int codePage) {
    if (codePage == 0) {
        // Through a signed char, byte 0xE9 would become 0xFFE9.
        for (char c : bytes)
            out.push_back(static_cast<unsigned char>(c));
        return true;
    }
    // MultiByteToWideChar answers 0 for no input, which would look like a failure below.
    if (bytes.empty())
        return true;
    if (codePage != CP_UTF8) {
        out += plat::AnsiToWide(bytes, static_cast<UINT>(codePage));
        return true;
    }
    // Malformed UTF-8 is a mistake in the script, not a character to replace.
    if (bytes.size() > INT_MAX)
        return false;
    const int size = static_cast<int>(bytes.size());
    // This call only measures, so malformed text leaves out unchanged.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (n <= 0)
        return false;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, out.data() + at, n);
    return true;
}

}  // namespace rc
