/*
 * Carries the window placements as a K object that can be copied, compared and turned back into
 * its command. MakeAction and cmd_windows are the two directions of one conversion: the first
 * packs the fields as arguments, the second builds an object from them. A new placement field has
 * to be added to both, and to TakeContents and IsEqualData.
 */
#include "app/WINDOWS.h"

#include <windows.h>

#include "lang/KPlayer.h"
#include "lang/KVAL.h"

// Loading from an archive creates the object through the default constructor, which therefore has
// to stay.
IMPLEMENT_SERIAL(WINDOWS, KOBJ, 1)
IMPLEMENT_KCLASS(WINDOWS, "wind")

WINDOWS::WINDOWS() : KOBJ(KCLASS_RECORD(WINDOWS)) {}

// The base part is built new from the class record, not copied. The cast is needed only for
// TakeContents' signature, which only reads its source.
WINDOWS::WINDOWS(const WINDOWS& other) : KOBJ(KCLASS_RECORD(WINDOWS)) { TakeContents(const_cast<WINDOWS*>(&other)); }

// The source must be a WINDOWS, as the cast does not check it. The two recorded flags are copied
// here, though they take no part in the comparison or the action.
void WINDOWS::TakeContents(KOBJ* source) {
    const auto& o = *static_cast<WINDOWS*>(source);
    m_startupWindow = o.m_startupWindow;
    m_restoreBox = o.m_restoreBox;
    m_graphicWindow = o.m_graphicWindow;
    m_graphicBox = o.m_graphicBox;
    m_stylesWindow = o.m_stylesWindow;
    m_stylesBox = o.m_stylesBox;
    m_browserWindow = o.m_browserWindow;
    m_browserBox = o.m_browserBox;
    m_graphicRecorded = o.m_graphicRecorded;
    m_stylesRecorded = o.m_stylesRecorded;
}

BOOL WINDOWS::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const WINDOWS&>(other);
    // Show states are compared by value and boxes through kobj_equal; objects that differ only in
    // their recorded flags are equal.
    return KOBJ::IsEqualData(other) && m_startupWindow == o.m_startupWindow &&
           kobj_equal(m_restoreBox, o.m_restoreBox) && m_graphicWindow == o.m_graphicWindow &&
           kobj_equal(m_graphicBox, o.m_graphicBox) && m_stylesWindow == o.m_stylesWindow &&
           kobj_equal(m_stylesBox, o.m_stylesBox) && m_browserWindow == o.m_browserWindow &&
           kobj_equal(m_browserBox, o.m_browserBox);
}

ACTION* WINDOWS::MakeAction() {
    // The order must match the parameters of cmd_windows, each show state followed by its box.
    KVAL a[8];
    kval_set_int(m_startupWindow, &a[0]);
    kval_set_object(m_restoreBox, &a[1]);
    kval_set_int(m_graphicWindow, &a[2]);
    kval_set_object(m_graphicBox, &a[3]);
    kval_set_int(m_stylesWindow, &a[4]);
    kval_set_object(m_stylesBox, &a[5]);
    kval_set_int(m_browserWindow, &a[6]);
    kval_set_object(m_browserBox, &a[7]);
    return make_action(reinterpret_cast<const void*>(&cmd_windows), a, 8);
}

WINDOWS* cmd_windows(int startup_window, KBOX* restore_box, int graphic_window, KBOX* graphic_box,
                     int styles_window, KBOX* styles_box, int browser_window, KBOX* browser_box) {
    auto* w = new WINDOWS;
    w->m_startupWindow = startup_window;
    w->m_restoreBox = restore_box;
    w->m_graphicWindow = graphic_window;
    w->m_graphicBox = graphic_box;
    w->m_stylesWindow = styles_window;
    w->m_stylesBox = styles_box;
    w->m_browserWindow = browser_window;
    w->m_browserBox = browser_box;
    return w;
}

KBOX* default_restore_box() {
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    // On a 1024 x 768 screen this gives 185, 152, 839, 616, which is 654 wide and 464 high. On a
    // screen narrower than 654 the left edge is negative: -7 at 640.
    return new KBOX((cx - 654) / 2, (cy - 464) / 2, (cx + 654) / 2, (cy + 464) / 2);
}
