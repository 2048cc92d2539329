#include "output/CodecArray.h"

#include <windows.h>
#include <vfw.h>

namespace {
CString Narrow(const WCHAR* text) {
    char buffer[260] = {};
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
    return CString(buffer);
}
}  // namespace

CodecArray::CodecArray() {
    for (DWORD i = 0;; i++) {
        ICINFO info = {};
        info.dwSize = sizeof info;
        if (!ICInfo(ICTYPE_VIDEO, i, &info))
            break;
        Element element;
        element.handler = info.fccHandler;
        HIC hic = ICOpen(ICTYPE_VIDEO, info.fccHandler, ICMODE_QUERY);
        if (hic) {
            ICGetInfo(hic, &info, sizeof info);
            ICClose(hic);
        }
        element.description = Narrow(info.szDescription);
        element.name = element.description.IsEmpty() ? Narrow(info.szName) : element.description;
        m_elements.push_back(element);
    }
}
