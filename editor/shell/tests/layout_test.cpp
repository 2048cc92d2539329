// The screen layout of both skins at several view sizes, the skin colours on a palette desktop, and
// every skin bitmap of both screen libraries shown at its own size.
#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "model/Dib.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/XPalette.h"
#include "shell/tests/settings_kit.h"

namespace {

// Checks the screen layout against fixed numbers and against the skin bitmaps themselves. Most
// tests call Start, which sets up a desktop, loads the libraries and recomputes the fixture's one
// ScreenLayout, and then read rectangles through its getters. Bitmap sizes come from the library
// loaded last, so Start has to run before Measure and again whenever the width under test changes.
// The last test paints the bitmaps on sheets in a real window and reads the screen back, which
// ties the picture wells drawn in the skin to the rectangles the layout gives.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// RECT has no text form of its own, so a failed predicate would print raw bytes. This gives left,
// top, right, bottom, the order in which the expectations are written.
std::string Show(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
// The parentheses around RECT{...} keep the commas in the braces from splitting it into further
// macro arguments. On failure the actual expression is evaluated again for the message, so it
// should have no side effects.
#define EXPECT_RECT(actual, l, t, r, b) EXPECT_PRED2(Same, actual, (RECT{l, t, r, b})) << Show(actual)
const RECT kEmpty{0, 0, 0, 0};

int LayoutHeight(const RECT& r) { return r.bottom - r.top; }

class ScreenLayoutTest : public settings_kit::ShellTest {
protected:
    // Start changes the display for the whole process, not just for the fixture, so the screen is
    // reset after each test, also after one that stopped at a fatal assertion.
    ~ScreenLayoutTest() override { plat::display::ResetScreen(); }

    // A desktop of the given size whose work area is workHeight high (the whole screen when 0),
    // the libraries for it, and the layout computed from them.
    void Start(int width, int height, int workHeight = 0, BOOL largeThumbnails = FALSE, int bits = 32) {
        plat::display::Configure(width, height, bits);
        // The work area may be lower than the screen. That is how the tests get a low view while
        // the width, and with it the skin, stays the same.
        RECT work{0, 0, width, workHeight ? workHeight : height};
        ::SystemParametersInfoA(SPI_SETWORKAREA, 0, &work, 0);
        StartSettings().SetLargeThumbnails(largeThumbnails);
        StartLibraries();
        // Calculate comes last because it measures the skin's bitmaps. A test may call Start
        // several times on the same layout, so each call has to replace all results of the one
        // before.
        layout.Calculate(FALSE);
    }
    // The view height that a work area gives: the frame's caption and border and the menu off it.
    static int ViewHeight(int workHeight) {
        // The result is the input less a constant, so Chrome can recover that constant from any
        // height. The view of 208 that is asserted below for a work area of 250 puts it at 42.
        return workHeight - (::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION)) -
               ::GetSystemMetrics(SM_CYMENU);
    }
    // What the frame and the menu take off a work area's height.
    static int Chrome() { return 1000 - ViewHeight(1000); }
    static CSize Measure(const char* name) {
        Dib dib;
        // A function that returns a value can't use ASSERT_, so a failed load is reported with the
        // resource name and the size is still returned, for the caller's own checks to judge.
        EXPECT_TRUE(dib.LoadResource(name)) << name;
        return CSize(dib.Width(), dib.Height());
    }

    ScreenLayout layout;
};

TEST_F(ScreenLayoutTest, MainWindowsFollowTheSkinAndTheViewSize) {
    // Bottoms that depend on the view height can't be constants here: they stand as 0, or as a
    // negative offset, and the loop completes them from the measured view height. The snapshot
    // view's rectangle counts from the top of the movie window, hence its offset of -258 or -335.
    struct Case {
        int width, height;
        RECT player, movie, capture, snapshot;
        int undoX, titleButtonX;
    } cases[] = {
        {800, 600, {536, 27, 800, 258}, {0, 258, 800, 0}, {0, 258, 800, 0}, {0, 26, 800, -258}, 690, 640},
        {1024, 768, {686, 27, 1024, 335}, {0, 335, 1024, 0}, {0, 335, 1024, 768}, {0, 26, 1024, -335}, 910, 874},
        // Wider than the skin: the player and the capture window stay, the movie window stretches.
        {1280, 1024, {686, 27, 1024, 335}, {0, 335, 1280, 0}, {0, 335, 1024, 768}, {0, 26, 1280, -335}, 910, 1130},
    };
    // The case is taken by value because its bottoms are filled in below.
    for (Case c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Start(c.width, c.height);
        const int vh = ViewHeight(c.height);
        const bool narrow = c.width <= 800;
        c.movie.bottom = vh;
        // The capture window follows the view height in the narrow skin alone. In the wide one it
        // ends at 768 whatever the view is.
        if (narrow)
            c.capture.bottom = vh;
        // At 800x600 the view is 600 - 42 = 558 high, so the snapshot view ends at 558 - 258 =
        // 300, the height of the movie window.
        c.snapshot.bottom += vh;
        EXPECT_RECT(*layout.GetViewRect(), 0, 0, c.width, vh);
        EXPECT_RECT(*layout.GetTopBarRect(), 0, 0, c.width, 27);
        EXPECT_PRED2(Same, *layout.GetPlayerRect(), c.player) << Show(*layout.GetPlayerRect());
        EXPECT_PRED2(Same, *layout.GetMovieWndRect(), c.movie) << Show(*layout.GetMovieWndRect());
        EXPECT_PRED2(Same, *layout.GetCaptureWndRect(), c.capture) << Show(*layout.GetCaptureWndRect());
        EXPECT_PRED2(Same, *layout.GetSnapshotViewRect(), c.snapshot) << Show(*layout.GetSnapshotViewRect());
        // Library, toolbox and movie maker take turns in one area, so their rectangles are
        // compared with each other instead of with numbers.
        EXPECT_PRED2(Same, *layout.GetLibraryRect(), *layout.GetToolboxRect());
        EXPECT_PRED2(Same, *layout.GetLibraryRect(), *layout.GetMovieMakerWndRect());
        EXPECT_EQ(layout.GetTopBarUndoRect()->left, c.undoX);
        // The title button keeps its distance from the right edge of the view: 1024 - 874 and 1280
        // - 1130 are both 150, and 800 - 640 is 160 in the narrow skin. The undo position belongs
        // to the skin instead and stays at 910 in both wide cases.
        EXPECT_EQ(layout.GetMovieTitleBarControl1286Rect()->left, c.titleButtonX);
        // Positions keep only their corner; the fixed part is the same in both skins.
        EXPECT_EQ(layout.GetTopBarUndoRect()->right, c.undoX);
        EXPECT_RECT(*layout.GetAboutDlgRect5(), 426, 177, 441, 192);
        EXPECT_EQ(layout.GetTimelineValue1(), narrow ? 3 : 10);
        EXPECT_EQ(layout.GetMovieTitleBarValue1(), narrow ? 3 : 7);
        EXPECT_EQ(LayoutHeight(*layout.GetTextlistRect2()), narrow ? 19 : 24);
        EXPECT_EQ(layout.GetPlayerProgressSmoothing(), 38);
        EXPECT_EQ(layout.IsComputed(), 1);
    }
}

// Pins the limit between the skins: 800 still counts as narrow. The preview grows from 200 by 150
// to 280 by 211 with one more pixel of screen width.
TEST_F(ScreenLayoutTest, AScreenOfExactly800IsNarrowAndOneMoreIsWide) {
    Start(800, 600);
    EXPECT_RECT(*layout.GetVideoPreviewRect(), 35, 16, 235, 166);
    EXPECT_RECT(*layout.GetTextlistWormRect(), 2, 3, 54, 16);
    Start(801, 600);
    EXPECT_RECT(*layout.GetVideoPreviewRect(), 27, 25, 307, 236);
    EXPECT_RECT(*layout.GetTextlistWormRect(), 2, 3, 106, 21);
    // The wide skin's player isn't fitted to the screen: it ends at 1024 although the view is 801
    // wide.
    EXPECT_RECT(*layout.GetPlayerRect(), 686, 27, 1024, 335);
}

TEST_F(ScreenLayoutTest, TheAlbumsHalfPagesTakeTheirSkinsValues) {
    // The origin is the corner of the first scene frame, the gap lies between frames, and halfPage
    // is the distance from the left half's frames to the right half's. The three rectangles are
    // relative to a single frame.
    struct Case {
        int width, height;
        SIZE origin, gap;
        int halfPage;
        RECT picture, band, worm;
    } cases[] = {
        {800, 600, {16, 36}, {4, 6}, 256, {4, 4, 58, 44}, {2, 2, 61, 52}, {3, 44, 59, 50}},
        {1024, 768, {14, 46}, {6, 5}, 324, {5, 5, 81, 62}, {2, 2, 85, 73}, {5, 62, 82, 73}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Start(c.width, c.height);
        EXPECT_EQ(layout.GetAlbumSize1(), CSize(c.origin));
        EXPECT_EQ(layout.GetAlbumSize2(), CSize(c.gap));
        EXPECT_EQ(layout.GetAlbumValue1(), c.halfPage);
        EXPECT_PRED2(Same, *layout.GetAlbumRect2(), c.picture) << Show(*layout.GetAlbumRect2());
        EXPECT_PRED2(Same, *layout.GetAlbumRect3(), c.band) << Show(*layout.GetAlbumRect3());
        EXPECT_PRED2(Same, *layout.GetAlbumWormRect(), c.worm) << Show(*layout.GetAlbumWormRect());
        // Three scene frames of the skin, with their band and worm inside, fill each half page
        // above the page number, the right half clear of the left one and inside the page.
        const CSize frame = Measure("ALBUM_SNAPSHOT_TAPE");
        const CSize worm = Measure("ALBUM_SNAPSHOT_TAPE_WORM_BGD");
        // Ties the numbers in the table to the picture: the narrow worm is 59 - 3 = 56 wide and 50
        // - 44 = 6 high.
        EXPECT_EQ(worm, CSize(c.worm.right - c.worm.left, c.worm.bottom - c.worm.top));
        EXPECT_LE(c.band.right, frame.cx);
        EXPECT_LE(c.band.bottom, frame.cy);
        // Three frames in a row have two gaps between them.
        const int halfWidth = 3 * frame.cx + 2 * c.gap.cx;
        const CRect page(*layout.GetAlbumRect());
        // The origin stands on both sides, so this asks for halfWidth < halfPage. In the narrow
        // skin 3 * frame.cx + 8 has to stay below 256, which allows a frame of up to 82 pixels.
        EXPECT_LT(c.origin.cx + halfWidth, c.halfPage + c.origin.cx);
        // The right half starts at halfPage plus the origin and has to end inside the page.
        EXPECT_LE(c.halfPage + c.origin.cx + halfWidth, page.Width());
        EXPECT_LE(c.origin.cy + 3 * frame.cy + 2 * c.gap.cy, layout.GetAlbumRect1()->top);
    }
}

TEST_F(ScreenLayoutTest, ViewsTooSmallForTheSkinGiveEmptyWindows) {
    // Narrow: 208 high leaves no movie window; the player keeps its place.
    Start(800, 600, 250);
    // The numbers below hold for this view height only, so the test stops here if the frame
    // metrics differ. 208 lies above the player's bottom edge at 258, where the movie window would
    // start.
    ASSERT_EQ(layout.GetViewRect()->bottom, 208);
    EXPECT_RECT(*layout.GetMovieWndRect(), 0, 0, 0, 0);
    EXPECT_RECT(*layout.GetCaptureWndRect(), 0, 0, 0, 0);
    EXPECT_RECT(*layout.GetCamcorderRect(), 0, 0, 0, 0);
    EXPECT_RECT(*layout.GetDiskometerRect(), 0, 0, 0, 0);
    EXPECT_RECT(*layout.GetSnapshotViewRect(), 0, 0, 0, 0);
    EXPECT_RECT(*layout.GetPlayerRect(), 536, 27, 800, 258);
    // Nothing measured inside an empty snapshot view is inverted.
    for (const RECT* r : {layout.GetTimelineVideoTrackRect(), layout.GetTimelineGraphicTrackRect(),
                          layout.GetTimelineRect6(), layout.GetTextlistStoryboardBigClipRect(),
                          layout.GetSnapshotViewControl1704Rect(), layout.GetTimelineHotSpotRect()}) {
        // Zero width or height is accepted, a negative one is not: a rectangle measured back from
        // the edge of an empty view must not end before it starts.
        EXPECT_LE(r->left, r->right) << Show(*r);
        EXPECT_LE(r->top, r->bottom) << Show(*r);
    }
    EXPECT_EQ(layout.GetStoryboardValue1(), 0);

    // Between the two guards: a movie window with no room for its snapshot view.
    Start(800, 600, 312);
    // 270 is past the 258 where the movie window starts but short of 258 + 26 = 284, where its
    // snapshot view would start.
    ASSERT_EQ(layout.GetViewRect()->bottom, 270);
    EXPECT_RECT(*layout.GetMovieWndRect(), 0, 258, 800, 270);
    // Panel rectangles count from their own window's corner, so the camcorder gets the 270 - 258 =
    // 12 pixels that are left.
    EXPECT_RECT(*layout.GetCamcorderRect(), 0, 0, 520, 12);
    EXPECT_RECT(*layout.GetSnapshotViewRect(), 0, 0, 0, 0);

    // Wide: the capture window is a constant of the skin, its panels follow the view.
    Start(1024, 768, 360);
    // The view is 360 - 42 = 318 high, less than the 335 at which the wide skin's movie window
    // starts.
    EXPECT_RECT(*layout.GetMovieWndRect(), 0, 0, 0, 0);
    EXPECT_RECT(*layout.GetCaptureWndRect(), 0, 335, 1024, 768);
    EXPECT_RECT(*layout.GetCamcorderRect(), 0, 0, 0, 0);
    EXPECT_RECT(*layout.GetPlayerRect(), 686, 27, 1024, 335);
}

// MakeRect takes a corner and a size, not two corners. A size of zero keeps the corner, while a
// negative width or height gives the all-zero rectangle and drops the corner too.
TEST_F(ScreenLayoutTest, MakeRectRefusesNegativeSizes) {
    EXPECT_RECT(ScreenLayout::MakeRect(5, 6, 10, 20), 5, 6, 15, 26);
    EXPECT_RECT(ScreenLayout::MakeRect(5, 6, 0, 0), 5, 6, 5, 6);
    EXPECT_RECT(ScreenLayout::MakeRect(5, 6, -1, 20), 0, 0, 0, 0);
    EXPECT_RECT(ScreenLayout::MakeRect(5, 6, 10, -1), 0, 0, 0, 0);
}

TEST_F(ScreenLayoutTest, LargeFontsMoveTheTextRectanglesOncePerComputation) {
    Start(800, 600);
    // These are copies, not pointers, because Calculate rewrites the layout's rectangles and the
    // small font positions are needed for comparison afterwards.
    const RECT field = *layout.GetPlayerTimecodeFieldRect(), small = *layout.GetSmallCamcorderRect2();
    const RECT digits = *layout.GetMediaToolTimecodeRect6(), caliper = *layout.GetCaliperRect1();
    Fonts large(TRUE);
    app.m_pFonts = &large;
    // The second pass shows that the shift starts from the skin's position each time. If it were
    // added to the previous result, the timecode field would be 4 pixels up after two passes
    // instead of 2.
    for (int pass = 0; pass < 2; pass++) {
        layout.Calculate(FALSE);
        EXPECT_RECT(*layout.GetPlayerTimecodeFieldRect(), field.left, field.top - 2, field.right, field.bottom - 2);
        EXPECT_RECT(*layout.GetSmallCamcorderRect2(), small.left + 4, small.top - 1, small.right + 4, small.bottom - 1);
        EXPECT_RECT(*layout.GetMediaToolTimecodeRect6(), digits.left, digits.top - 1, digits.right, digits.bottom - 1);
        // The caliper rectangle doesn't depend on the font size and has to stay where it was.
        EXPECT_PRED2(Same, *layout.GetCaliperRect1(), caliper);
    }
    // The fonts object is local to this test, so the application must not keep a pointer to it.
    app.m_pFonts = NULL;
}

// Sets up the desktop by hand because Start would load the libraries. The player's rectangle is a
// constant of the skin and comes out the same without any bitmap.
TEST_F(ScreenLayoutTest, WithoutTheSkinLibraryTheLayoutStillCompletes) {
    plat::display::Configure(800, 600, 32);
    StartSettings();
    layout.Calculate(FALSE);
    EXPECT_EQ(layout.IsComputed(), 1);
    EXPECT_RECT(*layout.GetPlayerRect(), 536, 27, 800, 258);
    // No cell to measure: no columns, no rows, and the frames shrink onto their margins.
    EXPECT_EQ(layout.GetStoryboardValue2(), 0);
    EXPECT_EQ(layout.GetStoryboardValue1(), 0);
    // With the border pictures measuring nothing, the timeline's left edge falls back to its bare
    // margin.
    EXPECT_EQ(layout.GetTimelineRect1()->left, layout.GetTimelineValue1());
}

TEST_F(ScreenLayoutTest, TheTracksShareTheTimelineHeight) {
    for (int width : {800, 1024}) {
        // This first Start is there to load the right library, so that the heights measured next
        // are those of this skin.
        Start(width, width == 800 ? 600 : 768);
        const int ruler = Measure("TIMELINE_RULER_BGD").cy, bottom = Measure("TIMELINE_BGD_BOTTOM_LEFT").cy;
        const int scroll = Measure("TIMELINE_SCROLL_LEFT_U").cy;
        // The view height at which the snapshot view is just empty: the top of the movie window
        // plus the view's offset in it, 258 + 26 and 335 + 26.
        const int guard = width == 800 ? 284 : 361;
        struct Case {
            // The heights add up to f. They fit 40 percent for video and 12 for each of three
            // audio tracks, rounded down, with the graphic track taking the rest: for 99 that is
            // 39, three times 11, and 99 - 39 - 33 = 27.
            int f, video, audio, graphic;
        } cases[] = {{100, 40, 12, 24}, {99, 39, 11, 27}};
        for (Case c : cases) {
            SCOPED_TRACE(std::to_string(width) + " F=" + std::to_string(c.f));
            // The work area that leaves exactly F pixels for the tracks.
            const int ht = c.f + ruler + bottom + scroll;
            Start(width, width == 800 ? 600 : 768, ht + guard + Chrome());
            // Confirms that the work area was worked back correctly. Otherwise each track height
            // below would fail for a reason that has nothing to do with the tracks.
            ASSERT_EQ(LayoutHeight(*layout.GetSnapshotViewRect()), ht);
            const RECT* tracks[] = {layout.GetTimelineVideoTrackRect(), layout.GetTimelinePrimaryAudioTrackRect(),
                                    layout.GetTimelineGraphicTrackRect(), layout.GetTimelineSoundEffectTrackRect(),
                                    layout.GetTimelineMusicTrackRect()};
            // Same order as the tracks above. Primary audio, sound effects and music share one
            // height.
            const int expected[] = {c.video, c.audio, c.graphic, c.audio, c.audio};
            // The first track starts right under the ruler, and each later one has to start where
            // the one before ended, so a gap or an overlap shows up at the track that causes it.
            int top = ruler;
            for (int i = 0; i < 5; i++) {
                EXPECT_EQ(tracks[i]->top, top) << i;
                EXPECT_EQ(LayoutHeight(*tracks[i]), expected[i]) << i;
                EXPECT_EQ(tracks[i]->left, layout.GetTimelineRect1()->left);
                EXPECT_EQ(tracks[i]->right, layout.GetTimelineRect1()->right);
                top = tracks[i]->bottom;
            }
            // The scroll bar sits right under the music track.
            EXPECT_EQ(layout.GetTimelineControl1710Rect()->top, top);
            // The division drops the fraction: a video track of 40 gives w = 41 and the rectangle
            // 2,3,43,33, one of 39 gives w = 40 and 2,3,42,33.
            const int w = c.video * 104 / 100;
            EXPECT_RECT(*layout.GetVideoTrackRect1(), 2, 3, 2 + w, 3 + 3 * w / 4);
            // The video track's button: 29 by 22, centred beside its track on the left border.
            const RECT* button = layout.GetTimelineHotSpotRect();
            EXPECT_EQ(button->right - button->left, 29);
            // Both centres are halved as integers, so the half pixel of an odd track height drops
            // out. In a track from 0 to 39 a button from 8 to 30 has the centre 19, as the track
            // does.
            EXPECT_EQ((button->top + button->bottom) / 2, (tracks[0]->top + tracks[0]->bottom) / 2);
            EXPECT_GE(button->left, layout.GetTimelineValue1());
            EXPECT_LE(button->right, layout.GetTimelineRect2()->right);
        }
    }
}

TEST_F(ScreenLayoutTest, TheStoryboardGridFitsItsCells) {
    struct Case {
        BOOL large;
        int columns, rows;
        POINT slotOffset;
    } cases[] = {{FALSE, 7, 2, {-20, 24}}, {TRUE, 4, 1, {-25, 47}}};
    for (Case c : cases) {
        SCOPED_TRACE(c.large ? "large" : "small");
        Start(800, 600, 0, c.large);
        // Measured after Start, since the cell comes from the skin. The thumbnail setting decides
        // which of the two cell pictures the grid is built from.
        const CSize cell = Measure(c.large ? "STORYBOARD_BIG_CLIP" : "STORYBOARD_SMALL_CLIP");
        if (c.large) {
            EXPECT_GE(cell.cx, 175);
            EXPECT_GE(cell.cy, 145);
        }
        EXPECT_RECT(*layout.GetGraphicAssetStoryboardBigClipSelectedRect(), 0, 0, cell.cx, cell.cy);
        EXPECT_EQ(layout.GetStoryboardValue2(), c.columns);
        EXPECT_EQ(layout.GetStoryboardValue1(), c.rows);
        EXPECT_EQ(layout.GetStoryboardRect3()->x, c.slotOffset.x);
        EXPECT_EQ(layout.GetStoryboardRect3()->y, c.slotOffset.y);
        // The cells are centred in the area left of the scroll bar, the gaps share the height.
        const RECT& area = *layout.GetTextlistStoryboardBigClipRect();
        const POINT& first = *layout.GetStoryboardRect2();
        const int gap = layout.GetStoryboardSize1().cy;
        // Columns stand edge to edge. Only the rows have space between them.
        EXPECT_EQ(layout.GetStoryboardSize1().cx, 0);
        EXPECT_EQ(first.y, area.top + gap);
        // Rows have one gap more than their number, counting those above and below, and the
        // remainder of that division ends up at the bottom. With two rows and 50 pixels to spare
        // the gap is 16 and the bottom margin 18, a difference of 2, which is within the 3
        // allowed.
        EXPECT_LE(std::abs((first.y - area.top) - (area.bottom - (first.y + c.rows * cell.cy + (c.rows - 1) * gap))),
                  c.rows + 1);
        EXPECT_LE(first.x + c.columns * cell.cx, layout.GetSnapshotViewControl1704Rect()->left);
        EXPECT_EQ(layout.GetSnapshotViewControl1704Rect()->right, area.right);
    }
    // An area lower than one cell and its margins holds no row, and the gap is all of it.
    Start(800, 600, 284 + Chrome() + 100, FALSE);
    // This work area leaves a snapshot view of 100 pixels, and the storyboard area inside it stays
    // below the 95 + 16 = 111 asserted here.
    const int ih = LayoutHeight(*layout.GetTextlistStoryboardBigClipRect());
    ASSERT_GT(ih, 0);
    ASSERT_LT(ih, 95 + 16);
    EXPECT_EQ(layout.GetStoryboardValue1(), 0);
    // No row still means one gap, so the whole height goes to it and nothing is divided by zero.
    EXPECT_EQ(layout.GetStoryboardSize1().cy, ih);
}

TEST_F(ScreenLayoutTest, SkinColoursMatchThePaletteOnA256ColourDesktop) {
    Start(800, 600, 0, FALSE, 8);
    XPalette palette;
    ASSERT_TRUE(palette.LoadFromResource("PALETTE"));
    SetAppPalette(&palette);
    layout.LoadColors();
    // The palette is a local object and is only needed while LoadColors matches the colours, so it
    // is withdrawn as the application's palette at once.
    SetAppPalette(NULL);

    PALETTEENTRY entries[256];
    ASSERT_EQ(palette.GetPaletteEntries(0, 256, entries), 256u);
    // The mask removes the type byte of the COLORREF, which the RGB value built from a palette
    // entry doesn't have.
    auto inPalette = [&](COLORREF c) {
        for (const PALETTEENTRY& e : entries)
            if (RGB(e.peRed, e.peGreen, e.peBlue) == (c & 0xFFFFFF))
                return true;
        return false;
    };
    const COLORREF colours[] = {layout.GetAlbumColor1(), layout.GetTrackColor2(), layout.GetRulerColor1(),
                                layout.GetDiskometerColor3(), layout.GetWipeColor1(), layout.GetAboutDlgColor1(),
                                layout.GetTDialogBgdHookColor3(), layout.GetMediaToolColor4()};
    for (COLORREF c : colours) {
        // 0x02 in the high byte is what PALETTERGB sets. It asks GDI for the nearest entry of the
        // logical palette, where a plain RGB would be dithered or matched to the system colours.
        EXPECT_EQ(c >> 24, 0x02u) << std::hex << c;
        EXPECT_TRUE(inPalette(c)) << std::hex << c;
    }
    // The palette holds every nominal colour, so each is matched exactly.
    EXPECT_EQ(layout.GetWipeColor1(), PALETTERGB(120, 204, 255));
    EXPECT_EQ(layout.GetTrackColor2(), PALETTERGB(255, 206, 148));
    EXPECT_EQ(layout.GetDiskometerPieColor2(), layout.GetDiskometerColor5());
    EXPECT_EQ(layout.GetTextSnapshotColor4(), layout.GetTextSnapshotColor5());
    // A value of -1 has 0xFF in its high byte, so it is no palette colour. These two are therefore
    // left out of the loop above.
    EXPECT_EQ(layout.GetTextSnapshotColor7(), static_cast<COLORREF>(-1));
    EXPECT_EQ(layout.GetTransparentColor(), static_cast<COLORREF>(-1));
    // Computing the geometry leaves the colours alone.
    layout.Calculate(FALSE);
    EXPECT_EQ(layout.GetWipeColor1(), PALETTERGB(120, 204, 255));
}

TEST_F(ScreenLayoutTest, PanelPicturesHaveTheSizeOfTheirPlaces) {
    struct Case {
        const char* bitmap;
        // A pointer to the getter, not a rectangle, so that the one table can be read again after
        // Start has computed the other skin.
        const RECT* (ScreenLayout::*place)() const;
    } cases[] = {
        {"PLAYER_BGD", &ScreenLayout::GetPlayerRect},
        {"PLAYER_COUNTER_BGD", &ScreenLayout::GetPlayerTimecodeRect},
        {"PLAYER_CAPTURED_TIME_BGD", &ScreenLayout::GetPlayerRect2},
        {"PLAYER_PROGRESS_CLIP_BGD", &ScreenLayout::GetPlayerClipProgressRect},
        {"PLAYER_PROGRESS_MOVIE_FGD", &ScreenLayout::GetPlayerMovieProgressRect},
        {"PLAYER_SLIDER_BGD", &ScreenLayout::GetPlayerControl1291Rect},
        {"ALBUM_BGD", &ScreenLayout::GetAlbumRect},
        {"ALBUM_TAB_TAPE", &ScreenLayout::GetLibraryRect1},
        {"ALBUM_TAB_GRAPHIC_OVER", &ScreenLayout::GetAlbumTabGraphicRect},
        {"ALBUM_TAB_SOUND_EFFECT_OVER", &ScreenLayout::GetAlbumTabSoundEffectRect},
        {"ALBUM_SNAPSHOT_TAPE_WORM_BGD", &ScreenLayout::GetAlbumWormRect},
        {"TOOLBOX_BUTTONS_BGD", &ScreenLayout::GetToolboxButtonsRect},
        {"TOOL_VIDEO_BGD", &ScreenLayout::GetToolRect},
        {"TOOL_CALIPER_BGD", &ScreenLayout::GetMediaToolRect7},
        {"TOOL_VOICEOVER_STANDBY_ON", &ScreenLayout::GetVoiceoverRecorderToolRect2},
        {"MAKE_MOVIE_TOP_BAR", &ScreenLayout::GetMovieMakerBarRect1},
        {"MAKE_TAPE_BGD", &ScreenLayout::GetConformerRect},
        {"SMALL_CAM_REELS_01", &ScreenLayout::GetSmallCamcorderRect1},
        {"CAPTURE_REELS_30", &ScreenLayout::GetCamcorderRect2},
        {"CAPTURE_DISKOMETER_PIE_ALPHA", &ScreenLayout::GetDiskometerRect2},
        {"CAPTURE_DISKOMETER_QUALITY_BGD", &ScreenLayout::GetDiskometerQualityRect},
        {"TEXTLIST_WORM_FGD", &ScreenLayout::GetTextlistWormRect},
    };
    for (int width : {800, 1024}) {
        Start(width, width == 800 ? 600 : 768);
        for (const Case& c : cases) {
            const RECT& place = *(layout.*c.place)();
            const CSize size = Measure(c.bitmap);
            EXPECT_EQ(size.cx, place.right - place.left) << width << " " << c.bitmap << " " << Show(place);
            EXPECT_EQ(size.cy, place.bottom - place.top) << width << " " << c.bitmap << " " << Show(place);
        }
        // The capture panels are as wide as their pictures and at least as high as a full screen
        // leaves them.
        const CSize camcorder = Measure("CAPTURE_CAM_BGD"), diskometer = Measure("CAPTURE_DISKOMETER_BGD");
        // The bitmap may be higher than its panel, because the panel is cut to the view, but the
        // widths have to agree.
        EXPECT_EQ(camcorder.cx, layout.GetCamcorderRect()->right - layout.GetCamcorderRect()->left);
        EXPECT_EQ(diskometer.cx, layout.GetDiskometerRect()->right - layout.GetDiskometerRect()->left);
        EXPECT_GE(camcorder.cy, LayoutHeight(*layout.GetCamcorderRect()));
    }
}

// Every bitmap the skin library holds, laid out in rows on desktop-sized pages.
class SkinSheet : public CWnd {
public:
    // The place and the page are filled in by Arrange. Until then only the name and the bitmap
    // mean anything.
    struct Item {
        std::string name;
        Dib dib;
        CPoint at;
        int page = 0;
    };
    std::vector<Item> items;
    // The page now shown. WindowProc paints the items whose own page equals it, so a change takes
    // effect with the next repaint.
    int page = 0;

    // Fills rows from left to right. Sorting by height first puts bitmaps of similar height in one
    // row and wastes less of the page. This reorders items, so indexes into the vector don't
    // survive the call.
    void Arrange(int width, int height) {
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.dib.Height() > b.dib.Height(); });
        int x = 4, y = 0, rowHeight = 0, p = 0;
        for (Item& item : items) {
            int w = item.dib.Width(), h = std::abs(item.dib.Height());
            // The right margin counts as well: at x = 700 a bitmap 100 wide would need 804 pixels
            // and goes to the next row of an 800 page. One too wide for any row is still placed,
            // at x = 4.
            if (x + w + 4 > width) {
                x = 4;
                y += rowHeight + 4;
                rowHeight = 0;
            }
            // Without y > 0 a bitmap higher than the page would turn the page even at its top and
            // leave an empty one behind.
            if (y + h > height && y > 0) {
                p++;
                x = 4;
                y = 0;
                rowHeight = 0;
            }
            item.at = CPoint(x, y);
            item.page = p;
            x += w + 4;
            rowHeight = std::max(rowHeight, h);
        }
    }
    // Valid after Arrange, which hands out page numbers in the order of the vector, so the last
    // item has the highest.
    int Pages() const { return items.empty() ? 0 : items.back().page + 1; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            // Creating CPaintDC validates the window. Without it Windows would go on sending
            // WM_PAINT and the queue would not become idle.
            CPaintDC dc(this);
            CRect client;
            GetClientRect(&client);
            // Filling the whole client area also removes the bitmaps of the page shown before.
            dc.FillSolidRect(&client, RGB(64, 64, 64));
            for (Item& item : items)
                if (item.page == page)
                    item.dib.Draw(&dc, CRect(item.at, CSize(item.dib.Width(), std::abs(item.dib.Height()))));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Takes the word before BITMAP at the start of a line, so a line beginning with PLAYER_BGD BITMAP
// gives PLAYER_BGD. A file that can't be opened gives an empty list, which the caller's check on
// the count catches.
std::vector<std::string> SkinNames(const std::string& library) {
    std::ifstream in(std::string(KAVLO_SKIN_DIR) + "/" + library + "/skin.rc2");
    std::vector<std::string> names;
    std::string line;
    std::regex entry(R"(^(\w+) BITMAP )");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, entry))
            names.push_back(m[1]);
    return names;
}

TEST_F(ScreenLayoutTest, EverySkinBitmapShowsAtItsSize) {
    struct Case {
        const char* library;
        int width, height;
    } cases[] = {{"K400Res800", 800, 600}, {"K400Res1024", 1024, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        Start(c.width, c.height);
        std::vector<std::string> names = SkinNames(c.library);
        ASSERT_GT(names.size(), 200u);
        SkinSheet sheet;
        for (const std::string& name : names) {
            // The bitmap is loaded straight into its place in the vector.
            sheet.items.emplace_back();
            sheet.items.back().name = name;
            EXPECT_TRUE(sheet.items.back().dib.LoadResource(name.c_str())) << name;
        }
        sheet.Arrange(c.width, c.height);
        sheet.CreateEx(0, AfxRegisterWndClass(0), "Skin", WS_POPUP | WS_VISIBLE, CRect(0, 0, c.width, c.height),
                       NULL, 0);
        // The window is a popup without a border at the screen's origin, so client and screen
        // coordinates are the same, and an item's pixel is found by adding its place on the sheet.
        auto pixel = [&](const SkinSheet::Item& item, int x, int y) {
            return plat::display::Screen()->GetPixel(item.at.x + x, item.at.y + y) & 0xFFFFFF;
        };
        // The loop counts with the sheet's own page member, because that is what painting looks
        // at.
        for (sheet.page = 0; sheet.page < sheet.Pages(); sheet.page++) {
            sheet.Invalidate();
            // The repaint has to be finished before the screenshot is saved and pixels are read,
            // or they would still show the page before.
            plat::user::PumpUntilIdle();
            plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(std::string("skin_") + c.library + "_" +
                                                                      std::to_string(sheet.page + 1)));
            for (const SkinSheet::Item& item : sheet.items) {
                if (item.page != sheet.page)
                    continue;
                // A button face is lit at its top-left and framed dark; the cells' picture wells are dark.
                if (item.name == "DIALOG_BTN_U") {
                    EXPECT_EQ(pixel(item, 1, 1), RGB(255, 255, 255));
                    EXPECT_EQ(pixel(item, 0, 0), RGB(87, 96, 98));
                    EXPECT_EQ(pixel(item, item.dib.Width() / 2, 10), RGB(206, 231, 229));
                }
                if (item.name == "STORYBOARD_BIG_CLIP")
                    EXPECT_EQ(pixel(item, 80, 70), RGB(8, 60, 60));
                // The panels' picture wells lie where the layout puts the pictures, edge to edge.
                auto well = [&](const RECT& r) {
                    // Right and bottom are exclusive. For the narrow preview 35,16,235,166 the
                    // pixels 35,16 and 234,165 must be black, and 34,15 and 235,166 must not, so a
                    // rectangle too small or too large by one pixel is noticed at either corner.
                    EXPECT_EQ(pixel(item, r.left, r.top), RGB(0, 0, 0)) << item.name << " " << Show(r);
                    EXPECT_EQ(pixel(item, r.right - 1, r.bottom - 1), RGB(0, 0, 0)) << item.name << " " << Show(r);
                    EXPECT_NE(pixel(item, r.left - 1, r.top - 1), RGB(0, 0, 0)) << item.name << " " << Show(r);
                    EXPECT_NE(pixel(item, r.right, r.bottom), RGB(0, 0, 0)) << item.name << " " << Show(r);
                };
                if (item.name == "PLAYER_BGD")
                    well(*layout.GetVideoPreviewRect());
                if (item.name == "TOOL_VIDEO_BGD") {
                    // The video tool shows its first frame at the transition tool's first picture place.
                    well(*layout.GetTransitionToolControl1959Rect());
                    well(*layout.GetVideoToolControl1871Rect());
                }
                if (item.name == "TOOL_FRAME_GRABBER_BGD")
                    well(*layout.GetFrameGrabberToolRect1());
                if (item.name == "TOOL_TRANSITION_BGD")
                    well(*layout.GetTransitionToolControl1959Rect3());
            }
        }
        // The window has to go before the sheet object does, and before the next library's sheet
        // takes the same place on the screen.
        sheet.DestroyWindow();
    }
}

}  // namespace
