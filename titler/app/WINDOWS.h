// WINDOWS: the placements of the main window and of the graphic, presets and browse windows
// (K class 'wind'), the windows part of the settings kept in the registry. Show states: 0
// minimized, 1 restored, 2 maximized; the boxes are normal (restored) rectangles in pixels.
#pragma once
#include "lang/KBOX.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"

class WINDOWS : public KOBJ {
    DECLARE_SERIAL(WINDOWS)
    DECLARE_KCLASS(WINDOWS)
public:
    // All fields zero or null (the empty part of a settings object).
    WINDOWS();
    // Copies share the boxes.
    WINDOWS(const WINDOWS& other);

    ACTION* MakeAction() override;
    KOBJ* Dup() const override { return new WINDOWS(*this); }
    void TakeContents(KOBJ* source) override;

    int32_t m_startupWindow = 0;
    KPTR<KBOX> m_restoreBox;
    int32_t m_graphicWindow = 0;
    KPTR<KBOX> m_graphicBox;
    int32_t m_stylesWindow = 0;
    KPTR<KBOX> m_stylesBox;
    int32_t m_browserWindow = 0;
    KPTR<KBOX> m_browserBox;
    // Set once a placement of the graphic (presets) window may be recorded; not a parameter.
    int32_t m_graphicRecorded = 0;
    int32_t m_stylesRecorded = 0;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// The body of windows: a new object of the values (boxes that are no KBOX are refused).
WINDOWS* cmd_windows(int startup_window, KBOX* restore_box, int graphic_window, KBOX* graphic_box,
                     int styles_window, KBOX* styles_box, int browser_window, KBOX* browser_box);
// The default restore box: 654 x 464 pixels in the middle of the screen.
KBOX* default_restore_box();
