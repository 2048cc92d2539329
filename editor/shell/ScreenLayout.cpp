/*
 * Works out where the editor's windows, panels and controls stand, and which colours go with them,
 * for one skin up to 800 pixels wide and one for wider screens. Calculate clears m_g, finds the
 * view rectangle and lets CalculateFixed and one of CalculateNarrow or CalculateWide fill it;
 * these copy constant tables and then size the lower band from the view. The Measure methods for
 * the timeline, snapshot view, storyboard and text list pass their results on through m_g, so
 * their order matters. LoadColors is a separate path that fills m_c alone and needs no layout.
 */
#include "shell/ScreenLayout.h"

#include <optional>

#include "model/Dib.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"
#include "shell/Fonts.h"
#include "shell/ResourceLibraries.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

// Takes four edges, where ScreenLayout::MakeRect takes a corner and a size: Rect(0, 27, 536, 258)
// is 536 wide and 231 high. The edges go in unchecked, so differences that may turn negative
// belong in MakeRect.
RECT Rect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }
// A control that keeps the size of its own images: only the top-left corner counts.
RECT Position(int x, int y) { return RECT{x, y, x, y}; }
// Moves both edges of an axis by the same amount, so the size is kept and a zero-size position
// stays one.
void Offset(RECT& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// Width and absolute height of a skin bitmap, loaded anew for each computation. A missing bitmap
// measures 0 by 0, so the frames collapse onto their margins instead of failing the layout.
CSize Measure(LPCTSTR name) {
    // Only the two numbers leave this function; the Dib is a local and is destroyed on return, so
    // the layout holds on to no picture.
    Dib dib;
    if (!dib.LoadResource(name))
        return CSize(0, 0);
    return CSize(dib.Width(), dib.Height());
}

}  // namespace

// Geometry and colours start as zeroes. m_computed turns to 1 in Calculate once there is a view
// rectangle, and m_c stays zero until LoadColors has run.
ScreenLayout::ScreenLayout() : m_computed(0), m_g{}, m_c{} {}

// Builds a rectangle from a corner and a size. A negative size gives 0, 0, 0, 0 instead of an
// inverted rectangle: with a view 200 high, MakeRect(0, 258, vw, 200 - 258) comes out empty. A
// size of exactly 0 is accepted and keeps its corner, so MakeRect(5, 5, 0, 0) is 5, 5, 5, 5.
RECT ScreenLayout::MakeRect(int x, int y, int width, int height) {
    if (width < 0 || height < 0)
        return Rect(0, 0, 0, 0);
    return Rect(x, y, x + width, y + height);
}

// With useFrameClient the view is the main frame's real client area; without it, or while there is
// no frame window, the view is estimated from the screen and the work area. It can be called again
// at will, because nothing from an earlier run is carried over in m_g.
void ScreenLayout::Calculate(BOOL useFrameClient) {
    ResourceLibraries* libraries = GetResourceLibraries();
    // The size comes from the resource libraries first, so that a resolution forced in the
    // settings counts here too: forced to 800 by 600, a larger monitor still gets the narrow
    // layout. The system's own figures serve only when the libraries give no usable size.
    CSize screen = libraries ? libraries->GetScreenSize() : CSize(0, 0);
    if (screen.cx <= 0 || screen.cy <= 0)
        screen = CSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    // The same floor as in ResourceLibraries::ChooseScreenSize, needed here for the fallback
    // above. Width alone decides and both numbers are replaced: 640 by 480 becomes 800 by 600.
    if (screen.cx < 800)
        screen = CSize(800, 600);

    // Every member is computed afresh; one the skin does not use reads as zero.
    m_g = Geometry{};
    CFrameWnd* frame = useFrameClient && GetApp() ? GetApp()->GetMainFrame() : NULL;
    // A frame object can exist before its window does or after it is gone; GetSafeHwnd is null
    // then, and the estimate below is used.
    if (frame && frame->GetSafeHwnd()) {
        // A client rectangle starts at 0, 0, so its right and bottom are the width and height. The
        // later steps read them that way as vw and vh, and the estimate below is built with the
        // same origin.
        frame->GetClientRect(&m_g.viewRect);
    } else {
        RECT work;
        // When the work area can't be read the whole screen takes its place, and the share taken
        // off for the taskbar below becomes 0.
        if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
            work = Rect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        // Starts from the chosen screen height and takes off the frame, the caption, whatever the
        // taskbar keeps from the work area, and the menu. With a height of 768, a work area 738
        // high on a 768 monitor, a frame of 4, and caption and menu of 19 each: 768 - 23 - 30 - 19
        // = 696.
        int height = screen.cy - (::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION)) -
                     (::GetSystemMetrics(SM_CYSCREEN) - (work.bottom - work.top)) - ::GetSystemMetrics(SM_CYMENU);
        m_g.viewRect = Rect(0, 0, screen.cx, height);
    }
    // Kept as a member because MeasureStoryboard and MeasureTextlist choose their values by it
    // again. It is the width of the screen, not of the view: a small frame window on a 1024 screen
    // still gets the wide layout.
    m_screenWidth = screen.cx;
    m_computed = 1;

    CalculateFixed();
    // Exactly 800 counts as narrow, the same split by which ResourceLibraries::LoadScreenLibrary
    // picks its library. Were the two tests to differ, positions meant for one skin would be used
    // with the bitmaps of the other.
    if (m_screenWidth > 800)
        CalculateWide();
    else
        CalculateNarrow();

    // Large system fonts set the counters' and labels' text higher; these rectangles follow.
    Fonts* fonts = GetFonts();
    // These shifts have to come after the skin's step, which assigns the same rectangles outright
    // and would wipe them out. Since that step sets them anew on each run, the shifts don't add
    // up: the narrow playerTimecodeFieldRect goes from top 201 to 199 every time.
    if (fonts && fonts->IsLargeFontDisplay()) {
        Offset(m_g.playerTimecodeFieldRect, 0, -2);
        Offset(m_g.playerRect3, 0, -2);
        Offset(m_g.smallCamcorderRect2, 4, -1);
        Offset(m_g.trimmerToolRect1, 0, -2);
        Offset(m_g.trimmerToolTimecodeRect2, 0, -1);
        Offset(m_g.mediaToolTimecodeRect2, 0, -1);
        Offset(m_g.mediaToolTimecodeRect4, 0, -1);
        Offset(m_g.mediaToolTimecodeRect6, 0, -1);
    }
}

// Places that are the same in both skins and don't depend on the view, so neither vw nor the
// screen width enters here. Changing one of them changes it for narrow and wide alike.
void ScreenLayout::CalculateFixed() {
    m_g.optionsEditPageTimecodeRect = Rect(5, 5, 47, 21);
    m_g.optionsEditPageTimecodeButtonRect = Position(52, 0);
    m_g.optionsEditPageTimecodeButtonRect2 = Position(52, 12);
    m_g.aboutDlgRect1 = Rect(153, 28, 320, 44);
    m_g.aboutDlgRect2 = Rect(320, 28, 520, 44);
    m_g.aboutDlgControl2007Rect = Rect(153, 46, 303, 62);
    m_g.aboutDlgControl2012Rect = Rect(320, 46, 520, 62);
    m_g.aboutDlgControl2012Rect2 = Rect(20, 295, 270, 307);
    m_g.aboutDlgControl2013Rect = Rect(20, 307, 270, 319);
    m_g.aboutDlgControl2014Rect = Rect(20, 319, 270, 331);
    m_g.aboutDlgControl2015Rect = Rect(20, 331, 270, 343);
    m_g.aboutDlgAboutScreenRect = Position(370, 301);
    m_g.aboutDlgRect3 = Position(250, 301);
    m_g.aboutDlgRect4 = Rect(25, 19, 51, 45);
    m_g.aboutDlgRect5 = Rect(426, 177, 441, 192);
}

// Copies one column of four constant tables into m_g, one table per member type. To place another
// fixed control, add a row with both skins' values; a member that has no row and is set nowhere
// else stays zero from the reset in Calculate.
void ScreenLayout::CalculatePanels(BOOL wide) {
    // The children of the fixed-size panels, in their panels' coordinates: narrow skin, wide skin.
    struct RectRow {
        // A pointer to member names the field of m_g that the row fills. Its type is checked by
        // the compiler, so a POINT or SIZE member can't slip into the table of rectangles.
        RECT Geometry::*member;
        RECT narrow, wide;
    };
    // The member's declared type decides the table, not its name: diskometerRect12 is a POINT in
    // spite of its ending and has to be listed here.
    struct PointRow {
        POINT Geometry::*member;
        POINT narrow, wide;
    };
    struct SizeRow {
        SIZE Geometry::*member;
        SIZE narrow, wide;
    };
    struct ValueRow {
        int Geometry::*member;
        int narrow, wide;
    };
    // The table is set up once and shared by later calls, so it may hold constants only; what
    // depends on the view belongs in CalculateNarrow or CalculateWide. Rows are left, top, right,
    // bottom. Where both corners are equal, as in {8, 196, 8, 196}, the row is a position in the
    // sense of Position above, and the control brings its own size.
    static const RectRow kPanelRects[] = {
        // Player.
        {&Geometry::videoPreviewRect, {35, 16, 235, 166}, {27, 25, 307, 236}},
        {&Geometry::playerStatusTextRect, {35, 146, 235, 166}, {27, 212, 307, 236}},
        {&Geometry::playerClipProgressRect, {8, 179, 259, 197}, {0, 240, 338, 267}},
        {&Geometry::playerMovieProgressRect, {8, 201, 259, 219}, {0, 273, 338, 290}},
        {&Geometry::playerRect1, {8, 172, 256, 226}, {10, 242, 328, 304}},
        {&Geometry::playerControl1291Rect, {8, 174, 256, 190}, {10, 244, 328, 264}},
        {&Geometry::playerControl1292Rect, {8, 196, 8, 196}, {10, 270, 10, 270}},
        {&Geometry::playerControl1821Rect, {38, 196, 38, 196}, {46, 270, 46, 270}},
        {&Geometry::playerControl1293Rect, {68, 196, 68, 196}, {82, 270, 82, 270}},
        {&Geometry::playerControl1295Rect, {98, 196, 98, 196}, {118, 270, 118, 270}},
        {&Geometry::playerTimecodeRect, {146, 196, 226, 222}, {196, 270, 296, 300}},
        {&Geometry::playerTimecodeFieldRect, {150, 201, 222, 217}, {201, 276, 291, 294}},
        {&Geometry::playerTimecodePlusRect, {228, 196, 228, 196}, {298, 270, 298, 270}},
        {&Geometry::playerTimecodeMinusRect, {228, 209, 228, 209}, {298, 285, 298, 285}},
        {&Geometry::playerRect2, {40, 174, 224, 200}, {60, 248, 278, 280}},
        {&Geometry::playerCapturedTimeLabelRect, {6, 5, 84, 21}, {8, 7, 100, 25}},
        {&Geometry::playerRect3, {88, 4, 180, 22}, {106, 5, 212, 27}},
        // Album.
        {&Geometry::albumRect1, {8, 212, 487, 229}, {10, 286, 627, 304}},
        {&Geometry::albumRect2, {4, 4, 58, 44}, {5, 5, 81, 62}},
        {&Geometry::albumRect3, {2, 2, 61, 52}, {2, 2, 85, 73}},
        {&Geometry::albumWormRect, {3, 44, 59, 50}, {5, 62, 82, 73}},
        {&Geometry::tapeAlbumControl1207Rect, {150, 3, 346, 21}, {200, 5, 440, 27}},
        // Right of the folder label, which takes the tape album's combo box place.
        {&Geometry::graphicAlbumControl1210Rect, {350, 3, 378, 23}, {445, 5, 477, 29}},
        {&Geometry::albumControl1201Rect, {8, 2, 8, 2}, {10, 4, 10, 4}},
        {&Geometry::albumControl1200Rect, {461, 2, 461, 2}, {595, 4, 595, 4}},
        {&Geometry::albumControl1200Rect2, {461, 2, 489, 22}, {595, 4, 627, 28}},
        {&Geometry::transitionAlbumRect1, {8, 4, 64, 52}, {10, 5, 82, 67}},
        {&Geometry::transitionAlbumRect2, {150, 3, 346, 21}, {200, 5, 440, 27}},
        {&Geometry::soundEffectAlbumRect1, {4, 4, 68, 52}, {5, 5, 87, 67}},
        // Camcorder.
        {&Geometry::camcorderRect2, {160, 34, 360, 114}, {205, 42, 462, 142}},
        {&Geometry::camcorderRect3, {40, 128, 480, 148}, {51, 160, 616, 185}},
        {&Geometry::camcorderRect4, {200, 156, 320, 180}, {257, 195, 410, 225}},
        {&Geometry::camcorderRect5, {40, 236, 480, 254}, {51, 295, 616, 318}},
        {&Geometry::camcorderControl1215Rect, {116, 196, 116, 196}, {149, 245, 149, 245}},
        {&Geometry::camcorderControl1216Rect, {152, 196, 152, 196}, {195, 245, 195, 245}},
        {&Geometry::camcorderControl1217Rect, {188, 196, 188, 196}, {241, 245, 241, 245}},
        {&Geometry::camcorderControl1218Rect, {224, 196, 224, 196}, {287, 245, 287, 245}},
        {&Geometry::camcorderRect1, {260, 196, 260, 196}, {334, 245, 334, 245}},
        {&Geometry::camcorderControl1221Rect, {296, 196, 296, 196}, {380, 245, 380, 245}},
        {&Geometry::camcorderControl1219Rect, {360, 192, 360, 192}, {462, 240, 462, 240}},
        {&Geometry::camcorderControl1222Rect, {24, 34, 24, 34}, {31, 42, 31, 42}},
        {&Geometry::camcorderControl1223Rect, {24, 70, 24, 70}, {31, 88, 31, 88}},
        {&Geometry::camcorderControl1224Rect, {24, 106, 24, 106}, {31, 132, 31, 132}},
        // Diskometer.
        {&Geometry::diskometerRect1, {142, 188, 142, 188}, {178, 235, 178, 235}},
        {&Geometry::diskometerRect2, {20, 20, 132, 132}, {24, 24, 136, 136}},
        {&Geometry::diskometerQualityRect, {20, 250, 260, 274}, {25, 312, 325, 342}},
        {&Geometry::diskometerRect3, {142, 20, 272, 36}, {178, 25, 340, 45}},
        {&Geometry::diskometerRect4, {142, 40, 272, 56}, {178, 50, 340, 70}},
        {&Geometry::diskometerRect5, {142, 60, 272, 76}, {178, 75, 340, 95}},
        {&Geometry::diskometerRect6, {142, 80, 272, 96}, {178, 100, 340, 120}},
        {&Geometry::diskometerRect7, {142, 106, 154, 118}, {178, 132, 192, 148}},
        {&Geometry::diskometerRect8, {158, 104, 272, 120}, {198, 130, 340, 150}},
        {&Geometry::diskometerRect9, {142, 126, 154, 138}, {178, 158, 192, 172}},
        {&Geometry::diskometerRect10, {158, 124, 272, 140}, {198, 155, 340, 175}},
        {&Geometry::diskometerRect11, {20, 226, 260, 244}, {25, 282, 325, 305}},
        // Movie maker.
        {&Geometry::movieMakerBarControl1267Rect, {8, 2, 8, 2}, {10, 3, 10, 3}},
        {&Geometry::movieMakerBarControl1266Rect, {136, 2, 136, 2}, {174, 3, 174, 3}},
        {&Geometry::conformerControl1268Rect, {20, 170, 20, 170}, {26, 230, 26, 230}},
        {&Geometry::conformerControl1269Rect, {110, 170, 110, 170}, {141, 230, 141, 230}},
        {&Geometry::conformerControl1270Rect, {424, 170, 424, 170}, {543, 230, 543, 230}},
        // The two deck panels' places on the make-tape panel: each covers its own rectangles and
        // buttons (the deck buttons 28 by 22, wide 34 by 26), camcorder left, recorder right.
        {&Geometry::tapeConformerMakeTapeRect, {20, 10, 258, 118}, {26, 14, 328, 156}},
        {&Geometry::tapeConformerRect1, {280, 10, 516, 118}, {358, 14, 660, 156}},
        {&Geometry::smallCamcorderRect1, {24, 34, 144, 82}, {31, 46, 184, 111}},
        {&Geometry::smallCamcorderRect2, {152, 46, 252, 64}, {195, 62, 323, 86}},
        {&Geometry::smallCamcorderRect3, {20, 10, 256, 26}, {26, 14, 328, 35}},
        {&Geometry::smallCamcorderControl1277Rect, {20, 96, 20, 96}, {26, 130, 26, 130}},
        {&Geometry::smallCamcorderControl1278Rect, {50, 96, 50, 96}, {64, 130, 64, 130}},
        {&Geometry::smallCamcorderControl1279Rect, {80, 96, 80, 96}, {102, 130, 102, 130}},
        {&Geometry::smallCamcorderControl1280Rect, {110, 96, 110, 96}, {141, 130, 141, 130}},
        {&Geometry::smallCamcorderControl1281Rect, {140, 96, 140, 96}, {179, 130, 179, 130}},
        {&Geometry::smallCamcorderControl1282Rect, {170, 96, 170, 96}, {218, 130, 218, 130}},
        {&Geometry::smallCamcorderControl1283Rect, {200, 96, 200, 96}, {256, 130, 256, 130}},
        {&Geometry::smallCamcorderControl1284Rect, {230, 96, 230, 96}, {294, 130, 294, 130}},
        {&Geometry::smallVcrRect1, {280, 10, 516, 26}, {358, 14, 660, 35}},
        {&Geometry::smallVcrControl1271Rect, {280, 96, 280, 96}, {358, 130, 358, 130}},
        {&Geometry::smallVcrControl1272Rect, {310, 96, 310, 96}, {397, 130, 397, 130}},
        {&Geometry::smallVcrControl1273Rect, {340, 96, 340, 96}, {435, 130, 435, 130}},
        {&Geometry::smallVcrControl1274Rect, {370, 96, 370, 96}, {474, 130, 474, 130}},
        {&Geometry::smallVcrControl1275Rect, {400, 96, 400, 96}, {512, 130, 512, 130}},
        {&Geometry::smallVcrControl1276Rect, {430, 96, 430, 96}, {550, 130, 550, 130}},
        {&Geometry::smallVcrControl1285Rect, {460, 96, 460, 96}, {589, 130, 589, 130}},
        {&Geometry::fileConformerControl1247Rect, {20, 30, 256, 50}, {26, 41, 328, 68}},
        {&Geometry::fileConformerRect1, {20, 10, 256, 26}, {26, 14, 328, 35}},
        {&Geometry::fileConformerRect2, {20, 60, 256, 76}, {26, 81, 328, 103}},
        {&Geometry::fileConformerRect3, {20, 80, 256, 96}, {26, 108, 328, 130}},
        {&Geometry::fileConformerRect4, {20, 100, 256, 116}, {26, 135, 328, 157}},
        {&Geometry::fileConformerRect5, {20, 120, 256, 136}, {26, 162, 328, 184}},
        {&Geometry::fileConformerMakeFileRect, {200, 164, 336, 196}, {256, 222, 430, 265}},
        {&Geometry::fileConformerRect6, {280, 10, 516, 26}, {358, 14, 660, 35}},
        {&Geometry::fileConformerRect7, {280, 30, 516, 46}, {358, 41, 660, 62}},
        {&Geometry::fileConformerRect8, {280, 50, 516, 66}, {358, 68, 660, 89}},
        {&Geometry::fileConformerRect9, {280, 70, 516, 86}, {358, 95, 660, 116}},
        {&Geometry::fileConformerRect10, {280, 90, 516, 106}, {358, 122, 660, 143}},
        {&Geometry::fileConformerRect11, {280, 110, 516, 126}, {358, 149, 660, 170}},
        {&Geometry::fileConformerControl1255Rect, {280, 134, 280, 134}, {358, 181, 358, 181}},
        {&Geometry::fileConformerControl2005Rect, {316, 134, 316, 134}, {404, 181, 404, 181}},
        {&Geometry::fileConformerControl1248Rect, {352, 134, 352, 134}, {451, 181, 451, 181}},
        {&Geometry::fileConformerControl1249Rect, {388, 134, 388, 134}, {497, 181, 497, 181}},
        {&Geometry::fileConformerControl1256Rect, {424, 134, 424, 134}, {543, 181, 543, 181}},
        // Tools.
        {&Geometry::voiceoverRecorderToolRect1, {12, 196, 12, 196}, {16, 261, 16, 261}},
        {&Geometry::voiceoverRecorderToolRect2, {12, 40, 76, 104}, {16, 53, 99, 139}},
        {&Geometry::voiceoverRecorderToolVolumeSliderRect, {120, 30, 144, 200}, {156, 40, 187, 267}},
        {&Geometry::voiceoverRecorderToolVolumeMeterRect, {150, 30, 162, 200}, {195, 40, 211, 267}},
        // The volume changer: a column per audio track, its slider, its meter and its two fade
        // buttons (their top-left corners).
        {&Geometry::volumeChangerToolRect1, {16, 24, 40, 194}, {21, 32, 52, 259}},
        {&Geometry::volumeChangerToolRect2, {46, 24, 58, 194}, {60, 32, 76, 259}},
        {&Geometry::volumeChangerToolRect3, {68, 60, 68, 60}, {88, 80, 88, 80}},
        {&Geometry::volumeChangerToolRect4, {68, 92, 68, 92}, {88, 122, 88, 122}},
        {&Geometry::volumeChangerToolVolumeSliderRect, {168, 24, 192, 194}, {218, 32, 249, 259}},
        {&Geometry::volumeChangerToolRect5, {198, 24, 210, 194}, {257, 32, 273, 259}},
        {&Geometry::volumeChangerToolRect6, {220, 60, 220, 60}, {285, 80, 285, 80}},
        {&Geometry::volumeChangerToolRect7, {220, 92, 220, 92}, {285, 122, 285, 122}},
        {&Geometry::volumeChangerToolVolumeSliderRect2, {320, 24, 344, 194}, {416, 32, 447, 259}},
        {&Geometry::volumeChangerToolRect8, {350, 24, 362, 194}, {455, 32, 471, 259}},
        {&Geometry::volumeChangerToolRect9, {372, 60, 372, 60}, {483, 80, 483, 80}},
        {&Geometry::volumeChangerToolRect10, {372, 92, 372, 92}, {483, 122, 483, 122}},
        {&Geometry::trimmerToolControl1851Rect, {12, 6, 296, 24}, {16, 8, 385, 32}},
        {&Geometry::trimmerToolRect1, {12, 28, 296, 48}, {16, 37, 385, 64}},
        {&Geometry::trimmerToolControl1853Rect, {12, 54, 120, 70}, {16, 72, 156, 93}},
        {&Geometry::trimmerToolTimecodeRect, {12, 72, 112, 96}, {16, 96, 146, 128}},
        {&Geometry::trimmerToolTimecodeRect2, {16, 76, 108, 92}, {21, 101, 140, 123}},
        {&Geometry::trimmerToolTimecodeButtonRect, {114, 72, 114, 72}, {148, 96, 148, 96}},
        {&Geometry::trimmerToolTimecodeButtonRect2, {114, 85, 114, 85}, {148, 113, 148, 113}},
        {&Geometry::mediaToolTimecodeRect, {12, 104, 112, 128}, {16, 139, 146, 171}},
        {&Geometry::mediaToolTimecodeRect2, {16, 108, 108, 124}, {21, 144, 140, 165}},
        {&Geometry::mediaToolTimecodeRect3, {150, 104, 250, 128}, {195, 139, 325, 171}},
        {&Geometry::mediaToolTimecodeRect4, {154, 108, 246, 124}, {200, 144, 320, 165}},
        {&Geometry::mediaToolTimecodeRect5, {150, 72, 250, 96}, {195, 96, 325, 128}},
        {&Geometry::mediaToolTimecodeRect6, {154, 76, 246, 92}, {200, 101, 320, 123}},
        {&Geometry::mediaToolTimecodeButtonRect, {114, 104, 114, 104}, {148, 139, 148, 139}},
        {&Geometry::mediaToolTimecodeButtonRect2, {114, 117, 114, 117}, {148, 156, 148, 156}},
        {&Geometry::mediaToolTimecodeButtonRect3, {252, 104, 252, 104}, {328, 139, 328, 139}},
        {&Geometry::mediaToolTimecodeButtonRect4, {252, 117, 252, 117}, {328, 156, 328, 156}},
        {&Geometry::mediaToolTimecodeButtonRect5, {252, 72, 252, 72}, {328, 96, 328, 96}},
        {&Geometry::mediaToolTimecodeButtonRect6, {252, 85, 252, 85}, {328, 113, 328, 113}},
        {&Geometry::mediaToolRect1, {12, 134, 12, 134}, {16, 179, 16, 179}},
        {&Geometry::mediaToolRect2, {48, 134, 48, 134}, {62, 179, 62, 179}},
        {&Geometry::mediaToolRect3, {84, 134, 84, 134}, {109, 179, 109, 179}},
        {&Geometry::mediaToolRect4, {120, 134, 120, 134}, {156, 179, 156, 179}},
        {&Geometry::mediaToolRect5, {156, 134, 156, 134}, {203, 179, 203, 179}},
        {&Geometry::mediaToolRect6, {192, 134, 192, 134}, {250, 179, 250, 179}},
        {&Geometry::mediaToolRect7, {12, 176, 252, 220}, {16, 235, 320, 287}},
        {&Geometry::videoToolControl1870Rect, {320, 6, 456, 106}, {416, 8, 593, 141}},
        {&Geometry::videoToolControl1871Rect, {320, 108, 456, 208}, {416, 144, 593, 277}},
        {&Geometry::transitionToolControl1959Rect, {300, 10, 380, 70}, {390, 13, 494, 93}},
        {&Geometry::transitionToolControl1959Rect2, {384, 10, 464, 70}, {499, 13, 603, 93}},
        {&Geometry::transitionToolControl1959Rect3, {342, 80, 422, 140}, {445, 107, 549, 187}},
        {&Geometry::audioToolRect1, {300, 10, 464, 100}, {390, 13, 603, 133}},
        {&Geometry::graphicToolRect1, {320, 10, 456, 112}, {416, 13, 593, 149}},
        {&Geometry::graphicToolControl1910Rect, {300, 120, 464, 138}, {390, 160, 603, 184}},
        {&Geometry::graphicToolRect2, {300, 146, 300, 146}, {390, 195, 390, 195}},
        {&Geometry::graphicToolControl1891Rect, {340, 146, 340, 146}, {442, 195, 442, 195}},
        {&Geometry::graphicToolControl1893Rect, {380, 146, 380, 146}, {494, 195, 494, 195}},
        // The three lists with their headings side by side; below them the length and the buttons.
        {&Geometry::musicGeneratorToolControl1874Rect, {12, 6, 150, 22}, {16, 8, 195, 29}},
        {&Geometry::musicGeneratorToolControl1816Rect, {12, 24, 150, 150}, {16, 32, 195, 200}},
        {&Geometry::musicGeneratorToolControl1881Rect, {162, 6, 314, 22}, {211, 8, 408, 29}},
        {&Geometry::musicGeneratorToolControl1818Rect, {162, 24, 314, 150}, {211, 32, 408, 200}},
        {&Geometry::musicGeneratorToolControl1875Rect, {326, 6, 464, 22}, {424, 8, 603, 29}},
        {&Geometry::musicGeneratorToolRect1, {326, 24, 464, 150}, {424, 32, 603, 200}},
        {&Geometry::musicGeneratorToolRect2, {150, 180, 150, 180}, {195, 240, 195, 240}},
        {&Geometry::musicGeneratorToolRect3, {252, 180, 252, 180}, {328, 240, 328, 240}},
        {&Geometry::musicGeneratorToolRect4, {354, 180, 354, 180}, {460, 240, 460, 240}},
        {&Geometry::frameGrabberToolControl1885Rect, {12, 8, 464, 26}, {16, 11, 603, 35}},
        {&Geometry::frameGrabberToolRect1, {12, 30, 172, 150}, {16, 40, 224, 200}},
        {&Geometry::frameGrabberToolRect2, {184, 30, 464, 48}, {239, 40, 603, 64}},
        {&Geometry::frameGrabberToolRect3, {184, 60, 184, 60}, {239, 80, 239, 80}},
        {&Geometry::frameGrabberToolRect4, {184, 84, 184, 84}, {239, 112, 239, 112}},
        {&Geometry::frameGrabberToolRect5, {184, 108, 184, 108}, {239, 144, 239, 144}},
        {&Geometry::frameGrabberToolRect6, {184, 134, 464, 150}, {239, 179, 603, 200}},
        {&Geometry::frameGrabberToolRect7, {184, 156, 464, 172}, {239, 208, 603, 229}},
        {&Geometry::frameGrabberToolRect8, {184, 178, 464, 194}, {239, 237, 603, 259}},
        // The CD tool's lists and add button stand right of the media tool's controls.
        {&Geometry::cdToolControl1906Rect, {304, 8, 464, 26}, {396, 11, 603, 35}},
        {&Geometry::cdToolRect1, {304, 30, 464, 150}, {396, 40, 603, 200}},
        {&Geometry::cdToolControl1907Rect, {304, 60, 464, 78}, {396, 80, 603, 104}},
        {&Geometry::cdToolRect2, {304, 82, 464, 196}, {396, 110, 603, 261}},
        {&Geometry::cdToolRect3, {304, 134, 304, 134}, {396, 179, 396, 179}},
    };
    static const PointRow kPanelPoints[] = {
        // Diskometer.
        {&Geometry::diskometerRect12, {20, 276}, {25, 345}},
        {&Geometry::diskometerRect13, {244, 276}, {305, 345}},
        {&Geometry::diskometerPieAlphaRect, {56, 56}, {56, 56}},
    };
    // Pairs are cx, then cy. A value that is the same in both skins is still written twice, since
    // each row must serve either choice.
    static const SizeRow kPanelSizes[] = {
        // Album.
        // Three frames of the skin (63 x 54 and 87 x 75) to a half page.
        {&Geometry::albumSize1, {16, 36}, {14, 46}},
        {&Geometry::albumSize2, {4, 6}, {6, 5}},
        {&Geometry::transitionAlbumSize1, {14, 26}, {18, 36}},
        {&Geometry::transitionAlbumSize2, {4, 4}, {6, 8}},
        {&Geometry::soundEffectAlbumSize1, {14, 26}, {18, 36}},
        {&Geometry::soundEffectAlbumSize2, {4, 4}, {6, 8}},
        {&Geometry::soundSnapshotSize1, {30, 2}, {30, 2}},
    };
    static const ValueRow kPanelValues[] = {
        // Album.
        {&Geometry::albumValue1, 256, 324},
        // Three rows of three transition frames on each half page, in both skins.
        {&Geometry::transitionAlbumRows, 3, 3},
        {&Geometry::transitionAlbumColumns, 6, 6},
        // Diskometer.
        {&Geometry::diskometerPieValue1, 54, 54},
    };

    // Each loop writes through the row's member pointer, so playerTimecodeRect becomes {146, 196,
    // 226, 222} in the narrow skin and {196, 270, 296, 300} in the wide one. If a member were
    // listed twice, the later row would win without notice.
    for (const RectRow& row : kPanelRects)
        m_g.*row.member = wide ? row.wide : row.narrow;
    for (const PointRow& row : kPanelPoints)
        m_g.*row.member = wide ? row.wide : row.narrow;
    for (const SizeRow& row : kPanelSizes)
        m_g.*row.member = wide ? row.wide : row.narrow;
    for (const ValueRow& row : kPanelValues)
        m_g.*row.member = wide ? row.wide : row.narrow;
}

// Layout for screens up to 800 wide. The upper band has a fixed height and ends at 258; the lower
// band takes what is left of the view. With a view 520 high, the movie window gets 520 - 258 =
// 262.
void ScreenLayout::CalculateNarrow() {
    const int vw = m_g.viewRect.right, vh = m_g.viewRect.bottom;
    CalculatePanels(FALSE);

    // Main windows: the upper band (album, movie maker or toolbox, and the player), the lower band.
    m_g.topBarRect = MakeRect(0, 0, vw, 27);
    // Three windows share this place. Its right edge 536 and bottom 258 recur as the player's left
    // edge, the right edges of albumRect and toolRect, and the amount taken from vh below, so they
    // must be changed together.
    m_g.libraryRect = m_g.movieMakerWndRect = m_g.toolboxRect = Rect(0, 27, 536, 258);
    // The player takes the rest of the band's width: at vw 800 it is 264 wide, and it becomes an
    // empty rectangle if the view is narrower than 536.
    m_g.playerRect = MakeRect(536, 27, vw - 536, 231);
    m_g.movieWndRect = m_g.captureWndRect = MakeRect(0, 258, vw, vh - 258);

    m_g.topBarCaptureTabRect = Position(4, 0);
    m_g.topBarEditTabRect = Position(132, 0);
    m_g.topBarMakeMovieTabRect = Position(260, 0);
    m_g.topBarUndoRect = Position(690, 0);
    m_g.topBarRedoRect = Position(720, 0);
    m_g.topBarHelpRect = Position(750, 0);
    m_g.topBarVersionTextRect = Rect(440, 3, 740, 23);
    m_g.playerProgressSmoothing = 38;

    // From here to the album tabs the coordinates are those of the library window, so the top is 0
    // and the height is the band's 258 - 27 = 231. The strip with the tabs takes the first 41
    // pixels and the album the rest.
    m_g.albumRect = Rect(41, 0, 536, 231);
    m_g.libraryRect1 = Rect(0, 0, 41, 231);
    m_g.albumTabTapeRect = Rect(4, 19, 38, 49);
    m_g.albumTabGraphicRect = Rect(4, 55, 38, 85);
    m_g.albumTabTransitionRect = Rect(4, 91, 36, 121);
    m_g.albumTabSoundEffectRect = Rect(4, 127, 34, 157);

    // The two capture panels stand side by side, 520 + 280 = 800 wide whatever vw is. Only their
    // height follows the view, and it is the capture window's own, counted from 0.
    m_g.camcorderRect = MakeRect(0, 0, 520, vh - 258);
    m_g.diskometerRect = MakeRect(520, 0, 280, vh - 258);

    m_g.toolboxButtonsRect = Rect(0, 0, 60, 231);
    m_g.toolRect = Rect(60, 0, 536, 231);
    // Indexed like the buttons array, not from top to bottom: the seventh button stands second, at
    // 39, and the second stands last, at 198. Sorting these numbers would swap buttons.
    static const int buttonTops[] = {8, 198, 74, 105, 136, 167, 39};
    RECT* buttons[] = {&m_g.toolboxButtonsRect1, &m_g.toolboxButtonsRect2, &m_g.toolboxButtonsRect3,
                       &m_g.toolboxButtonsRect4, &m_g.toolboxButtonsRect5, &m_g.toolboxButtonsRect6,
                       &m_g.toolboxButtonsRect7};
    // The bound 7 must match the length of both arrays.
    for (int i = 0; i < 7; i++)
        *buttons[i] = Position(10, buttonTops[i]);
    m_g.movieMakerBarRect1 = Rect(0, 0, 536, 27);
    m_g.conformerRect = Rect(0, 27, 536, 232);
    // The caliper's track inside "TOOL_CALIPER_BGD".
    m_g.caliperRect1 = Rect(10, 16, 230, 28);

    // The movie window: title bar, then the snapshot view that the timeline or the storyboard fill.
    m_g.movieTitleBarRect1 = Rect(0, 0, vw, 26);
    // The height is the movie window's less the title bar: vh - 258 - 26 = vh - 284. With a view
    // 520 high that leaves 236, which the Measure methods share out.
    m_g.snapshotViewRect = MakeRect(0, 26, vw, vh - 284);
    m_g.movieTitleBarRect2 = Rect(150, 4, 620, 22);
    m_g.movieTitleBarControl1808Rect = Position(6, 3);
    m_g.movieTitleBarControl1286Rect = Position(640, 4);
    m_g.movieTitleBarControl1287Rect = Position(680, 4);
    m_g.movieTitleBarControl1288Rect = Position(720, 4);
    // These two are the left and right margins of the movie window's frames. MeasureTimeline and
    // MeasureSnapshotView read them, so they have to be set before the calls below; otherwise both
    // margins would still be 0 from the reset.
    m_g.timelineValue1 = 3;
    m_g.movieTitleBarValue1 = 3;
    MeasureTimeline();
    // Must run before the next two calls, which take the inner area and, for the storyboard, the
    // scroll bar's width from the rectangles it sets.
    MeasureSnapshotView();
    MeasureStoryboard();
    MeasureTextlist();
}

// The counterpart of CalculateNarrow for screens over 800: it fills the same members, with an
// upper band 686 wide that ends at 335. A member added to one of the two needs a value in the
// other as well, or it reads zero in that skin.
void ScreenLayout::CalculateWide() {
    const int vw = m_g.viewRect.right, vh = m_g.viewRect.bottom;
    CalculatePanels(TRUE);

    m_g.topBarRect = MakeRect(0, 0, vw, 27);
    m_g.libraryRect = m_g.movieMakerWndRect = m_g.toolboxRect = Rect(0, 27, 686, 335);
    // The player and the capture window keep the skin's width on wider screens.
    m_g.playerRect = Rect(686, 27, 1024, 335);
    m_g.movieWndRect = MakeRect(0, 335, vw, vh - 335);
    m_g.captureWndRect = Rect(0, 335, 1024, 768);

    m_g.topBarCaptureTabRect = Position(4, 0);
    m_g.topBarEditTabRect = Position(132, 0);
    m_g.topBarMakeMovieTabRect = Position(260, 0);
    m_g.topBarUndoRect = Position(910, 0);
    m_g.topBarRedoRect = Position(940, 0);
    m_g.topBarHelpRect = Position(970, 0);
    m_g.topBarVersionTextRect = Rect(500, 3, 800, 23);
    m_g.playerProgressSmoothing = 38;

    m_g.albumRect = Rect(49, 0, 686, 308);
    m_g.libraryRect1 = Rect(0, 0, 49, 308);
    m_g.albumTabTapeRect = Rect(12, 23, 46, 53);
    m_g.albumTabGraphicRect = Rect(12, 59, 46, 89);
    m_g.albumTabTransitionRect = Rect(12, 95, 44, 125);
    m_g.albumTabSoundEffectRect = Rect(12, 131, 42, 161);

    m_g.camcorderRect = MakeRect(0, 0, 667, vh - 335);
    // 667 + 357 = 1024, the fixed width of the capture window, so these two panels don't stretch
    // with vw either.
    m_g.diskometerRect = MakeRect(667, 0, 357, vh - 335);

    m_g.toolboxButtonsRect = Rect(0, 0, 67, 308);
    m_g.toolRect = Rect(67, 0, 686, 308);
    // The same index order as in the narrow skin. The five middle buttons are 34 apart, from 73 to
    // 209; the first at 23 and the last at 259 stand 50 away from them.
    static const int buttonTops[] = {23, 259, 107, 141, 175, 209, 73};
    RECT* buttons[] = {&m_g.toolboxButtonsRect1, &m_g.toolboxButtonsRect2, &m_g.toolboxButtonsRect3,
                       &m_g.toolboxButtonsRect4, &m_g.toolboxButtonsRect5, &m_g.toolboxButtonsRect6,
                       &m_g.toolboxButtonsRect7};
    for (int i = 0; i < 7; i++)
        *buttons[i] = Position(14, buttonTops[i]);
    m_g.movieMakerBarRect1 = Rect(0, 0, 686, 31);
    m_g.conformerRect = Rect(0, 31, 686, 308);
    m_g.caliperRect1 = Rect(12, 20, 292, 34);

    m_g.movieTitleBarRect1 = Rect(0, 0, vw, 26);
    // Here 361 is the band's 335 plus the title bar's 26. Changing either means changing this
    // number too.
    m_g.snapshotViewRect = MakeRect(0, 26, vw, vh - 361);
    // The third argument is a width, so the right edge is 150 + vw - 320 = vw - 170, which stays
    // 20 pixels short of the first button at vw - 150. At vw 1024 the text ends at 854 and the
    // buttons stand at 874, 914 and 954.
    m_g.movieTitleBarRect2 = MakeRect(150, 4, vw - 320, 18);
    m_g.movieTitleBarControl1808Rect = Position(8, 3);
    m_g.movieTitleBarControl1286Rect = Position(vw - 150, 4);
    m_g.movieTitleBarControl1287Rect = Position(vw - 110, 4);
    m_g.movieTitleBarControl1288Rect = Position(vw - 70, 4);
    // The margins read by MeasureTimeline and MeasureSnapshotView; in this skin the left one is
    // wider than the right.
    m_g.timelineValue1 = 10;
    m_g.movieTitleBarValue1 = 7;
    MeasureTimeline();
    MeasureSnapshotView();
    MeasureStoryboard();
    MeasureTextlist();
}

// Divides the snapshot view's area into border pieces, ruler, tracks and scroll bar, with the
// thickness of each taken from the skin's bitmaps. It needs viewRect, snapshotViewRect and the two
// margins; the results are relative to the snapshot view, so its top is 0.
void ScreenLayout::MeasureTimeline() {
    const CSize l = Measure("TIMELINE_BGD_BOTTOM_LEFT"), r = Measure("TIMELINE_BGD_BOTTOM_RIGHT");
    const CSize s = Measure("TIMELINE_SCROLL_LEFT_U"), u = Measure("TIMELINE_RULER_BGD");
    const int vw = m_g.viewRect.right;
    const int ml = m_g.timelineValue1, mr = m_g.movieTitleBarValue1;
    const int ht = m_g.snapshotViewRect.bottom - m_g.snapshotViewRect.top;
    // The inner edges of the frame: xl right of the left border, xr left of the right border, yb
    // above the bottom border. The border pieces, the scroll bar and the tracks are all built from
    // these three, so neighbours share an edge without a gap.
    const int xl = ml + l.cx, xr = vw - mr - r.cx, yb = ht - l.cy;

    // Lets the pieces below be given by their edges. If a small view makes the edges cross, the
    // size turns negative and MakeRect returns an empty rectangle.
    auto span = [](int left, int top, int right, int bottom) { return MakeRect(left, top, right - left, bottom - top); };
    m_g.timelineRect1 = span(xl, 0, xr, u.cy);
    m_g.timelineRect2 = span(ml, 0, xl, yb);
    m_g.timelineRect3 = span(ml, yb, xl, ht);
    m_g.timelineRect4 = span(xr, 0, vw - mr, yb);
    m_g.timelineRect5 = span(xr, yb, vw - mr, ht);
    m_g.timelineRect6 = span(xl, yb, xr, ht);
    // The scroll bar's row lies directly on yb. The right button reaches 2 pixels into the right
    // border, and the shaft on the third line ends where that button begins, so the same offset
    // has to appear in both.
    m_g.timelineControl1709Rect = span(xl, yb - s.cy, xl + s.cx, yb);
    m_g.timelineControl1708Rect = span(xr + 2 - s.cx, yb - s.cy, xr + 2, yb);
    m_g.timelineControl1710Rect = span(xl + s.cx, yb - s.cy, xr + 2 - s.cx, yb);

    // The tracks share the height between the ruler and the scroll bar: 40 % video, 12 % for each
    // sound track, the rest for graphics.
    const int f = ht - u.cy - l.cy - s.cy;
    // The graphics track is found by subtraction so that it takes up what the divisions drop and
    // the tracks end exactly on the scroll bar. With f = 170: g = 20, v = 68, p = 170 - 60 - 68 =
    // 42, and 68 + 20 + 42 + 20 + 20 = 170.
    const int g = f * 12 / 100, v = f * 40 / 100, p = f - 3 * g - v;
    // The order of this array is the order on the screen from top to bottom, and heights below
    // runs parallel to it. Moving a track means moving its entry in both.
    RECT* tracks[] = {&m_g.timelineVideoTrackRect, &m_g.timelinePrimaryAudioTrackRect, &m_g.timelineGraphicTrackRect,
                      &m_g.timelineSoundEffectTrackRect, &m_g.timelineMusicTrackRect};
    const int heights[] = {v, g, p, g, g};
    int top = u.cy;
    for (int i = 0; i < 5; i++) {
        *tracks[i] = MakeRect(xl, top, xr - xl, heights[i]);
        // Advances by the computed height rather than by the rectangle, which MakeRect empties
        // when the height is negative.
        top += heights[i];
    }

    // Pictures in the video and graphics tracks are 4 to 3, with the width a little more than the
    // track's height so that they nearly fill it. For v = 68: wv = 70 and the height is 3 * 70 / 4
    // = 52, which from the top at 3 ends at 55 and stays inside the track.
    const int wv = v * 104 / 100, wp = p * 104 / 100;
    m_g.videoTrackRect1 = MakeRect(2, 3, wv, 3 * wv / 4);
    m_g.graphicTrackRect1 = MakeRect(2, 2, wp, 3 * wp / 4);
    m_g.videoTrackRect2 = Rect(3, 3, 35, 35);
    m_g.videoTrackRect3 = Rect(0, 0, 38, 38);

    // The track buttons, 29 by 22, centred on the left border beside their tracks.
    const int c = (ml + xl) / 2;
    // A track without height gets an empty button, so no button is left over where its track has
    // collapsed. The odd width 29 is split as 14 left and 15 right of the centre.
    auto button = [&](const RECT& track) {
        if (track.bottom <= track.top)
            return Rect(0, 0, 0, 0);
        int m = (track.top + track.bottom) / 2;
        return Rect(c - 14, m - 11, c + 15, m + 11);
    };
    m_g.timelineHotSpotRect = button(m_g.timelineVideoTrackRect);
    m_g.timelineControl1715Rect = button(m_g.timelineGraphicTrackRect);
    m_g.timelineControl1716Rect = button(m_g.timelineSoundEffectTrackRect);
    m_g.timelineRect7 = button(m_g.timelineMusicTrackRect);
    m_g.timelineControl1714Rect = Rect(0, 0, 0, 0);

    m_g.trackValue1 = 12;
    m_g.rulerValue1 = 6;
    m_g.rulerValue2 = 4;
    m_g.rulerValue3 = 120;
}

// Builds the frame for the storyboard and the text list the way MeasureTimeline does for the
// timeline, but from its own bitmaps, with a top strip t and a scroll bar that stands upright at
// the right. It needs the same margins and snapshotViewRect.
void ScreenLayout::MeasureSnapshotView() {
    const CSize t = Measure("SNAPSHOT_VIEW_BGD_TOP"), bl = Measure("SNAPSHOT_VIEW_BGD_LEFT_BOTTOM");
    const CSize br = Measure("SNAPSHOT_VIEW_BGD_RIGHT_BOTTOM"), su = Measure("SNAPSHOT_VIEW_SCROLL_UP_U");
    const int vw = m_g.viewRect.right;
    const int ml = m_g.timelineValue1, mr = m_g.movieTitleBarValue1;
    const int ht = m_g.snapshotViewRect.bottom - m_g.snapshotViewRect.top;
    const int xl = ml + bl.cx, xr = vw - mr - br.cx, yb = ht - bl.cy;

    auto span = [](int left, int top, int right, int bottom) { return MakeRect(left, top, right - left, bottom - top); };
    // The inner area between the borders. MeasureStoryboard fits its clips into it and
    // MeasureTextlist starts its rows from it.
    m_g.textlistStoryboardBigClipRect = span(xl, t.cy, xr, yb);
    m_g.snapshotViewTextureRect = span(xl, 0, xr, t.cy);
    m_g.snapshotViewTextureRect2 = span(ml, 0, xl, yb);
    m_g.snapshotViewTextureRect3 = span(ml, yb, xl, ht);
    m_g.snapshotViewTextureRect4 = span(xr, 0, vw - mr, yb);
    m_g.snapshotViewTextureRect5 = span(xr, yb, vw - mr, ht);
    m_g.snapshotViewTextureRect6 = span(xl, yb, xr, ht);
    // The two scroll buttons each reach 1 pixel over the inner area, the upper one into the top
    // strip and the lower one into the bottom border.
    m_g.storyboardTextlistHeaderRect = span(xr - su.cx, t.cy - 1, xr, t.cy - 1 + su.cy);
    m_g.storyboardControl1703Rect = span(xr - su.cx, yb + 1 - su.cy, xr, yb + 1);
    // The shaft fills the space between the two buttons. In a view too low for both buttons it
    // comes out empty, and MeasureStoryboard then reads a scroll bar width of 0.
    m_g.snapshotViewControl1704Rect = span(xr - su.cx, t.cy - 1 + su.cy, xr, yb + 1 - su.cy);
}

// Chooses the small or large clip pictures by the user's setting, places the parts of one clip,
// then works out how many clips fit. A change of that setting shows up only when the layout is
// calculated again.
void ScreenLayout::MeasureStoryboard() {
    Settings* settings = GetSettings();
    const BOOL large = settings ? settings->GetLargeThumbnails() : FALSE;
    const CSize cb = Measure(large ? "STORYBOARD_BIG_CLIP" : "STORYBOARD_SMALL_CLIP");
    const CSize cl = Measure(large ? "STORYBOARD_BIG_CLIP_LEFT" : "STORYBOARD_SMALL_CLIP_LEFT");
    const CSize cr = Measure(large ? "STORYBOARD_BIG_CLIP_RIGHT" : "STORYBOARD_SMALL_CLIP_RIGHT");

    // The picture's size is also the step from one clip to the next in the counts below. The parts
    // that follow are relative to the clip's top-left corner.
    m_g.graphicAssetStoryboardBigClipSelectedRect = Rect(0, 0, cb.cx, cb.cy);
    if (large) {
        m_g.clipSnapshotRect1 = Rect(13, 15, 162, 128);
        m_g.clipSnapshotRect2 = Rect(12, 128, 163, 143);
        // This point is the centre of clipSnapshotRect2: (12 + 163) / 2 = 87 and (128 + 143) / 2 =
        // 135, rounded down. The small clip's 50, 84 is derived the same way, so the two must be
        // moved together.
        m_g.clipSnapshotRect3 = POINT{87, 135};
        m_g.storyboardRect1 = m_g.transitionSnapshotRect1 = Rect(0, 0, 48, 48);
        // The slot differs by size, but the picture inside it is 32 by 32 in both: 48 less 8 on
        // each side here, 40 less 4 on each side for the small clip.
        m_g.transitionSnapshotStoryboardBigClipTransitionRect = Rect(8, 8, 40, 40);
    } else {
        m_g.clipSnapshotRect1 = Rect(7, 13, 93, 76);
        m_g.clipSnapshotRect2 = Rect(5, 78, 96, 91);
        m_g.clipSnapshotRect3 = POINT{50, 84};
        m_g.storyboardRect1 = m_g.transitionSnapshotRect1 = Rect(0, 0, 40, 40);
        m_g.transitionSnapshotStoryboardBigClipTransitionRect = Rect(4, 4, 36, 36);
    }
    // The transition slot straddles the gap before its clip, level with the middle of the picture.
    const RECT& slot = m_g.storyboardRect1;
    const RECT& picture = m_g.clipSnapshotRect1;
    // The negative x puts the slot's left half before the clip's own edge. Small clips: x = -40 /
    // 2 = -20 and y = (13 + 76) / 2 - 20 = 24. Large clips: x = -24 - 1 = -25 and y = (15 + 128) /
    // 2 - 24 = 47.
    m_g.storyboardRect3 = POINT{-(slot.right - slot.left) / 2 - (large ? 1 : 0),
                                (picture.top + picture.bottom) / 2 - (slot.bottom - slot.top) / 2};
    m_g.clipSnapshotRect4 = Position(3, 3);
    m_g.clipSnapshotRect5 = Position(16, 3);
    m_g.clipSnapshotRect6 = Position(29, 3);

    const RECT& area = m_g.textlistStoryboardBigClipRect;
    const int iw = area.right - area.left, ih = area.bottom - area.top;
    // Taken from the rectangle MeasureSnapshotView has just set, so that the clips leave the
    // scroll bar free.
    const int sb = m_g.snapshotViewControl1704Rect.right - m_g.snapshotViewControl1704Rect.left;
    const int side = large ? 8 : 10;
    // The least space above, between and below the rows. Only small clips on the narrow skin ask
    // for 8; the other cases make do with 2.
    const int margin = large ? 2 : (m_screenWidth <= 800 ? 8 : 2);

    int columns = 0;
    // Counts up while one more clip still fits beside both end pieces, the scroll bar and the side
    // margins. With iw 780, clips 100 wide, end pieces of 4, a scroll bar of 16 and side 10, the
    // fixed part is 44: seven clips need 744 and fit, eight need 844 and don't. The test for a
    // positive width ends the loop at once when the bitmap is missing; without it a width of 0
    // would fit for ever.
    while (cb.cx > 0 && cl.cx + (columns + 1) * cb.cx + cr.cx + sb + 2 * side <= iw)
        columns++;
    int rows = 0;
    // The same count for the height, again with a guard against a missing bitmap. With ih 220,
    // clips 95 high and margin 8, two rows need 8 + 2 * 103 = 214 and fit.
    while (cb.cy > 0 && margin + (rows + 1) * (cb.cy + margin) <= ih)
        rows++;
    // Spreads the height left over evenly above, between and below the rows: (220 - 190) / 3 = 10
    // in the example above, never less than the margin once a row fits. Dividing by rows + 1 also
    // holds for no rows at all.
    const int gap = (ih - rows * cb.cy) / (rows + 1);
    m_g.storyboardValue2 = columns;
    m_g.storyboardValue1 = rows;
    // Centres the row of clips in the width that the end pieces and the scroll bar leave. With the
    // numbers above: 4 + (780 - 700 - 4 - 16 - 4) / 2 = 32 from the left edge of the area, which
    // leaves the left end piece its room before the first clip.
    m_g.storyboardRect2 = POINT{area.left + cl.cx + (iw - columns * cb.cx - cl.cx - sb - cr.cx) / 2, area.top + gap};
    m_g.storyboardSize1 = SIZE{0, gap};
}

// Sets the columns and the row size of the text list. The columns are constants for each skin and
// don't stretch with the view; only the row's width comes from the area that MeasureSnapshotView
// has set.
void ScreenLayout::MeasureTextlist() {
    const int header = Measure("TEXTLIST_HEADER_LEFT").cy;
    const RECT& area = m_g.textlistStoryboardBigClipRect;
    const int iw = area.right - area.left;
    if (m_screenWidth > 800) {
        m_g.textlistWormRect = Rect(2, 3, 106, 21);
        m_g.textSnapshotRect1 = Rect(100, 4, 120, 24);
        // Three members share one column, and the next two start 20 pixels further in with the
        // same right edge. The narrow skin keeps the same step, from 56 to 76.
        m_g.textSnapshotRect2 = m_g.textSnapshotRect3 = m_g.textSnapshotRect4 = Rect(120, 4, 680, 24);
        m_g.textSnapshotRect5 = m_g.textSnapshotRect6 = Rect(140, 4, 680, 24);
        m_g.textSnapshotRect7 = Rect(656, 4, 736, 24);
        m_g.textSnapshotRect8 = Rect(776, 4, 856, 24);
        m_g.textSnapshotRect9 = Rect(866, 4, 946, 24);
        m_g.textlistRect3 = POINT{137, 11};
        m_g.textlistRect4 = POINT{669, 11};
        m_g.textlistRect5 = POINT{788, 11};
        m_g.textlistRect6 = POINT{884, 11};
        // The height 24 is also the bottom of the column rectangles above, as 19 is in the narrow
        // skin, so a change of row height has to go through all of them.
        m_g.textlistRect2 = MakeRect(0, 0, iw, 24);
    } else {
        m_g.textlistWormRect = Rect(2, 3, 54, 16);
        m_g.textSnapshotRect1 = Rect(38, 2, 58, 19);
        m_g.textSnapshotRect2 = m_g.textSnapshotRect3 = m_g.textSnapshotRect4 = Rect(56, 2, 486, 19);
        m_g.textSnapshotRect5 = m_g.textSnapshotRect6 = Rect(76, 2, 486, 19);
        m_g.textSnapshotRect7 = Rect(486, 2, 566, 19);
        m_g.textSnapshotRect8 = Rect(576, 2, 656, 19);
        m_g.textSnapshotRect9 = Rect(666, 2, 746, 19);
        m_g.textlistRect3 = POINT{65, 11};
        m_g.textlistRect4 = POINT{491, 11};
        m_g.textlistRect5 = POINT{580, 11};
        m_g.textlistRect6 = POINT{676, 11};
        m_g.textlistRect2 = MakeRect(0, 0, iw, 19);
    }
    // The first row starts below the header, in the snapshot view's coordinates. If the header's
    // bitmap is missing its height is 0 and the rows start at the top of the area.
    m_g.textlistRect1 = POINT{area.left, area.top + header};
}

// Fills m_c from a table of nominal colours, each replaced by the nearest one that a device
// context on the skin's palette bitmap offers. It reads nothing from m_g, so it may run before or
// after Calculate, and again when another skin is loaded.
void ScreenLayout::LoadColors() {
    static const struct {
        // As in CalculatePanels, a member pointer names the field that each row fills. A colour
        // without a row, other than the one set after the loop, keeps the value it had before.
        COLORREF Colors::*member;
        BYTE r, g, b;
    } nominal[] = {
        {&Colors::albumColor1, 194, 115, 255},
        {&Colors::albumColor2, 255, 255, 255},
        {&Colors::textSnapshotColor1, 128, 128, 128},
        {&Colors::playerColor1, 142, 186, 186},
        {&Colors::trackColor1, 206, 231, 229},
        {&Colors::primaryAudioTrackColor1, 102, 143, 151},
        {&Colors::videoTrackColor1, 221, 174, 254},
        {&Colors::videoTrackColor2, 232, 232, 232},
        {&Colors::rulerColor1, 100, 100, 100},
        {&Colors::timelineColor1, 0, 255, 0},
        {&Colors::timelineColor2, 255, 0, 0},
        {&Colors::timelineColor3, 255, 255, 0},
        {&Colors::trackColor2, 255, 206, 148},
        {&Colors::snapshotViewColor1, 0, 255, 0},
        {&Colors::videoTrackColor3, 87, 96, 98},
        {&Colors::videoTrackColor4, 8, 60, 60},
        {&Colors::videoTrackColor5, 0, 0, 0},
        {&Colors::audioTrackColor1, 192, 192, 192},
        {&Colors::audioTrackColor2, 255, 0, 0},
        {&Colors::textlistColor1, 79, 104, 96},
        {&Colors::textSnapshotColor2, 0, 0, 0},
        {&Colors::textSnapshotColor3, 0, 64, 0},
        {&Colors::textSnapshotColor4, 128, 0, 128},
        {&Colors::textSnapshotColor5, 128, 0, 128},
        {&Colors::textSnapshotColor6, 0, 0, 128},
        {&Colors::textlistColor2, 179, 226, 226},
        {&Colors::textlistColor3, 191, 240, 240},
        {&Colors::textSnapshotColor8, 0, 0, 0},
        {&Colors::textSnapshotColor9, 221, 174, 254},
        {&Colors::playerColor2, 0, 0, 0},
        {&Colors::playerColor3, 0, 255, 255},
        {&Colors::playerColor4, 255, 255, 0},
        {&Colors::playerColor5, 0, 0, 0},
        {&Colors::timeEditColor1, 128, 128, 128},
        {&Colors::camcorderColor1, 255, 0, 0},
        {&Colors::camcorderColor2, 0, 0, 0},
        {&Colors::camcorderColor3, 167, 189, 189},
        {&Colors::diskometerColor1, 204, 210, 214},
        {&Colors::diskometerColor2, 255, 255, 255},
        {&Colors::diskometerColor3, 255, 188, 3},
        {&Colors::diskometerPieColor1, 179, 226, 226},
        {&Colors::diskometerColor4, 179, 226, 226},
        {&Colors::diskometerPieColor2, 54, 123, 214},
        {&Colors::diskometerColor5, 54, 123, 214},
        {&Colors::fileConformerColor1, 0, 0, 0},
        {&Colors::tDialogBgdHookColor1, 0, 0, 0},
        {&Colors::tDialogBgdHookColor2, 192, 220, 192},
        {&Colors::tDialogBgdHookColor3, 176, 176, 163},
        {&Colors::mediaToolColor1, 0, 0, 128},
        {&Colors::mediaToolColor2, 255, 255, 255},
        {&Colors::mediaToolColor3, 0, 0, 0},
        {&Colors::mediaToolColor4, 165, 194, 194},
        {&Colors::audioToolColor1, 128, 128, 128},
        {&Colors::audioToolColor2, 170, 218, 190},
        {&Colors::caliperColor1, 235, 230, 237},
        {&Colors::audioToolColor3, 255, 178, 184},
        {&Colors::wipeColor1, 120, 204, 255},
        {&Colors::wipeColor2, 159, 249, 196},
        {&Colors::aboutDlgColor1, 96, 96, 96},
    };
    DibSection palette;
    // The context is made only when the bitmap has loaded, and whether it exists is what the loop
    // tests. It is declared after palette on purpose of order: locals are destroyed in reverse, so
    // the context goes before the bitmap it was made from.
    std::optional<DibSectionDC> dc;
    if (palette.LoadResource("PALETTE"))
        dc.emplace(palette);
    for (const auto& n : nominal) {
        // Without the palette bitmap the nominal colours stand.
        COLORREF wanted = PALETTERGB(n.r, n.g, n.b);
        // PALETTERGB puts 2 in the high byte, which tells GDI to match the colour against the
        // logical palette; 194, 115, 255 becomes 0x02FF73C2. The OR makes sure that the matched
        // colour carries this mark as well, so both branches yield the same kind of value.
        m_c.*n.member = dc ? (dc->GetNearestColor(wanted) | 0x02000000) : wanted;
    }
    // Stands outside the table because it must equal the value GetTransparentColor gives; matched
    // to the palette like the others, it could come out as a different number.
    m_c.textSnapshotColor7 = GetTransparentColor();
}
