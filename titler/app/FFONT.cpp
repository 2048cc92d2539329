/*
 * Turns a face name and a few style choices into one GDI font that lives as long as its wrapper; a
 * refused or failed creation leaves the handle null.
 */
#include "app/FFONT.h"

#include <cstring>

#include "scene/FONT_NAME_LIST.h"

FFONT::FFONT(const char* name, int height, int bold, int italic, int onlyIfInstalled) {
    if (!name)
        name = "";
    if (onlyIfInstalled && !GetFontNameList().Find(name))
        return;
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? 1 : 0;
    if (name[0] == '@') {
        lf.lfEscapement = 2700;
        lf.lfOrientation = 2700;
    }
    // The structure was zeroed, so a name cut at LF_FACESIZE - 1 characters still ends in a null.
    std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
    m_font = CreateFontIndirectA(&lf);
    m_created = m_font != nullptr;
}

FFONT::~FFONT() {
    if (m_font)
        DeleteObject(m_font);
}
