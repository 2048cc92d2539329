#include "app/PREFERENCE.h"

#include "app/DOC_MANAGER.h"
#include "lang/KClass.h"
#include "render/RESOLUTION_LISTENER.h"

IMPLEMENT_DYNAMIC(PREFERENCE, KOBJ)
IMPLEMENT_KCLASS(PREFERENCE, "pref")

PREFERENCE::PREFERENCE() : KOBJ(KCLASS_RECORD(PREFERENCE)) {}

void PREFERENCE::SetCapSize(int on) {
    on = on ? 1 : 0;
    if (on == m_capSize)
        return;
    m_capSize = on;
    NotifyResolutionListeners(on);
}

uint32_t PREFERENCE::GetWindowColor() {
    if (!m_windowColor)
        m_windowColor = new KCOLOR(rgba_dark_grey);
    return m_windowColor->GetPacked();
}

PREFERENCE* GetPreference() {
    static PREFERENCE* preference = new (::operator new(sizeof(PREFERENCE))) PREFERENCE;
    return preference;
}

namespace {
// The slot of the type: 0 titles, 1 style, 2 macro text, 3 typeface, 4 motion.
int DirectorySlot(int type) {
    if (type == 0)
        type = GetDocManager()->m_lastActive;
    switch (type) {
    case 2:
        return 2;
    case 3:
    case 6:
    case 8:
    case 14:
        return 1;
    case 5:
        return 3;
    case 16:
        return 4;
    default:
        return 0;
    }
}
}  // namespace

CString PREFERENCE::GetDocDirectory(int type) const {
    const CString* dirs[] = {&m_graphicDir, &m_styleDir, &m_macroDir, &m_faceDir, &m_motionDir};
    CString dir = *dirs[DirectorySlot(type)];
    if (dir.GetLength() == 2 && dir[1] == ':')
        dir += '\\';
    return dir;
}

void PREFERENCE::SetDocDirectory(int type, const char* text) {
    CString* dirs[] = {&m_graphicDir, &m_styleDir, &m_macroDir, &m_faceDir, &m_motionDir};
    *dirs[DirectorySlot(type)] = text ? text : "";
}

CString PREFERENCE::GetDocPath(int type) const {
    const CString* paths[] = {&m_graphicPath, &m_stylePath, &m_macroPath, &m_facePath, &m_motionPath};
    return *paths[DirectorySlot(type)];
}

void PREFERENCE::SetDocPath(int type, const char* text) {
    CString* paths[] = {&m_graphicPath, &m_stylePath, &m_macroPath, &m_facePath, &m_motionPath};
    *paths[DirectorySlot(type)] = text ? text : "";
}
