// Where every skinned window puts its children, for the narrow skin (screens up to 800 pixels wide)
// and the wide skin, and the skin colours matched to the application palette. Some geometry is fixed
// per skin, some follows the view size, and the movie window's frames and the storyboard grid are
// measured from the skin bitmaps in use, so the coordinates always fit the pictures.
#pragma once
#include <afxwin.h>

// Holds the positions, sizes and colours that the skinned windows ask for, kept as two blocks of
// plain values behind read-only getters. The calculating and measuring methods write the geometry
// block, LoadColors writes the colour block, and the getters hand out what was stored last without
// working anything out. Rectangles and points are returned as pointers into the geometry block,
// while sizes, numbers and colours are returned as copies. So Calculate and LoadColors have to run
// before the first read, Calculate again when the view or skin changes, and LoadColors again when
// the palette changes. A pointer fetched earlier then shows the new numbers, but a copied value
// stays old.
class ScreenLayout {
public:
    // m_screenWidth has its default of 0 before the body runs, unless an initialiser list here
    // overrides it. The flag, the geometry and the colours have no defaults in the class, so their
    // first contents depend on this constructor and then on the first calculation and colour load.
    ScreenLayout();
    // Has nothing to release: the members are plain numbers, rectangles and colour values, with no
    // window, GDI handle or heap block among them. A member that owned a resource would need
    // cleaning up here, and the compiler's member-by-member copy of the class would no longer be
    // enough.
    ~ScreenLayout() {}

    // Computes the view rectangle and every geometry member for the skin of the chosen screen
    // size; with useFrameClient the view is the main frame's client area.
    void Calculate(BOOL useFrameClient);
    // Like the other steps down to the text list, this takes no arguments and returns nothing, so
    // a step passes its results on through the members. Whatever a step reads has to be stored
    // before it runs, which makes the order of the calls part of the contract. Running one step
    // alone refreshes just the members that step writes.
    void CalculateFixed();
    // The limit applies to the screen and not to the view: a screen 800 wide is narrow and one 801
    // wide is wide, and a 700 pixel view on a 1024 pixel screen still belongs to the wide skin.
    // Narrowing the main window therefore does not by itself change the skin.
    void CalculateNarrow();
    // Counterpart of CalculateNarrow for the other skin. A geometry member that depends on the
    // skin needs a value on both paths, because the getters do not know which skin is active and
    // would return what an earlier calculation left behind.
    void CalculateWide();
    void MeasureTimeline();
    // Measured values are stored and not looked up on each read. If the bitmaps are exchanged, the
    // getters keep reporting frames that fit the old pictures until the measuring is done again.
    void MeasureSnapshotView();
    // Because the grid follows the bitmap sizes, new artwork with other dimensions moves the cells
    // without any constant being edited. The price is that the skin bitmaps must be available by
    // the time this runs.
    void MeasureStoryboard();
    void MeasureTextlist();
    // (x, y, x + width, y + height), or the empty rectangle when width or height is negative.
    static RECT MakeRect(int x, int y, int width, int height);

    // Every skin colour as the nearest colour of the application palette, with the palette flag.
    void LoadColors();
    // The value is 0xFFFFFFFF, a marker and not a colour to paint with. RGB leaves the top byte at
    // 0 and PALETTERGB sets it to 2, so neither can produce this value, and a plain comparison is
    // enough to tell the marker from a skin colour. White is 0x00FFFFFF and stays distinct from
    // it.
    COLORREF GetTransparentColor() const { return static_cast<COLORREF>(-1); }

    // Test this against zero and not against TRUE, since it is a plain int. Asking does not start
    // a calculation, and the geometry getters do not look at the flag either: a rectangle read too
    // early is simply whatever the block holds at that moment.
    int IsComputed() const { return m_computed; }

    // Main windows.
    const RECT* GetViewRect() const { return &m_g.viewRect; }
    // As is usual for a Win32 RECT, right and bottom lie just outside the area. A rectangle of
    // (10, 20, 110, 70) is 100 wide and 50 high, and its last pixel is at (109, 69). Take sizes as
    // right - left and bottom - top, without adding 1.
    const RECT* GetTopBarRect() const { return &m_g.topBarRect; }
    const RECT* GetLibraryRect() const { return &m_g.libraryRect; }
    // The pointer is const because the storage is shared by all readers of this object. To inset
    // or shift a rectangle, copy it into a CRect and change the copy. Casting the const away would
    // move the area for every later caller until the next calculation.
    const RECT* GetPlayerRect() const { return &m_g.playerRect; }
    // The movie, capture and movie-maker windows each have their own rectangle, so all three can
    // be held at once. Nothing in this class records which of them is showing; that choice stays
    // with the caller.
    const RECT* GetMovieWndRect() const { return &m_g.movieWndRect; }
    const RECT* GetCaptureWndRect() const { return &m_g.captureWndRect; }
    const RECT* GetMovieMakerWndRect() const { return &m_g.movieMakerWndRect; }
    const RECT* GetToolboxRect() const { return &m_g.toolboxRect; }

    // Top bar.
    const RECT* GetTopBarCaptureTabRect() const { return &m_g.topBarCaptureTabRect; }
    // PtInRect counts the left and top edges as inside and the right and bottom edges as outside.
    // If one tab ended at x = 90 and its neighbour began at 90, a click at 90 would belong to the
    // neighbour alone. Keep this convention when changing tab edges, so that touching tabs neither
    // overlap nor leave a dead column.
    const RECT* GetTopBarEditTabRect() const { return &m_g.topBarEditTabRect; }
    const RECT* GetTopBarMakeMovieTabRect() const { return &m_g.topBarMakeMovieTabRect; }
    const RECT* GetTopBarUndoRect() const { return &m_g.topBarUndoRect; }
    const RECT* GetTopBarRedoRect() const { return &m_g.topBarRedoRect; }
    const RECT* GetTopBarHelpRect() const { return &m_g.topBarHelpRect; }
    // DrawText takes a non-const rectangle and, with DT_CALCRECT, writes the measured size back
    // into it. Copy this rectangle first and pass the copy, so that measuring a string cannot
    // alter the stored layout.
    const RECT* GetTopBarVersionTextRect() const { return &m_g.topBarVersionTextRect; }

    // Player.
    const RECT* GetVideoPreviewRect() const { return &m_g.videoPreviewRect; }
    // When this text changes, the old characters remain on screen unless the whole rectangle is
    // repainted, because a shorter string does not cover a longer one. Invalidate the stored
    // rectangle and not just the extent of the new text.
    const RECT* GetPlayerStatusTextRect() const { return &m_g.playerStatusTextRect; }
    const RECT* GetPlayerControl1291Rect() const { return &m_g.playerControl1291Rect; }
    // A different member from playerRect, despite the similar name. The numbered player rectangles
    // are scattered among the named ones, and since they share one type, the compiler does not
    // notice if one is used for another.
    const RECT* GetPlayerRect1() const { return &m_g.playerRect1; }
    // The timecode field and the timecode are stored separately, and the minus and plus rectangles
    // further down are separate again. Moving one of the four does not carry the others along, so
    // a shift has to be applied to each.
    const RECT* GetPlayerTimecodeFieldRect() const { return &m_g.playerTimecodeFieldRect; }
    const RECT* GetPlayerTimecodeRect() const { return &m_g.playerTimecodeRect; }
    const RECT* GetPlayerClipProgressRect() const { return &m_g.playerClipProgressRect; }
    const RECT* GetPlayerMovieProgressRect() const { return &m_g.playerMovieProgressRect; }
    const RECT* GetPlayerRect2() const { return &m_g.playerRect2; }
    const RECT* GetPlayerCapturedTimeLabelRect() const { return &m_g.playerCapturedTimeLabelRect; }
    const RECT* GetPlayerRect3() const { return &m_g.playerRect3; }
    const RECT* GetPlayerControl1292Rect() const { return &m_g.playerControl1292Rect; }
    const RECT* GetPlayerControl1821Rect() const { return &m_g.playerControl1821Rect; }
    const RECT* GetPlayerControl1293Rect() const { return &m_g.playerControl1293Rect; }
    const RECT* GetPlayerControl1295Rect() const { return &m_g.playerControl1295Rect; }
    const RECT* GetPlayerTimecodeMinusRect() const { return &m_g.playerTimecodeMinusRect; }
    const RECT* GetPlayerTimecodePlusRect() const { return &m_g.playerTimecodePlusRect; }
    // The screen width the layout was chosen for.
    int GetScreenWidth() const { return m_screenWidth; }
    // Returned as a copy, unlike the player rectangles around it. Code that applied the value to a
    // control has to read and apply it again after a recalculation, as a kept copy does not follow
    // the geometry block.
    int GetPlayerProgressSmoothing() const { return m_g.playerProgressSmoothing; }

    // Album and library.
    const RECT* GetAlbumRect() const { return &m_g.albumRect; }
    // libraryRect and libraryRect1 are two members, and so are albumRect and albumRect1. The name
    // without a number is not an alias for the one ending in 1.
    const RECT* GetLibraryRect1() const { return &m_g.libraryRect1; }
    const RECT* GetAlbumRect1() const { return &m_g.albumRect1; }
    const RECT* GetTapeAlbumControl1207Rect() const { return &m_g.tapeAlbumControl1207Rect; }
    const RECT* GetGraphicAlbumControl1210Rect() const { return &m_g.graphicAlbumControl1210Rect; }
    const RECT* GetAlbumRect2() const { return &m_g.albumRect2; }
    const RECT* GetAlbumRect3() const { return &m_g.albumRect3; }
    // Control 1200 has two rectangles, this one and albumControl1200Rect below. Both are filled
    // and returned independently, so a caller has to choose the one for its own situation, and a
    // change meant for both has to be made twice.
    const RECT* GetAlbumControl1200Rect2() const { return &m_g.albumControl1200Rect2; }
    const RECT* GetTransitionAlbumRect1() const { return &m_g.transitionAlbumRect1; }
    const RECT* GetTransitionAlbumRect2() const { return &m_g.transitionAlbumRect2; }
    const RECT* GetSoundEffectAlbumRect1() const { return &m_g.soundEffectAlbumRect1; }
    const RECT* GetAlbumTabTapeRect() const { return &m_g.albumTabTapeRect; }
    const RECT* GetAlbumTabTransitionRect() const { return &m_g.albumTabTransitionRect; }
    const RECT* GetAlbumTabGraphicRect() const { return &m_g.albumTabGraphicRect; }
    const RECT* GetAlbumTabSoundEffectRect() const { return &m_g.albumTabSoundEffectRect; }
    const RECT* GetAlbumControl1201Rect() const { return &m_g.albumControl1201Rect; }
    const RECT* GetAlbumControl1200Rect() const { return &m_g.albumControl1200Rect; }
    // The stored member is a plain SIZE, and the CSize built here is a temporary copy the caller
    // may change freely. A size has no origin: to place something of this size, add cx and cy to a
    // left and top taken from elsewhere. With left 12 and cx 60, the right edge is 72.
    CSize GetAlbumSize1() const { return CSize(m_g.albumSize1); }
    CSize GetAlbumSize2() const { return CSize(m_g.albumSize2); }
    // The transition and sound effect albums have size pairs of their own, next to the general
    // album pair. Changing albumSize1 or albumSize2 leaves these alone, because no getter falls
    // back from one album's value to another's.
    CSize GetTransitionAlbumSize1() const { return CSize(m_g.transitionAlbumSize1); }
    CSize GetTransitionAlbumSize2() const { return CSize(m_g.transitionAlbumSize2); }
    CSize GetSoundEffectAlbumSize1() const { return CSize(m_g.soundEffectAlbumSize1); }
    CSize GetSoundEffectAlbumSize2() const { return CSize(m_g.soundEffectAlbumSize2); }
    CSize GetSoundSnapshotSize1() const { return CSize(m_g.soundSnapshotSize1); }
    int GetAlbumValue1() const { return m_g.albumValue1; }
    // The transition album's page: rows, and columns over both half pages.
    int GetTransitionAlbumRows() const { return m_g.transitionAlbumRows; }
    // Both half pages are already included, so the cells on a page are rows times columns with no
    // further doubling. With 3 rows and 4 columns a page has 12 cells, 6 on each half. Multiplying
    // by two again would skip items when paging.
    int GetTransitionAlbumColumns() const { return m_g.transitionAlbumColumns; }

    // Capture window: camcorder panel and disk meter.
    const RECT* GetCamcorderRect() const { return &m_g.camcorderRect; }
    // The capture window's two parts are kept as separate rectangles. The numbered rectangles of
    // both parts follow in mixed order, with camcorderRect1 and diskometerRect1 placed after the
    // higher numbers, so find them by name and not by position in the list.
    const RECT* GetDiskometerRect() const { return &m_g.diskometerRect; }
    const RECT* GetCamcorderRect2() const { return &m_g.camcorderRect2; }
    const RECT* GetCamcorderRect3() const { return &m_g.camcorderRect3; }
    const RECT* GetCamcorderRect4() const { return &m_g.camcorderRect4; }
    const RECT* GetCamcorderRect5() const { return &m_g.camcorderRect5; }
    const RECT* GetDiskometerQualityRect() const { return &m_g.diskometerQualityRect; }
    const RECT* GetDiskometerRect2() const { return &m_g.diskometerRect2; }
    const RECT* GetDiskometerRect3() const { return &m_g.diskometerRect3; }
    const RECT* GetDiskometerRect4() const { return &m_g.diskometerRect4; }
    const RECT* GetDiskometerRect5() const { return &m_g.diskometerRect5; }
    const RECT* GetDiskometerRect6() const { return &m_g.diskometerRect6; }
    const RECT* GetDiskometerRect7() const { return &m_g.diskometerRect7; }
    const RECT* GetDiskometerRect8() const { return &m_g.diskometerRect8; }
    const RECT* GetDiskometerRect9() const { return &m_g.diskometerRect9; }
    const RECT* GetDiskometerRect10() const { return &m_g.diskometerRect10; }
    const RECT* GetDiskometerRect11() const { return &m_g.diskometerRect11; }
    const RECT* GetCamcorderControl1222Rect() const { return &m_g.camcorderControl1222Rect; }
    const RECT* GetCamcorderControl1223Rect() const { return &m_g.camcorderControl1223Rect; }
    const RECT* GetCamcorderControl1224Rect() const { return &m_g.camcorderControl1224Rect; }
    // Control numbers do not run in order in this group: 1222 to 1224 come first, then 1218, 1215,
    // 1217 and 1216. A loop that assumed consecutive identifiers would match the wrong rectangles.
    const RECT* GetCamcorderControl1218Rect() const { return &m_g.camcorderControl1218Rect; }
    const RECT* GetCamcorderControl1215Rect() const { return &m_g.camcorderControl1215Rect; }
    const RECT* GetCamcorderControl1217Rect() const { return &m_g.camcorderControl1217Rect; }
    const RECT* GetCamcorderControl1216Rect() const { return &m_g.camcorderControl1216Rect; }
    const RECT* GetCamcorderRect1() const { return &m_g.camcorderRect1; }
    const RECT* GetCamcorderControl1221Rect() const { return &m_g.camcorderControl1221Rect; }
    const RECT* GetCamcorderControl1219Rect() const { return &m_g.camcorderControl1219Rect; }
    const RECT* GetDiskometerRect1() const { return &m_g.diskometerRect1; }
    // A POINT although the name says Rect: there is an x and a y but no width or height. The
    // extent of what is placed here has to come from another source, and the pointer cannot be
    // passed where a RECT is expected.
    const POINT* GetDiskometerRect12() const { return &m_g.diskometerRect12; }
    const POINT* GetDiskometerRect13() const { return &m_g.diskometerRect13; }
    // Also a position only. An alpha blend needs a width and height besides the corner, and this
    // class does not supply them under this name.
    const POINT* GetDiskometerPieAlphaRect() const { return &m_g.diskometerPieAlphaRect; }
    int GetDiskometerPieValue1() const { return m_g.diskometerPieValue1; }

    // Timeline.
    int GetTimelineValue1() const { return m_g.timelineValue1; }
    // The timeline, track and ruler values are single ints with no axis attached, so the type does
    // not say whether one is a width, a height or an offset. Check how the caller uses a value
    // before changing it or reusing it elsewhere.
    int GetTrackValue1() const { return m_g.trackValue1; }
    int GetRulerValue1() const { return m_g.rulerValue1; }
    int GetRulerValue2() const { return m_g.rulerValue2; }
    int GetRulerValue3() const { return m_g.rulerValue3; }
    const RECT* GetTimelineRect1() const { return &m_g.timelineRect1; }
    const RECT* GetTimelineRect2() const { return &m_g.timelineRect2; }
    const RECT* GetTimelineRect3() const { return &m_g.timelineRect3; }
    const RECT* GetTimelineRect4() const { return &m_g.timelineRect4; }
    const RECT* GetTimelineRect5() const { return &m_g.timelineRect5; }
    const RECT* GetTimelineRect6() const { return &m_g.timelineRect6; }
    // Controls 1709, 1708 and 1710 appear in this order, which is not numeric. Each getter has to
    // be matched to its control by the number in the name.
    const RECT* GetTimelineControl1709Rect() const { return &m_g.timelineControl1709Rect; }
    const RECT* GetTimelineControl1708Rect() const { return &m_g.timelineControl1708Rect; }
    const RECT* GetTimelineControl1710Rect() const { return &m_g.timelineControl1710Rect; }
    // The five track rectangles carry the timeline prefix, whereas videoTrackRect1 to
    // videoTrackRect3 and graphicTrackRect1 below do not. timelineVideoTrackRect and
    // videoTrackRect1 are different members, so dropping the prefix in a call can still compile
    // and return another area.
    const RECT* GetTimelineVideoTrackRect() const { return &m_g.timelineVideoTrackRect; }
    const RECT* GetTimelinePrimaryAudioTrackRect() const { return &m_g.timelinePrimaryAudioTrackRect; }
    const RECT* GetTimelineGraphicTrackRect() const { return &m_g.timelineGraphicTrackRect; }
    const RECT* GetTimelineSoundEffectTrackRect() const { return &m_g.timelineSoundEffectTrackRect; }
    const RECT* GetTimelineMusicTrackRect() const { return &m_g.timelineMusicTrackRect; }
    const RECT* GetVideoTrackRect1() const { return &m_g.videoTrackRect1; }
    const RECT* GetVideoTrackRect2() const { return &m_g.videoTrackRect2; }
    const RECT* GetVideoTrackRect3() const { return &m_g.videoTrackRect3; }
    const RECT* GetGraphicTrackRect1() const { return &m_g.graphicTrackRect1; }
    // A plain rectangle test decides whether the mouse is inside, so an empty rectangle disables
    // the spot: when left equals right or top equals bottom, PtInRect is false for every point.
    const RECT* GetTimelineHotSpotRect() const { return &m_g.timelineHotSpotRect; }
    const RECT* GetTimelineControl1715Rect() const { return &m_g.timelineControl1715Rect; }
    const RECT* GetTimelineControl1716Rect() const { return &m_g.timelineControl1716Rect; }
    const RECT* GetTimelineRect7() const { return &m_g.timelineRect7; }
    const RECT* GetTimelineControl1714Rect() const { return &m_g.timelineControl1714Rect; }

    // Movie window.
    int GetMovieTitleBarValue1() const { return m_g.movieTitleBarValue1; }
    // The title bar has a value, two numbered rectangles and four control rectangles, and the
    // snapshot view's members are placed between them. When the bar changes, go through the whole
    // group, since its members are not adjacent.
    const RECT* GetMovieTitleBarRect1() const { return &m_g.movieTitleBarRect1; }
    const RECT* GetSnapshotViewRect() const { return &m_g.snapshotViewRect; }
    const RECT* GetMovieTitleBarRect2() const { return &m_g.movieTitleBarRect2; }
    const RECT* GetTextlistStoryboardBigClipRect() const { return &m_g.textlistStoryboardBigClipRect; }
    // First of six texture rectangles; the series runs without a number, then from 2 to 6. They
    // are separate members and not an array, so code that handles all six has to call six getters.
    const RECT* GetSnapshotViewTextureRect() const { return &m_g.snapshotViewTextureRect; }
    const RECT* GetSnapshotViewTextureRect2() const { return &m_g.snapshotViewTextureRect2; }
    const RECT* GetSnapshotViewTextureRect3() const { return &m_g.snapshotViewTextureRect3; }
    const RECT* GetSnapshotViewTextureRect4() const { return &m_g.snapshotViewTextureRect4; }
    const RECT* GetSnapshotViewTextureRect5() const { return &m_g.snapshotViewTextureRect5; }
    const RECT* GetSnapshotViewTextureRect6() const { return &m_g.snapshotViewTextureRect6; }
    const RECT* GetStoryboardTextlistHeaderRect() const { return &m_g.storyboardTextlistHeaderRect; }
    const RECT* GetSnapshotViewControl1704Rect() const { return &m_g.snapshotViewControl1704Rect; }
    const RECT* GetMovieTitleBarControl1808Rect() const { return &m_g.movieTitleBarControl1808Rect; }
    const RECT* GetMovieTitleBarControl1286Rect() const { return &m_g.movieTitleBarControl1286Rect; }
    const RECT* GetMovieTitleBarControl1287Rect() const { return &m_g.movieTitleBarControl1287Rect; }
    const RECT* GetMovieTitleBarControl1288Rect() const { return &m_g.movieTitleBarControl1288Rect; }

    // Storyboard.
    const RECT* GetStoryboardControl1703Rect() const { return &m_g.storyboardControl1703Rect; }
    // This rectangle and textlistStoryboardBigClipRect in the movie window group are stored on
    // their own, although both names mention the big clip. If the picture they relate to changes
    // size, check both.
    const RECT* GetGraphicAssetStoryboardBigClipSelectedRect() const { return &m_g.graphicAssetStoryboardBigClipSelectedRect; }
    const RECT* GetClipSnapshotRect1() const { return &m_g.clipSnapshotRect1; }
    const RECT* GetClipSnapshotRect2() const { return &m_g.clipSnapshotRect2; }
    const RECT* GetStoryboardRect1() const { return &m_g.storyboardRect1; }
    const RECT* GetTransitionSnapshotStoryboardBigClipTransitionRect() const { return &m_g.transitionSnapshotStoryboardBigClipTransitionRect; }
    const RECT* GetTransitionSnapshotRect1() const { return &m_g.transitionSnapshotRect1; }
    // Clip snapshot rectangles 1, 2, 4, 5 and 6 are real RECTs, but number 3 is a POINT. Code that
    // treats the series uniformly needs a special case here.
    const POINT* GetClipSnapshotRect3() const { return &m_g.clipSnapshotRect3; }
    // storyboardRect1 is a RECT, while this one and storyboardRect3 are corners only. The number
    // says nothing about the type, so go by the getter's return type.
    const POINT* GetStoryboardRect2() const { return &m_g.storyboardRect2; }
    const POINT* GetStoryboardRect3() const { return &m_g.storyboardRect3; }
    const RECT* GetClipSnapshotRect4() const { return &m_g.clipSnapshotRect4; }
    const RECT* GetClipSnapshotRect5() const { return &m_g.clipSnapshotRect5; }
    const RECT* GetClipSnapshotRect6() const { return &m_g.clipSnapshotRect6; }
    // Read this together with the storyboard values below after the same calculation. They are
    // copies, so a size kept from before a skin change and a value read after it would describe
    // two different grids.
    CSize GetStoryboardSize1() const { return CSize(m_g.storyboardSize1); }
    int GetStoryboardValue1() const { return m_g.storyboardValue1; }
    int GetStoryboardValue2() const { return m_g.storyboardValue2; }

    // Text list.
    const POINT* GetTextlistRect1() const { return &m_g.textlistRect1; }
    // The text list has five points, numbered 1 and 3 to 6, and one rectangle, number 2. A
    // position and an area with neighbouring numbers are therefore not interchangeable.
    const POINT* GetTextlistRect3() const { return &m_g.textlistRect3; }
    const POINT* GetTextlistRect4() const { return &m_g.textlistRect4; }
    const POINT* GetTextlistRect5() const { return &m_g.textlistRect5; }
    const POINT* GetTextlistRect6() const { return &m_g.textlistRect6; }
    const RECT* GetTextlistRect2() const { return &m_g.textlistRect2; }
    const RECT* GetTextlistWormRect() const { return &m_g.textlistWormRect; }
    // Nine rectangles for one text snapshot, each with its own four edges. They are not computed
    // from one another on reading, so widening one leaves its neighbours in place and may make
    // them overlap.
    const RECT* GetTextSnapshotRect1() const { return &m_g.textSnapshotRect1; }
    const RECT* GetTextSnapshotRect2() const { return &m_g.textSnapshotRect2; }
    const RECT* GetTextSnapshotRect3() const { return &m_g.textSnapshotRect3; }
    const RECT* GetTextSnapshotRect4() const { return &m_g.textSnapshotRect4; }
    const RECT* GetTextSnapshotRect5() const { return &m_g.textSnapshotRect5; }
    const RECT* GetTextSnapshotRect6() const { return &m_g.textSnapshotRect6; }
    const RECT* GetTextSnapshotRect7() const { return &m_g.textSnapshotRect7; }
    const RECT* GetTextSnapshotRect8() const { return &m_g.textSnapshotRect8; }
    const RECT* GetTextSnapshotRect9() const { return &m_g.textSnapshotRect9; }

    // Movie-maker window.
    const RECT* GetConformerRect() const { return &m_g.conformerRect; }
    // The movie-maker window's parts are the bar, the conformers and the small camcorder and VCR
    // panels. Their rectangles come first and those of their controls later, so a panel that moves
    // has members in two places to look after.
    const RECT* GetMovieMakerBarRect1() const { return &m_g.movieMakerBarRect1; }
    const RECT* GetTapeConformerMakeTapeRect() const { return &m_g.tapeConformerMakeTapeRect; }
    const RECT* GetTapeConformerRect1() const { return &m_g.tapeConformerRect1; }
    const RECT* GetSmallCamcorderRect1() const { return &m_g.smallCamcorderRect1; }
    const RECT* GetSmallCamcorderRect2() const { return &m_g.smallCamcorderRect2; }
    const RECT* GetSmallCamcorderRect3() const { return &m_g.smallCamcorderRect3; }
    const RECT* GetSmallVcrRect1() const { return &m_g.smallVcrRect1; }
    // Control 1247 stands here among the file conformer's areas, while its controls 1255, 2005,
    // 1248, 1249 and 1256 are at the end of the group. A search limited to that later run would
    // miss it.
    const RECT* GetFileConformerControl1247Rect() const { return &m_g.fileConformerControl1247Rect; }
    const RECT* GetFileConformerRect1() const { return &m_g.fileConformerRect1; }
    const RECT* GetFileConformerRect2() const { return &m_g.fileConformerRect2; }
    const RECT* GetFileConformerRect3() const { return &m_g.fileConformerRect3; }
    const RECT* GetFileConformerRect4() const { return &m_g.fileConformerRect4; }
    const RECT* GetFileConformerRect5() const { return &m_g.fileConformerRect5; }
    const RECT* GetFileConformerMakeFileRect() const { return &m_g.fileConformerMakeFileRect; }
    const RECT* GetFileConformerRect6() const { return &m_g.fileConformerRect6; }
    const RECT* GetFileConformerRect7() const { return &m_g.fileConformerRect7; }
    const RECT* GetFileConformerRect8() const { return &m_g.fileConformerRect8; }
    const RECT* GetFileConformerRect9() const { return &m_g.fileConformerRect9; }
    const RECT* GetFileConformerRect10() const { return &m_g.fileConformerRect10; }
    const RECT* GetFileConformerRect11() const { return &m_g.fileConformerRect11; }
    // Control 1267 is listed before 1266. The two have the same type, so a swapped pair of calls
    // compiles and only shows up as two controls in each other's place.
    const RECT* GetMovieMakerBarControl1267Rect() const { return &m_g.movieMakerBarControl1267Rect; }
    const RECT* GetMovieMakerBarControl1266Rect() const { return &m_g.movieMakerBarControl1266Rect; }
    const RECT* GetConformerControl1268Rect() const { return &m_g.conformerControl1268Rect; }
    const RECT* GetConformerControl1269Rect() const { return &m_g.conformerControl1269Rect; }
    const RECT* GetConformerControl1270Rect() const { return &m_g.conformerControl1270Rect; }
    const RECT* GetSmallCamcorderControl1277Rect() const { return &m_g.smallCamcorderControl1277Rect; }
    const RECT* GetSmallCamcorderControl1278Rect() const { return &m_g.smallCamcorderControl1278Rect; }
    const RECT* GetSmallCamcorderControl1279Rect() const { return &m_g.smallCamcorderControl1279Rect; }
    const RECT* GetSmallCamcorderControl1280Rect() const { return &m_g.smallCamcorderControl1280Rect; }
    const RECT* GetSmallCamcorderControl1281Rect() const { return &m_g.smallCamcorderControl1281Rect; }
    const RECT* GetSmallCamcorderControl1282Rect() const { return &m_g.smallCamcorderControl1282Rect; }
    const RECT* GetSmallCamcorderControl1283Rect() const { return &m_g.smallCamcorderControl1283Rect; }
    const RECT* GetSmallCamcorderControl1284Rect() const { return &m_g.smallCamcorderControl1284Rect; }
    const RECT* GetSmallVcrControl1271Rect() const { return &m_g.smallVcrControl1271Rect; }
    const RECT* GetSmallVcrControl1272Rect() const { return &m_g.smallVcrControl1272Rect; }
    const RECT* GetSmallVcrControl1273Rect() const { return &m_g.smallVcrControl1273Rect; }
    const RECT* GetSmallVcrControl1274Rect() const { return &m_g.smallVcrControl1274Rect; }
    const RECT* GetSmallVcrControl1275Rect() const { return &m_g.smallVcrControl1275Rect; }
    const RECT* GetSmallVcrControl1276Rect() const { return &m_g.smallVcrControl1276Rect; }
    const RECT* GetSmallVcrControl1285Rect() const { return &m_g.smallVcrControl1285Rect; }
    const RECT* GetFileConformerControl1255Rect() const { return &m_g.fileConformerControl1255Rect; }
    const RECT* GetFileConformerControl2005Rect() const { return &m_g.fileConformerControl2005Rect; }
    const RECT* GetFileConformerControl1248Rect() const { return &m_g.fileConformerControl1248Rect; }
    const RECT* GetFileConformerControl1249Rect() const { return &m_g.fileConformerControl1249Rect; }
    const RECT* GetFileConformerControl1256Rect() const { return &m_g.fileConformerControl1256Rect; }

    // Toolbox and tools.
    const RECT* GetToolboxButtonsRect() const { return &m_g.toolboxButtonsRect; }
    // One rectangle is stored under the general name and shared by whoever asks for it, while the
    // members that follow belong to individual tools. Changing this one can affect several tools
    // at once; changing a member with a tool's name is the narrower edit.
    const RECT* GetToolRect() const { return &m_g.toolRect; }
    const RECT* GetVoiceoverRecorderToolRect2() const { return &m_g.voiceoverRecorderToolRect2; }
    const RECT* GetVoiceoverRecorderToolVolumeSliderRect() const { return &m_g.voiceoverRecorderToolVolumeSliderRect; }
    const RECT* GetVoiceoverRecorderToolVolumeMeterRect() const { return &m_g.voiceoverRecorderToolVolumeMeterRect; }
    // The ten numbered rectangles of this tool are split: 1, 2, 5 and 8 are here between the two
    // slider rectangles, and 3, 4, 6, 7, 9 and 10 come much later. Look at both runs before adding
    // a number, or the new name may already exist.
    const RECT* GetVolumeChangerToolRect1() const { return &m_g.volumeChangerToolRect1; }
    const RECT* GetVolumeChangerToolRect2() const { return &m_g.volumeChangerToolRect2; }
    const RECT* GetVolumeChangerToolVolumeSliderRect() const { return &m_g.volumeChangerToolVolumeSliderRect; }
    const RECT* GetVolumeChangerToolRect5() const { return &m_g.volumeChangerToolRect5; }
    const RECT* GetVolumeChangerToolVolumeSliderRect2() const { return &m_g.volumeChangerToolVolumeSliderRect2; }
    const RECT* GetVolumeChangerToolRect8() const { return &m_g.volumeChangerToolRect8; }
    const RECT* GetTrimmerToolControl1851Rect() const { return &m_g.trimmerToolControl1851Rect; }
    const RECT* GetTrimmerToolRect1() const { return &m_g.trimmerToolRect1; }
    const RECT* GetTrimmerToolControl1853Rect() const { return &m_g.trimmerToolControl1853Rect; }
    // The trimmer has two timecode rectangles here and two timecode button rectangles further
    // down. The buttons are not derived from the timecodes, so moving a timecode means moving its
    // buttons as well.
    const RECT* GetTrimmerToolTimecodeRect() const { return &m_g.trimmerToolTimecodeRect; }
    const RECT* GetTrimmerToolTimecodeRect2() const { return &m_g.trimmerToolTimecodeRect2; }
    // Control 1959 has three rectangles, the other two coming after the media tool's. They are
    // alternatives or stages the caller has to tell apart, as the getters give no hint about which
    // one applies at the moment.
    const RECT* GetTransitionToolControl1959Rect() const { return &m_g.transitionToolControl1959Rect; }
    // Six timecode rectangles belong to the media tool, and six button rectangles for them follow
    // later. Video tool control 1870 stands in the middle of the series, so the getters here are
    // not one unbroken run.
    const RECT* GetMediaToolTimecodeRect() const { return &m_g.mediaToolTimecodeRect; }
    const RECT* GetMediaToolTimecodeRect2() const { return &m_g.mediaToolTimecodeRect2; }
    const RECT* GetVideoToolControl1870Rect() const { return &m_g.videoToolControl1870Rect; }
    const RECT* GetMediaToolTimecodeRect3() const { return &m_g.mediaToolTimecodeRect3; }
    const RECT* GetMediaToolTimecodeRect4() const { return &m_g.mediaToolTimecodeRect4; }
    const RECT* GetMediaToolTimecodeRect5() const { return &m_g.mediaToolTimecodeRect5; }
    const RECT* GetMediaToolTimecodeRect6() const { return &m_g.mediaToolTimecodeRect6; }
    // Number 7 is separated from media tool rectangles 1 to 6, which are mixed with the timecode
    // buttons below. Adding an eighth next to number 6 would be easy to mistake for the next free
    // number being 7.
    const RECT* GetMediaToolRect7() const { return &m_g.mediaToolRect7; }
    const RECT* GetAudioToolRect1() const { return &m_g.audioToolRect1; }
    const RECT* GetTransitionToolControl1959Rect2() const { return &m_g.transitionToolControl1959Rect2; }
    const RECT* GetTransitionToolControl1959Rect3() const { return &m_g.transitionToolControl1959Rect3; }
    const RECT* GetGraphicToolRect1() const { return &m_g.graphicToolRect1; }
    const RECT* GetGraphicToolControl1910Rect() const { return &m_g.graphicToolControl1910Rect; }
    const RECT* GetCaliperRect1() const { return &m_g.caliperRect1; }
    const RECT* GetMusicGeneratorToolControl1874Rect() const { return &m_g.musicGeneratorToolControl1874Rect; }
    const RECT* GetMusicGeneratorToolControl1816Rect() const { return &m_g.musicGeneratorToolControl1816Rect; }
    const RECT* GetMusicGeneratorToolControl1875Rect() const { return &m_g.musicGeneratorToolControl1875Rect; }
    const RECT* GetMusicGeneratorToolRect1() const { return &m_g.musicGeneratorToolRect1; }
    const RECT* GetMusicGeneratorToolControl1818Rect() const { return &m_g.musicGeneratorToolControl1818Rect; }
    const RECT* GetMusicGeneratorToolControl1881Rect() const { return &m_g.musicGeneratorToolControl1881Rect; }
    const RECT* GetFrameGrabberToolControl1885Rect() const { return &m_g.frameGrabberToolControl1885Rect; }
    const RECT* GetFrameGrabberToolRect1() const { return &m_g.frameGrabberToolRect1; }
    const RECT* GetFrameGrabberToolRect2() const { return &m_g.frameGrabberToolRect2; }
    // Frame grabber rectangles 6 to 8 come before 3 to 5, which are near the end of the toolbox
    // group. The numbers are labels and give neither the drawing order nor the order in memory.
    const RECT* GetFrameGrabberToolRect6() const { return &m_g.frameGrabberToolRect6; }
    const RECT* GetFrameGrabberToolRect7() const { return &m_g.frameGrabberToolRect7; }
    const RECT* GetFrameGrabberToolRect8() const { return &m_g.frameGrabberToolRect8; }
    const RECT* GetCdToolControl1906Rect() const { return &m_g.cdToolControl1906Rect; }
    const RECT* GetCdToolRect1() const { return &m_g.cdToolRect1; }
    const RECT* GetCdToolControl1907Rect() const { return &m_g.cdToolControl1907Rect; }
    const RECT* GetCdToolRect2() const { return &m_g.cdToolRect2; }
    // Seven numbered rectangles accompany toolboxButtonsRect, which is a member of its own and not
    // the first of the series. Code that needs the numbered ones has to name each, as there is no
    // indexed access.
    const RECT* GetToolboxButtonsRect1() const { return &m_g.toolboxButtonsRect1; }
    const RECT* GetToolboxButtonsRect2() const { return &m_g.toolboxButtonsRect2; }
    const RECT* GetToolboxButtonsRect3() const { return &m_g.toolboxButtonsRect3; }
    const RECT* GetToolboxButtonsRect4() const { return &m_g.toolboxButtonsRect4; }
    const RECT* GetToolboxButtonsRect5() const { return &m_g.toolboxButtonsRect5; }
    const RECT* GetToolboxButtonsRect6() const { return &m_g.toolboxButtonsRect6; }
    const RECT* GetToolboxButtonsRect7() const { return &m_g.toolboxButtonsRect7; }
    const RECT* GetVoiceoverRecorderToolRect1() const { return &m_g.voiceoverRecorderToolRect1; }
    const RECT* GetVolumeChangerToolRect3() const { return &m_g.volumeChangerToolRect3; }
    const RECT* GetVolumeChangerToolRect4() const { return &m_g.volumeChangerToolRect4; }
    const RECT* GetVolumeChangerToolRect6() const { return &m_g.volumeChangerToolRect6; }
    const RECT* GetVolumeChangerToolRect7() const { return &m_g.volumeChangerToolRect7; }
    const RECT* GetVolumeChangerToolRect9() const { return &m_g.volumeChangerToolRect9; }
    const RECT* GetVolumeChangerToolRect10() const { return &m_g.volumeChangerToolRect10; }
    const RECT* GetTrimmerToolTimecodeButtonRect() const { return &m_g.trimmerToolTimecodeButtonRect; }
    const RECT* GetTrimmerToolTimecodeButtonRect2() const { return &m_g.trimmerToolTimecodeButtonRect2; }
    const RECT* GetMediaToolTimecodeButtonRect() const { return &m_g.mediaToolTimecodeButtonRect; }
    const RECT* GetMediaToolTimecodeButtonRect2() const { return &m_g.mediaToolTimecodeButtonRect2; }
    const RECT* GetMediaToolRect1() const { return &m_g.mediaToolRect1; }
    const RECT* GetMediaToolTimecodeButtonRect3() const { return &m_g.mediaToolTimecodeButtonRect3; }
    const RECT* GetMediaToolTimecodeButtonRect4() const { return &m_g.mediaToolTimecodeButtonRect4; }
    const RECT* GetMediaToolRect2() const { return &m_g.mediaToolRect2; }
    const RECT* GetMediaToolTimecodeButtonRect5() const { return &m_g.mediaToolTimecodeButtonRect5; }
    const RECT* GetMediaToolTimecodeButtonRect6() const { return &m_g.mediaToolTimecodeButtonRect6; }
    const RECT* GetMediaToolRect3() const { return &m_g.mediaToolRect3; }
    const RECT* GetMediaToolRect4() const { return &m_g.mediaToolRect4; }
    const RECT* GetMediaToolRect5() const { return &m_g.mediaToolRect5; }
    const RECT* GetMediaToolRect6() const { return &m_g.mediaToolRect6; }
    const RECT* GetGraphicToolRect2() const { return &m_g.graphicToolRect2; }
    const RECT* GetGraphicToolControl1891Rect() const { return &m_g.graphicToolControl1891Rect; }
    const RECT* GetGraphicToolControl1893Rect() const { return &m_g.graphicToolControl1893Rect; }
    const RECT* GetMusicGeneratorToolRect2() const { return &m_g.musicGeneratorToolRect2; }
    const RECT* GetMusicGeneratorToolRect3() const { return &m_g.musicGeneratorToolRect3; }
    const RECT* GetMusicGeneratorToolRect4() const { return &m_g.musicGeneratorToolRect4; }
    const RECT* GetFrameGrabberToolRect3() const { return &m_g.frameGrabberToolRect3; }
    const RECT* GetFrameGrabberToolRect4() const { return &m_g.frameGrabberToolRect4; }
    const RECT* GetFrameGrabberToolRect5() const { return &m_g.frameGrabberToolRect5; }
    const RECT* GetCdToolRect3() const { return &m_g.cdToolRect3; }

    // Options and About dialogs.
    const RECT* GetOptionsEditPageTimecodeRect() const { return &m_g.optionsEditPageTimecodeRect; }
    // About dialog rectangles 1, 2, 4 and 5 are in this run, and number 3 follows after the option
    // page's buttons. The dialog's members are thus interleaved with those of another dialog.
    const RECT* GetAboutDlgRect1() const { return &m_g.aboutDlgRect1; }
    const RECT* GetAboutDlgRect2() const { return &m_g.aboutDlgRect2; }
    const RECT* GetAboutDlgControl2007Rect() const { return &m_g.aboutDlgControl2007Rect; }
    const RECT* GetAboutDlgControl2012Rect() const { return &m_g.aboutDlgControl2012Rect; }
    // Second rectangle for control 2012, independent of the one before it. Placing the control
    // with one and repainting it with the other would leave part of its old image on the screen
    // wherever the two differ.
    const RECT* GetAboutDlgControl2012Rect2() const { return &m_g.aboutDlgControl2012Rect2; }
    const RECT* GetAboutDlgControl2013Rect() const { return &m_g.aboutDlgControl2013Rect; }
    const RECT* GetAboutDlgControl2014Rect() const { return &m_g.aboutDlgControl2014Rect; }
    const RECT* GetAboutDlgControl2015Rect() const { return &m_g.aboutDlgControl2015Rect; }
    const RECT* GetAboutDlgRect4() const { return &m_g.aboutDlgRect4; }
    const RECT* GetAboutDlgRect5() const { return &m_g.aboutDlgRect5; }
    // The option page has one timecode rectangle and two button rectangles for it. All three have
    // to move together, since none is calculated from another when it is read.
    const RECT* GetOptionsEditPageTimecodeButtonRect() const { return &m_g.optionsEditPageTimecodeButtonRect; }
    const RECT* GetOptionsEditPageTimecodeButtonRect2() const { return &m_g.optionsEditPageTimecodeButtonRect2; }
    const RECT* GetAboutDlgAboutScreenRect() const { return &m_g.aboutDlgAboutScreenRect; }
    const RECT* GetAboutDlgRect3() const { return &m_g.aboutDlgRect3; }
    // The names of this rectangle and the next point to the album and the video tool, although
    // both stand with the dialogs. The grouping is only a reading aid and has no effect on who may
    // call them.
    const RECT* GetAlbumWormRect() const { return &m_g.albumWormRect; }
    const RECT* GetVideoToolControl1871Rect() const { return &m_g.videoToolControl1871Rect; }

    // Skin colours.
    COLORREF GetAlbumColor1() const { return m_c.albumColor1; }
    // Do not compare a skin colour with a plain RGB value. The palette flag is in the top byte, so
    // with PALETTERGB pure red is 0x020000FF, whereas RGB(255, 0, 0) is 0x000000FF. Compare the
    // red, green and blue parts, or two values that both come from here.
    COLORREF GetAlbumColor2() const { return m_c.albumColor2; }
    COLORREF GetTextSnapshotColor1() const { return m_c.textSnapshotColor1; }
    COLORREF GetPlayerColor1() const { return m_c.playerColor1; }
    COLORREF GetTrackColor1() const { return m_c.trackColor1; }
    COLORREF GetPrimaryAudioTrackColor1() const { return m_c.primaryAudioTrackColor1; }
    COLORREF GetVideoTrackColor1() const { return m_c.videoTrackColor1; }
    COLORREF GetVideoTrackColor2() const { return m_c.videoTrackColor2; }
    // A palette-relative colour is resolved through the palette selected into the device context.
    // On a 256-colour display the application palette has to be selected and realised before
    // drawing, or the nearest match is looked up in a different palette and the shade no longer
    // fits the bitmaps.
    COLORREF GetRulerColor1() const { return m_c.rulerColor1; }
    COLORREF GetTimelineColor1() const { return m_c.timelineColor1; }
    COLORREF GetTimelineColor2() const { return m_c.timelineColor2; }
    COLORREF GetTimelineColor3() const { return m_c.timelineColor3; }
    COLORREF GetTrackColor2() const { return m_c.trackColor2; }
    COLORREF GetSnapshotViewColor1() const { return m_c.snapshotViewColor1; }
    COLORREF GetVideoTrackColor3() const { return m_c.videoTrackColor3; }
    COLORREF GetVideoTrackColor4() const { return m_c.videoTrackColor4; }
    COLORREF GetVideoTrackColor5() const { return m_c.videoTrackColor5; }
    COLORREF GetAudioTrackColor1() const { return m_c.audioTrackColor1; }
    COLORREF GetAudioTrackColor2() const { return m_c.audioTrackColor2; }
    COLORREF GetTextlistColor1() const { return m_c.textlistColor1; }
    COLORREF GetTextSnapshotColor2() const { return m_c.textSnapshotColor2; }
    COLORREF GetTextSnapshotColor3() const { return m_c.textSnapshotColor3; }
    COLORREF GetTextSnapshotColor4() const { return m_c.textSnapshotColor4; }
    COLORREF GetTextSnapshotColor5() const { return m_c.textSnapshotColor5; }
    COLORREF GetTextSnapshotColor6() const { return m_c.textSnapshotColor6; }
    COLORREF GetTextSnapshotColor7() const { return m_c.textSnapshotColor7; }
    COLORREF GetTextlistColor2() const { return m_c.textlistColor2; }
    COLORREF GetTextlistColor3() const { return m_c.textlistColor3; }
    COLORREF GetTextSnapshotColor8() const { return m_c.textSnapshotColor8; }
    COLORREF GetTextSnapshotColor9() const { return m_c.textSnapshotColor9; }
    COLORREF GetPlayerColor2() const { return m_c.playerColor2; }
    COLORREF GetPlayerColor3() const { return m_c.playerColor3; }
    COLORREF GetPlayerColor4() const { return m_c.playerColor4; }
    COLORREF GetPlayerColor5() const { return m_c.playerColor5; }
    COLORREF GetTimeEditColor1() const { return m_c.timeEditColor1; }
    COLORREF GetCamcorderColor1() const { return m_c.camcorderColor1; }
    COLORREF GetCamcorderColor2() const { return m_c.camcorderColor2; }
    COLORREF GetCamcorderColor3() const { return m_c.camcorderColor3; }
    COLORREF GetDiskometerColor1() const { return m_c.diskometerColor1; }
    COLORREF GetDiskometerColor2() const { return m_c.diskometerColor2; }
    COLORREF GetDiskometerColor3() const { return m_c.diskometerColor3; }
    COLORREF GetDiskometerPieColor1() const { return m_c.diskometerPieColor1; }
    COLORREF GetDiskometerColor4() const { return m_c.diskometerColor4; }
    COLORREF GetDiskometerPieColor2() const { return m_c.diskometerPieColor2; }
    COLORREF GetDiskometerColor5() const { return m_c.diskometerColor5; }
    COLORREF GetFileConformerColor1() const { return m_c.fileConformerColor1; }
    // A brush or pen keeps the colour it was created with. If one is made from these values and
    // LoadColors runs again later, the object has to be created anew, because the change does not
    // reach existing GDI objects.
    COLORREF GetTDialogBgdHookColor1() const { return m_c.tDialogBgdHookColor1; }
    COLORREF GetTDialogBgdHookColor2() const { return m_c.tDialogBgdHookColor2; }
    COLORREF GetTDialogBgdHookColor3() const { return m_c.tDialogBgdHookColor3; }
    COLORREF GetMediaToolColor1() const { return m_c.mediaToolColor1; }
    COLORREF GetMediaToolColor2() const { return m_c.mediaToolColor2; }
    COLORREF GetMediaToolColor3() const { return m_c.mediaToolColor3; }
    COLORREF GetMediaToolColor4() const { return m_c.mediaToolColor4; }
    COLORREF GetAudioToolColor1() const { return m_c.audioToolColor1; }
    COLORREF GetAudioToolColor2() const { return m_c.audioToolColor2; }
    COLORREF GetCaliperColor1() const { return m_c.caliperColor1; }
    COLORREF GetAudioToolColor3() const { return m_c.audioToolColor3; }
    COLORREF GetWipeColor1() const { return m_c.wipeColor1; }
    COLORREF GetWipeColor2() const { return m_c.wipeColor2; }
    COLORREF GetAboutDlgColor1() const { return m_c.aboutDlgColor1; }

private:
    // Contains only RECT, POINT, SIZE and int members, so the block can be assigned or cleared as
    // a whole. CRect or CSize members would bring constructors and end that, which is why
    // conversion is left to the getters. The getters are inline and use fixed offsets, so every
    // source that includes this header has to be rebuilt when a member is added or moved.
    struct Geometry {
        // Main windows.
        RECT viewRect;
        RECT topBarRect;
        RECT libraryRect;
        RECT playerRect;
        RECT movieWndRect;
        RECT captureWndRect;
        RECT movieMakerWndRect;
        RECT toolboxRect;
        // Top bar.
        RECT topBarCaptureTabRect;
        RECT topBarEditTabRect;
        RECT topBarMakeMovieTabRect;
        RECT topBarUndoRect;
        RECT topBarRedoRect;
        RECT topBarHelpRect;
        RECT topBarVersionTextRect;
        // Player.
        RECT videoPreviewRect;
        RECT playerStatusTextRect;
        RECT playerControl1291Rect;
        RECT playerRect1;
        RECT playerTimecodeFieldRect;
        RECT playerTimecodeRect;
        RECT playerClipProgressRect;
        RECT playerMovieProgressRect;
        RECT playerRect2;
        RECT playerCapturedTimeLabelRect;
        RECT playerRect3;
        RECT playerControl1292Rect;
        RECT playerControl1821Rect;
        RECT playerControl1293Rect;
        RECT playerControl1295Rect;
        RECT playerTimecodeMinusRect;
        RECT playerTimecodePlusRect;
        // The one number among the player's rectangles. As part of this block it is replaced
        // together with them, so it belongs to the same calculation as the areas around it.
        int playerProgressSmoothing;
        // Album and library.
        RECT albumRect;
        RECT libraryRect1;
        RECT albumRect1;
        RECT tapeAlbumControl1207Rect;
        RECT graphicAlbumControl1210Rect;
        RECT albumRect2;
        RECT albumRect3;
        RECT albumControl1200Rect2;
        RECT transitionAlbumRect1;
        RECT transitionAlbumRect2;
        RECT soundEffectAlbumRect1;
        RECT albumTabTapeRect;
        RECT albumTabTransitionRect;
        RECT albumTabGraphicRect;
        RECT albumTabSoundEffectRect;
        RECT albumControl1201Rect;
        RECT albumControl1200Rect;
        SIZE albumSize1;
        SIZE albumSize2;
        SIZE transitionAlbumSize1;
        SIZE transitionAlbumSize2;
        SIZE soundEffectAlbumSize1;
        SIZE soundEffectAlbumSize2;
        SIZE soundSnapshotSize1;
        int albumValue1;
        // Rows and columns have to agree with the space the album page really has. They are stored
        // and not derived on reading, so changing the cell sizes or the page rectangles calls for
        // checking these two as well.
        int transitionAlbumRows;
        int transitionAlbumColumns;
        // Capture window: camcorder panel and disk meter.
        RECT camcorderRect;
        RECT diskometerRect;
        RECT camcorderRect2;
        RECT camcorderRect3;
        RECT camcorderRect4;
        RECT camcorderRect5;
        RECT diskometerQualityRect;
        RECT diskometerRect2;
        RECT diskometerRect3;
        RECT diskometerRect4;
        RECT diskometerRect5;
        RECT diskometerRect6;
        RECT diskometerRect7;
        RECT diskometerRect8;
        RECT diskometerRect9;
        RECT diskometerRect10;
        RECT diskometerRect11;
        RECT camcorderControl1222Rect;
        RECT camcorderControl1223Rect;
        RECT camcorderControl1224Rect;
        RECT camcorderControl1218Rect;
        RECT camcorderControl1215Rect;
        RECT camcorderControl1217Rect;
        RECT camcorderControl1216Rect;
        RECT camcorderRect1;
        RECT camcorderControl1221Rect;
        RECT camcorderControl1219Rect;
        RECT diskometerRect1;
        // Eight bytes here, not the sixteen of a RECT. If a cast made a RECT of this member, its
        // right and bottom would be read from the x and y of diskometerRect13, which follows
        // directly, giving a believable but wrong area.
        POINT diskometerRect12;
        POINT diskometerRect13;
        POINT diskometerPieAlphaRect;
        int diskometerPieValue1;
        // Timeline.
        int timelineValue1;
        int trackValue1;
        int rulerValue1;
        int rulerValue2;
        int rulerValue3;
        RECT timelineRect1;
        RECT timelineRect2;
        RECT timelineRect3;
        RECT timelineRect4;
        RECT timelineRect5;
        RECT timelineRect6;
        RECT timelineControl1709Rect;
        RECT timelineControl1708Rect;
        RECT timelineControl1710Rect;
        RECT timelineVideoTrackRect;
        RECT timelinePrimaryAudioTrackRect;
        RECT timelineGraphicTrackRect;
        RECT timelineSoundEffectTrackRect;
        RECT timelineMusicTrackRect;
        RECT videoTrackRect1;
        RECT videoTrackRect2;
        RECT videoTrackRect3;
        RECT graphicTrackRect1;
        RECT timelineHotSpotRect;
        RECT timelineControl1715Rect;
        RECT timelineControl1716Rect;
        RECT timelineRect7;
        RECT timelineControl1714Rect;
        // Movie window.
        int movieTitleBarValue1;
        RECT movieTitleBarRect1;
        RECT snapshotViewRect;
        RECT movieTitleBarRect2;
        RECT textlistStoryboardBigClipRect;
        RECT snapshotViewTextureRect;
        RECT snapshotViewTextureRect2;
        RECT snapshotViewTextureRect3;
        RECT snapshotViewTextureRect4;
        RECT snapshotViewTextureRect5;
        RECT snapshotViewTextureRect6;
        RECT storyboardTextlistHeaderRect;
        RECT snapshotViewControl1704Rect;
        RECT movieTitleBarControl1808Rect;
        RECT movieTitleBarControl1286Rect;
        RECT movieTitleBarControl1287Rect;
        RECT movieTitleBarControl1288Rect;
        // Storyboard.
        RECT storyboardControl1703Rect;
        RECT graphicAssetStoryboardBigClipSelectedRect;
        RECT clipSnapshotRect1;
        RECT clipSnapshotRect2;
        RECT storyboardRect1;
        RECT transitionSnapshotStoryboardBigClipTransitionRect;
        RECT transitionSnapshotRect1;
        // Keep this a POINT unless its getter and callers change too. Turning it into a RECT
        // alters the getter's return type, and the compiler then points out each place that relied
        // on a bare position.
        POINT clipSnapshotRect3;
        POINT storyboardRect2;
        POINT storyboardRect3;
        RECT clipSnapshotRect4;
        RECT clipSnapshotRect5;
        RECT clipSnapshotRect6;
        SIZE storyboardSize1;
        int storyboardValue1;
        int storyboardValue2;
        // Text list.
        POINT textlistRect1;
        POINT textlistRect3;
        POINT textlistRect4;
        POINT textlistRect5;
        POINT textlistRect6;
        RECT textlistRect2;
        RECT textlistWormRect;
        RECT textSnapshotRect1;
        RECT textSnapshotRect2;
        RECT textSnapshotRect3;
        RECT textSnapshotRect4;
        RECT textSnapshotRect5;
        RECT textSnapshotRect6;
        RECT textSnapshotRect7;
        RECT textSnapshotRect8;
        RECT textSnapshotRect9;
        // Movie-maker window.
        RECT conformerRect;
        RECT movieMakerBarRect1;
        RECT tapeConformerMakeTapeRect;
        RECT tapeConformerRect1;
        RECT smallCamcorderRect1;
        RECT smallCamcorderRect2;
        RECT smallCamcorderRect3;
        RECT smallVcrRect1;
        RECT fileConformerControl1247Rect;
        RECT fileConformerRect1;
        RECT fileConformerRect2;
        RECT fileConformerRect3;
        RECT fileConformerRect4;
        RECT fileConformerRect5;
        RECT fileConformerMakeFileRect;
        RECT fileConformerRect6;
        RECT fileConformerRect7;
        RECT fileConformerRect8;
        RECT fileConformerRect9;
        RECT fileConformerRect10;
        RECT fileConformerRect11;
        RECT movieMakerBarControl1267Rect;
        RECT movieMakerBarControl1266Rect;
        RECT conformerControl1268Rect;
        RECT conformerControl1269Rect;
        RECT conformerControl1270Rect;
        RECT smallCamcorderControl1277Rect;
        RECT smallCamcorderControl1278Rect;
        RECT smallCamcorderControl1279Rect;
        RECT smallCamcorderControl1280Rect;
        RECT smallCamcorderControl1281Rect;
        RECT smallCamcorderControl1282Rect;
        RECT smallCamcorderControl1283Rect;
        RECT smallCamcorderControl1284Rect;
        RECT smallVcrControl1271Rect;
        RECT smallVcrControl1272Rect;
        RECT smallVcrControl1273Rect;
        RECT smallVcrControl1274Rect;
        RECT smallVcrControl1275Rect;
        RECT smallVcrControl1276Rect;
        RECT smallVcrControl1285Rect;
        RECT fileConformerControl1255Rect;
        RECT fileConformerControl2005Rect;
        RECT fileConformerControl1248Rect;
        RECT fileConformerControl1249Rect;
        RECT fileConformerControl1256Rect;
        // Toolbox and tools.
        RECT toolboxButtonsRect;
        RECT toolRect;
        RECT voiceoverRecorderToolRect2;
        RECT voiceoverRecorderToolVolumeSliderRect;
        RECT voiceoverRecorderToolVolumeMeterRect;
        RECT volumeChangerToolRect1;
        RECT volumeChangerToolRect2;
        RECT volumeChangerToolVolumeSliderRect;
        RECT volumeChangerToolRect5;
        RECT volumeChangerToolVolumeSliderRect2;
        RECT volumeChangerToolRect8;
        RECT trimmerToolControl1851Rect;
        RECT trimmerToolRect1;
        RECT trimmerToolControl1853Rect;
        RECT trimmerToolTimecodeRect;
        RECT trimmerToolTimecodeRect2;
        RECT transitionToolControl1959Rect;
        RECT mediaToolTimecodeRect;
        RECT mediaToolTimecodeRect2;
        RECT videoToolControl1870Rect;
        RECT mediaToolTimecodeRect3;
        RECT mediaToolTimecodeRect4;
        RECT mediaToolTimecodeRect5;
        RECT mediaToolTimecodeRect6;
        RECT mediaToolRect7;
        RECT audioToolRect1;
        RECT transitionToolControl1959Rect2;
        RECT transitionToolControl1959Rect3;
        RECT graphicToolRect1;
        RECT graphicToolControl1910Rect;
        RECT caliperRect1;
        RECT musicGeneratorToolControl1874Rect;
        RECT musicGeneratorToolControl1816Rect;
        RECT musicGeneratorToolControl1875Rect;
        RECT musicGeneratorToolRect1;
        RECT musicGeneratorToolControl1818Rect;
        RECT musicGeneratorToolControl1881Rect;
        RECT frameGrabberToolControl1885Rect;
        RECT frameGrabberToolRect1;
        RECT frameGrabberToolRect2;
        RECT frameGrabberToolRect6;
        RECT frameGrabberToolRect7;
        RECT frameGrabberToolRect8;
        RECT cdToolControl1906Rect;
        RECT cdToolRect1;
        RECT cdToolControl1907Rect;
        RECT cdToolRect2;
        RECT toolboxButtonsRect1;
        RECT toolboxButtonsRect2;
        RECT toolboxButtonsRect3;
        RECT toolboxButtonsRect4;
        RECT toolboxButtonsRect5;
        RECT toolboxButtonsRect6;
        RECT toolboxButtonsRect7;
        RECT voiceoverRecorderToolRect1;
        RECT volumeChangerToolRect3;
        RECT volumeChangerToolRect4;
        RECT volumeChangerToolRect6;
        RECT volumeChangerToolRect7;
        RECT volumeChangerToolRect9;
        RECT volumeChangerToolRect10;
        RECT trimmerToolTimecodeButtonRect;
        RECT trimmerToolTimecodeButtonRect2;
        RECT mediaToolTimecodeButtonRect;
        RECT mediaToolTimecodeButtonRect2;
        RECT mediaToolRect1;
        RECT mediaToolTimecodeButtonRect3;
        RECT mediaToolTimecodeButtonRect4;
        RECT mediaToolRect2;
        RECT mediaToolTimecodeButtonRect5;
        RECT mediaToolTimecodeButtonRect6;
        RECT mediaToolRect3;
        RECT mediaToolRect4;
        RECT mediaToolRect5;
        RECT mediaToolRect6;
        RECT graphicToolRect2;
        RECT graphicToolControl1891Rect;
        RECT graphicToolControl1893Rect;
        RECT musicGeneratorToolRect2;
        RECT musicGeneratorToolRect3;
        RECT musicGeneratorToolRect4;
        RECT frameGrabberToolRect3;
        RECT frameGrabberToolRect4;
        RECT frameGrabberToolRect5;
        RECT cdToolRect3;
        // Options and About dialogs.
        RECT optionsEditPageTimecodeRect;
        RECT aboutDlgRect1;
        RECT aboutDlgRect2;
        RECT aboutDlgControl2007Rect;
        RECT aboutDlgControl2012Rect;
        RECT aboutDlgControl2012Rect2;
        RECT aboutDlgControl2013Rect;
        RECT aboutDlgControl2014Rect;
        RECT aboutDlgControl2015Rect;
        RECT aboutDlgRect4;
        RECT aboutDlgRect5;
        RECT optionsEditPageTimecodeButtonRect;
        RECT optionsEditPageTimecodeButtonRect2;
        RECT aboutDlgAboutScreenRect;
        RECT aboutDlgRect3;
        RECT albumWormRect;
        RECT videoToolControl1871Rect;
    };
    // Separate from Geometry because the two change for different reasons: colours with the
    // palette, positions with the view size and skin. A palette change can therefore refresh the
    // colours without disturbing a single coordinate.
    struct Colors {
        COLORREF albumColor1;
        COLORREF albumColor2;
        COLORREF textSnapshotColor1;
        COLORREF playerColor1;
        COLORREF trackColor1;
        COLORREF primaryAudioTrackColor1;
        COLORREF videoTrackColor1;
        COLORREF videoTrackColor2;
        COLORREF rulerColor1;
        COLORREF timelineColor1;
        COLORREF timelineColor2;
        COLORREF timelineColor3;
        COLORREF trackColor2;
        COLORREF snapshotViewColor1;
        COLORREF videoTrackColor3;
        COLORREF videoTrackColor4;
        COLORREF videoTrackColor5;
        COLORREF audioTrackColor1;
        COLORREF audioTrackColor2;
        COLORREF textlistColor1;
        COLORREF textSnapshotColor2;
        COLORREF textSnapshotColor3;
        COLORREF textSnapshotColor4;
        COLORREF textSnapshotColor5;
        COLORREF textSnapshotColor6;
        COLORREF textSnapshotColor7;
        COLORREF textlistColor2;
        COLORREF textlistColor3;
        COLORREF textSnapshotColor8;
        COLORREF textSnapshotColor9;
        COLORREF playerColor2;
        COLORREF playerColor3;
        COLORREF playerColor4;
        COLORREF playerColor5;
        COLORREF timeEditColor1;
        COLORREF camcorderColor1;
        COLORREF camcorderColor2;
        COLORREF camcorderColor3;
        COLORREF diskometerColor1;
        COLORREF diskometerColor2;
        COLORREF diskometerColor3;
        COLORREF diskometerPieColor1;
        COLORREF diskometerColor4;
        COLORREF diskometerPieColor2;
        COLORREF diskometerColor5;
        COLORREF fileConformerColor1;
        COLORREF tDialogBgdHookColor1;
        COLORREF tDialogBgdHookColor2;
        COLORREF tDialogBgdHookColor3;
        COLORREF mediaToolColor1;
        COLORREF mediaToolColor2;
        COLORREF mediaToolColor3;
        COLORREF mediaToolColor4;
        COLORREF audioToolColor1;
        COLORREF audioToolColor2;
        COLORREF caliperColor1;
        COLORREF audioToolColor3;
        COLORREF wipeColor1;
        COLORREF wipeColor2;
        COLORREF aboutDlgColor1;
    };

    // The children of the fixed-size panels, from the skin's tables.
    void CalculatePanels(BOOL wide);

    // A single flag for the object, with no separate mark for each group of members. It cannot
    // express that one step is up to date and another is not, so code that reruns a single step
    // has to keep track of that itself.
    int m_computed;
    // The chosen screen width: it picks the skin.
    int m_screenWidth = 0;
    // Embedded by value, so its address is fixed for the lifetime of the object and pointers from
    // the getters survive a recalculation. If it were allocated anew each time, those pointers
    // would dangle. A copy of the object has its own block, and pointers taken from the original
    // do not follow the copy.
    Geometry m_g;
    // Read by value only, so no caller can hold a pointer into this block. Windows therefore see
    // new colours when they ask again and repaint, not merely because LoadColors has run.
    Colors m_c;
};
