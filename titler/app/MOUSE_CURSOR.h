// MOUSE_CURSOR: one cursor of the program, from the language library or the platform, loaded on
// first use. The program's cursors are static objects; the one on the screen is remembered, so
// that setting it again costs nothing, and the screen rectangle its image covers can be told.
#pragma once
#include <afxwin.h>

class MOUSE_CURSOR : public CObject {
public:
    // A program cursor keeps the low 16 bits of its id; a platform cursor (32512 and up) its id.
    explicit MOUSE_CURSOR(UINT id);

    // From the module of the resource chain that holds it, else the platform's cursor of that id.
    void Load();
    // Makes this cursor the one on the screen; nothing when it is already.
    void UpdateCurrent();
    // The loaded cursor on the screen, or null for a cursor that is none of them.
    static MOUSE_CURSOR* GetCurrent();
    // The screen rectangle the image covers: from the pointer less the hot spot, the system cursor
    // size; twice that size around the pointer for a cursor that is not one of the loaded objects.
    static CRect GetScreenRect();
    static void Hide() { ::ShowCursor(FALSE); }
    static void Show() { ::ShowCursor(TRUE); }

    HCURSOR GetHandle() const { return m_cursor; }
    UINT GetId() const { return m_id; }
    CPoint GetHotSpot() const { return CPoint(static_cast<int>(m_info.xHotspot), static_cast<int>(m_info.yHotspot)); }

private:
    UINT m_id;
    HCURSOR m_cursor = nullptr;
    ICONINFO m_info{};
};

// The program's cursors.
extern MOUSE_CURSOR g_cursorArrow;       // 32512
extern MOUSE_CURSOR g_cursorNotAllowed;  // 32648
extern MOUSE_CURSOR g_cursorPicker;      // 2014, the colour buttons
extern MOUSE_CURSOR g_cursorMarker;      // 2015, markers and the graphic view
// The marker cursors 2002 to 2012 (none for 2005 and 2011) by marker kind.
MOUSE_CURSOR* MarkerCursor(UINT id);
// Forgets the loaded cursors (tests).
void ResetMouseCursors();
