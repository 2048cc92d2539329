#include "output/CodecArray.h"

#include <cctype>
#include <windows.h>
#include <vfw.h>

namespace {
// A compressor's text, read only within its field: a driver may fill the field to the end
// without a terminating zero.
template <size_t N>
CString Narrow(const WCHAR (&text)[N]) {
    size_t length = 0;
    while (length < N && text[length])
        ++length;
    char buffer[4 * N + 1] = {};
    const int written = ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), buffer,
                                              static_cast<int>(sizeof buffer - 1), NULL, NULL);
    buffer[written > 0 ? written : 0] = 0;
    return CString(buffer);
}
// Four-character codes compare without regard to case.
bool SameCode(DWORD a, DWORD b) {
    for (int i = 0; i < 4; i++) {
        const char x = static_cast<char>((a >> (8 * i)) & 0xFF), y = static_cast<char>((b >> (8 * i)) & 0xFF);
        if (std::tolower(static_cast<unsigned char>(x)) != std::tolower(static_cast<unsigned char>(y)))
            return false;
    }
    return true;
}

CString CodeText(DWORD code) {
    CString text;
    for (int i = 0; i < 4; i++)
        text += static_cast<char>((code >> (8 * i)) & 0xFF);
    return text;
}
}  // namespace

CodecArray::CodecArray() {
    for (DWORD i = 0;; i++) {
        ICINFO info = {};
        info.dwSize = sizeof info;
        if (!ICInfo(0, i, &info))
            break;
        HIC hic = ICOpen(info.fccType, info.fccHandler, ICMODE_COMPRESS);
        if (!hic)
            continue;
        const DWORD type = info.fccType, handler = info.fccHandler;
        ICGetInfo(hic, &info, sizeof info);
        ICClose(hic);
        Element element;
        element.type = type;
        element.handler = handler;
        element.description = Narrow(info.szDescription);
        if (element.description.IsEmpty())
            continue;
        // One entry per compressor, each under its own name: the choice is kept by its name.
        bool listed = false, sameName = false;
        for (const Element& e : m_elements) {
            listed |= e.type == type && SameCode(e.handler, handler);
            sameName |= e.name.CompareNoCase(element.description) == 0;
        }
        if (listed)
            continue;
        element.name = element.description;
        if (sameName)
            element.name += " (" + CodeText(handler) + ")";
        m_elements.push_back(element);
    }
}
