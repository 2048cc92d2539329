/*
 * Loads cursors on demand and tracks which of them the system is showing. Load fills an object's
 * handle and hot spot and enters it in the Loaded list; GetCurrent compares the system's cursor
 * with the remembered object first and then with that list. UpdateCurrent and GetScreenRect both
 * rely on GetCurrent, so a cursor set by other code is noticed.
 */
#include "app/MOUSE_CURSOR.h"

#include <vector>

#include "lang/KStrings.h"

namespace {

// The list is made on first call and never destroyed, so it can be used whatever the order in
// which static objects are built and torn down.
std::vector<MOUSE_CURSOR*>& Loaded() {
    static auto* loaded = new std::vector<MOUSE_CURSOR*>;
    return *loaded;
}
MOUSE_CURSOR* g_onScreen = nullptr;

MOUSE_CURSOR g_programCursors[] = {MOUSE_CURSOR(2001), MOUSE_CURSOR(2002), MOUSE_CURSOR(2003), MOUSE_CURSOR(2004),
                                   MOUSE_CURSOR(2005), MOUSE_CURSOR(2006), MOUSE_CURSOR(2007), MOUSE_CURSOR(2008),
                                   MOUSE_CURSOR(2009), MOUSE_CURSOR(2010), MOUSE_CURSOR(2012), MOUSE_CURSOR(2013),
                                   MOUSE_CURSOR(2016)};

}  // namespace

MOUSE_CURSOR g_cursorArrow(32512);
MOUSE_CURSOR g_cursorNotAllowed(32648);
MOUSE_CURSOR g_cursorPicker(2014);
MOUSE_CURSOR g_cursorMarker(2015);

MOUSE_CURSOR::MOUSE_CURSOR(UINT id) : m_id(id >= 32512 ? id : (id & 0xFFFF)) {}

MOUSE_CURSOR* MarkerCursor(UINT id) {
    for (MOUSE_CURSOR& cursor : g_programCursors)
        if (cursor.GetId() == id)
            return &cursor;
    // Ids outside the table, such as 2011, end here, and so do 2014 and 2015, which are separate
    // objects.
    return nullptr;
}

void MOUSE_CURSOR::Load() {
    if (m_cursor)
        return;
    LPCSTR name = MAKEINTRESOURCE(m_id);
    HINSTANCE module = AfxFindResourceHandle(name, RT_GROUP_CURSOR);
    // A module handle can come back even when no module holds the cursor, so the resource is
    // looked up before loading.
    if (module && ::FindResourceA(module, name, RT_GROUP_CURSOR))
        m_cursor = ::LoadCursorA(module, name);
    if (!m_cursor)
        m_cursor = ::LoadCursorA(nullptr, name);
    Loaded().push_back(this);
    // GetIconInfo hands over new bitmaps that the caller must delete; hbmColor is null for a
    // monochrome cursor.
    if (!::GetIconInfo(m_cursor, &m_info)) {
        debug_printf("MOUSE_CURSOR: can't GetIconInfo\n");
        return;
    }
    // Only the hot spot is kept.
    if (m_info.hbmMask && !::DeleteObject(m_info.hbmMask))
        debug_printf("MOUSE_CURSOR: can't delete hbmMask\n");
    if (m_info.hbmColor && !::DeleteObject(m_info.hbmColor))
        debug_printf("MOUSE_CURSOR: can't delete hbmColor\n");
    m_info.hbmMask = nullptr;
    m_info.hbmColor = nullptr;
}

MOUSE_CURSOR* MOUSE_CURSOR::GetCurrent() {
    HCURSOR shown = ::GetCursor();
    if (!shown)
        return nullptr;
    if (g_onScreen && g_onScreen->m_cursor == shown)
        return g_onScreen;
    for (MOUSE_CURSOR* cursor : Loaded())
        if (cursor->m_cursor == shown)
            return g_onScreen = cursor;
    return nullptr;
}

void MOUSE_CURSOR::UpdateCurrent() {
    if (GetCurrent() == this)
        return;
    Load();
    g_onScreen = this;
    ::SetCursor(m_cursor);
}

CRect MOUSE_CURSOR::GetScreenRect() {
    CPoint p;
    ::GetCursorPos(&p);
    const int w = GetSystemMetrics(SM_CXCURSOR);
    const int h = GetSystemMetrics(SM_CYCURSOR);
    if (MOUSE_CURSOR* current = GetCurrent()) {
        // With the pointer at (100, 80), hot spot (5, 3) and size 32, the image covers (95, 77) to
        // (127, 109).
        const CPoint corner = p - current->GetHotSpot();
        return CRect(corner, CSize(w, h));
    }
    return CRect(p.x - w, p.y - h, p.x + w, p.y + h);
}

void ResetMouseCursors() {
    Loaded().clear();
    g_onScreen = nullptr;
}
