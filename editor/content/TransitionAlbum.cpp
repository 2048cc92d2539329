/*
 * Fills the transition album and keeps one shared frame picture for the program. Building the
 * catalogue empties a clip list, makes the built-in transitions in a fixed order, adds a wipe for
 * image files in the user's folder, and hands them one by one to a callback. The album's callback
 * turns a transition into three clips, sample A, the transition and sample B, and appends them to
 * the list being built. Rows, columns and rectangles come from the screen layout. Settings are
 * read during the build, so a changed setting shows only after a refresh.
 */
#include "content/TransitionAlbum.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "content/BitmapWipe.h"
#include "content/BlindsWipe.h"
#include "content/CheckerboardWipe.h"
#include "content/CircleWipe.h"
#include "content/ClockWipe.h"
#include "content/DiagonalWipe.h"
#include "content/DiamondWipe.h"
#include "content/GraphicAsset.h"
#include "content/HorizontalSnake.h"
#include "content/Library.h"
#include "content/MatrixWipe.h"
#include "content/PatternWipe.h"
#include "content/RectangleWipe.h"
#include "content/SlatsWipe.h"
#include "content/SpiralWipe.h"
#include "content/Transition.h"
#include "content/VerticalSnake.h"
#include "model/FileDib.h"
#include "shell/PathUtil.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"

IMPLEMENT_DYNAMIC(TransitionAlbum, Album)

namespace {

// The NULL window gives the device context of the whole screen. Its RC_PALETTE bit is set when the
// display works through a palette, and then the first resource is taken.
GraphicAsset* Sample(const char* palettised, const char* trueColour) {
    CClientDC screen(NULL);
    const bool palette = (screen.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) != 0;
    return GraphicAsset::GraphicAssetOfResource(palette ? palettised : trueColour);
}

// Start rectangles of the box's own wipes, in thousandths of the frame.
const RECT kCentre = {500, 500, 500, 500};
// A rectangle without height: the full width at half the height. The next one is the same turned
// upright, and the corners are points without any area.
const RECT kAcross = {0, 500, 1000, 500};
const RECT kDown = {500, 0, 500, 1000};
const RECT kTopLeft = {0, 0, 0, 0};
const RECT kTopRight = {1000, 0, 1000, 0};
const RECT kBottomLeft = {0, 1000, 0, 1000};
const RECT kBottomRight = {1000, 1000, 1000, 1000};

Transition* Plain(int type, int nameId) { return Transition::TransitionOfType(type, nameId); }

// The codes passed below run from 0 to 17, each used once, so they stay below wipeAlpha (18). The
// two fractions are the same for all of them.
Transition* Box(int nameId, int code, const RECT& start, int direction) {
    return new RectangleWipe(nameId, code, 0.375, 0.625, start, direction);
}

}  // namespace

// The callback takes over a newly made object and must append to this same list, because the times
// are fixed on the list at the end. The order of the calls is the order of the entries.
void BuildTransitionCatalogue(ClipList& clips, const std::function<void(Transition*)>& add) {
    clips.RemoveAll();
    Settings* settings = GetSettings();
    // Without settings the constraints count as off, so the pushes are included.
    const bool constraints = settings && settings->GetMakeTapeConstraints();
    add(Plain(2, 6300));
    add(Plain(1, 6301));
    add(Box(6324, 14, kCentre, 0));
    add(Box(6327, 17, kCentre, 1));
    add(Plain(5, 6307));
    add(Plain(7, 6303));
    add(Plain(4, 6305));
    add(Plain(6, 6309));
    add(Plain(8, 6306));
    add(Plain(9, 6308));
    add(Plain(10, 6304));
    add(Plain(11, 6302));
    add(Box(6323, 12, kAcross, 0));
    add(Box(6322, 13, kDown, 0));
    add(Box(6326, 15, kAcross, 1));
    add(Box(6325, 16, kDown, 1));
    // Edges of the frame as rectangles without area: here top and bottom are both 1000, the lower
    // edge. The next three are the upper, right and left edges.
    add(Box(6315, 0, RECT{0, 1000, 1000, 1000}, 0));
    add(Box(6311, 1, RECT{0, 0, 1000, 0}, 0));
    add(Box(6313, 2, RECT{1000, 0, 1000, 1000}, 0));
    add(Box(6317, 3, RECT{0, 0, 0, 1000}, 0));
    // The pushes: the box cannot make them.
    if (!constraints) {
        // Leaving these out moves the later entries forward by four, which is twelve clips in the
        // album, so a position in the list does not identify a transition.
        add(Plain(13, 6329));
        add(Plain(15, 6330));
        add(Plain(12, 6331));
        add(Plain(14, 6328));
    }
    add(Box(6318, 4, kTopLeft, 0));
    add(Box(6319, 5, kTopRight, 0));
    add(Box(6321, 6, kBottomLeft, 0));
    add(Box(6320, 7, kBottomRight, 0));
    // Codes 8 to 11 run through the corners in the opposite order to 4 to 7: code 4 has the top
    // left, code 8 the bottom right.
    add(Box(6333, 8, kBottomRight, 1));
    add(Box(6335, 9, kBottomLeft, 1));
    add(Box(6332, 10, kTopRight, 1));
    add(Box(6334, 11, kTopLeft, 1));
    add(new DiagonalWipe(6338, 0.6, 0.62, 0));
    add(new DiagonalWipe(6337, 0.6, 0.62, 1));
    add(new DiagonalWipe(6340, 0.6, 0.62, 2));
    add(new DiagonalWipe(6339, 0.6, 0.62, 3));
    add(new CircleWipe(6343, 0.6, 0.62));
    add(new DiamondWipe(6341, 0.6, 0.62));
    add(new PatternWipe(6342, 0.6, 0.62, "", 103));
    add(new PatternWipe(6336, 0.78, 0.8, "", 107));
    add(new BlindsWipe(6346, 0.5, 0.5, 4, 1));
    add(new BlindsWipe(6347, 0.5, 0.5, 12, 1));
    add(new SlatsWipe(6348, 0.5, 0.5, 4, 0));
    add(new SlatsWipe(6349, 0.5, 0.5, 12, 0));
    add(new HorizontalStreak(6350, 0, 0.667, 3, 3));
    add(new HorizontalStreak(6351, 0.625, 0.875, 8, 3));
    add(new VerticalStreak(6352, 0, 0.667, 3, 3));
    add(new VerticalStreak(6353, 0.625, 0.875, 8, 3));
    add(new HorizontalSnake(6354, 0, 0.667, 3, 3));
    add(new HorizontalSnake(6355, 0.4, 0.8, 5, 3));
    add(new VerticalSnake(6356, 0, 0.667, 3, 3));
    add(new VerticalSnake(6357, 0.4, 0.8, 5, 3));
    add(new MatrixWipe(6358, 0.35, 0.65, 8, 6));
    add(new MatrixWipe(6359, 0.35, 0.65, 16, 12));
    add(new MatrixWipe(6360, 0.5, 0.55, 60, 40));
    add(new MatrixWipe(6361, 0.6, 0.75, 180, 120));
    add(new CheckerboardWipe(6362, 0.5, 0.5, 8, 6, 3));
    add(new CheckerboardWipe(6363, 0.5, 0.5, 32, 24, 3));
    add(new CheckerboardWipe(6364, 0.5, 0.5, 8, 6, 1));
    add(new CheckerboardWipe(6366, 0.5, 0.5, 32, 24, 1));
    add(new ClockWipe(6367, 0.375, 0.625));
    add(new SpiralWipe(50286, 0.55, 0.6, 0, 4, 1));
    add(new SpiralWipe(50287, 0.55, 0.6, 0, 3, 3));
    add(new SpiralWipe(50288, 0.55, 0.6, 0, 6, 9));
    add(new SpiralWipe(50289, 0.55, 0.6, 0, 2, 19));
    add(new SpiralWipe(50290, 0.6, 0.62, 0, 16, 32));
    add(new SpiralWipe(50293, 0.55, 0.6, 1, 4, 2));
    add(new SpiralWipe(50294, 0.55, 0.6, 1, 16, 2));
    add(new SpiralWipe(50295, 0.55, 0.6, 1, 32, 2));
    add(new SpiralWipe(50296, 0.55, 0.6, 1, 2, 5));
    add(new SpiralWipe(50297, 0.55, 0.6, 1, 4, 15));
    add(new SpiralWipe(50298, 0.55, 0.6, 1, 20, 20));
    add(new MatrixWipe(6344, 0.75, 0.9, 1, 500));
    add(new MatrixWipe(6345, 0.7, 0.85, 500, 1));
    // Added last, so the number of files in the folder does not shift the built-in entries.
    AddFolderWipes(add);
    clips.FixTimes(NULL, 0, 0, 0);
}

// Names are collected first and sorted before anything is added, because the order in which
// Windows returns them depends on the file system. With no settings, no folder or no matching
// file, nothing is added.
void AddFolderWipes(const std::function<void(Transition*)>& add) {
    Settings* settings = GetSettings();
    if (!settings)
        return;
    CString folder = settings->GetQuillboxFolder();
    if (folder.IsEmpty())
        return;
    // The empty case has already returned, so the index of the last character is valid. The prefix
    // then ends in a backslash whether or not the setting did, and serves both the search and the
    // full paths.
    if (folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    std::vector<CString> names;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(folder + "*.*", &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const CString name(found.cFileName);
            // The continue jumps to the loop's condition, so the search still moves on to the next
            // file.
            if (name == "." || name == ".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            // Only the extension is judged here; the file is not opened.
            if (FileDib::IsImageFile(PathToExtension(name)))
                names.push_back(name);
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    // Byte order: upper case before lower case.
    std::sort(names.begin(), names.end(),
              [](const CString& a, const CString& b) { return TransitionAlbum::CompareNames(a, b) < 0; });
    for (const CString& name : names)
        add(BitmapWipe::BitmapWipeOfFile(folder + name));
}

namespace {
// Made on first use, so no start-up order matters, and held by a reference of its own: a shared
// object nobody refers to is an orphan, which the program's end deletes while this would still
// point at it. The program lets it go at its end, before the libraries and the message log go; a
// later use makes a new one. The holder itself is never destroyed, so no destructor runs after
// those have gone.
RefPtr<Dib>& FrameHolder() {
    static RefPtr<Dib>* holder = new RefPtr<Dib>;
    return *holder;
}
}  // namespace

// The returned reference is not counted. It holds until FreeTransitionFrameDib lets the object go,
// so fetch it anew rather than storing it.
Dib& TransitionFrameDib() {
    RefPtr<Dib>& frame = FrameHolder();
    if (!frame)
        frame = RefPtr<Dib>(new Dib);
    return *frame;
}

// Does nothing when no frame was made, and does not make one just to free it, so it can be called
// repeatedly.
void FreeTransitionFrameDib() {
    RefPtr<Dib>& frame = FrameHolder();
    if (!frame)
        return;
    frame->Free();
    frame = RefPtr<Dib>();
}

// Refills the same shared object, so references to it stay valid. A failure at any step leaves the
// frame freed rather than showing the former picture.
BOOL LoadTransitionFrameDib(LPCTSTR name) {
    Dib& frame = TransitionFrameDib();
    Dib skin;
    if (!skin.LoadResource(name) || !skin.GetBits()) {
        frame.Free();
        return FALSE;
    }
    if (!frame.Create(skin.Width(), skin.Height(), skin.BitCount())) {
        frame.Free();
        return FALSE;
    }
    // The info size less the 40-byte header is the colour table: 256 colours of 4 bytes give 1064
    // - 40 = 1024. The sizes must match, or the copy could run past the frame's own table.
    if (const int colours = skin.InfoSize() - 40; colours > 0 && frame.InfoSize() == skin.InfoSize())
        std::memcpy(frame.GetColors(), skin.GetColors(), static_cast<size_t>(colours));
    if (!frame.Copy(skin)) {
        frame.Free();
        return FALSE;
    }
    frame.SetColorUse(skin.GetColorUse());
    return TRUE;
}

// The two samples are loaded once and shared by all entries, and must exist before the catalogue
// is built.
TransitionAlbum::TransitionAlbum(CWnd* parent)
    : Album(809, 0, parent),
      m_sampleA(Sample("PLAYER_TRANSITION_A", "PLAYER_TRANSITION_AA")),
      m_sampleB(Sample("PLAYER_TRANSITION_B", "PLAYER_TRANSITION_BB")) {}

TransitionAlbum::~TransitionAlbum() = default;

// The frame picture and the list are ready before the base class sets up the dialog. A missing
// layout costs only the caption.
BOOL TransitionAlbum::OnInitDialog() {
    m_frame.LoadResource("ALBUM_SNAPSHOT_TRANSITION");
    BuildTransitionCatalogue();
    Album::OnInitDialog();
    SetWindowText("TransitionAlbum");
    if (ScreenLayout* layout = GetScreenLayout()) {
        // A copy, so the layout's own rectangle stays unchanged. The caption moves down 4 and
        // grows by 10: 100 to 120 becomes 104 to 134.
        CRect place(*layout->GetTapeAlbumControl1207Rect());
        place.top += 4;
        place.bottom += 14;
        // Created without WS_VISIBLE, so background and font are in place before it is shown.
        if (m_caption.Create("", WS_CHILD, place, this, 1208)) {
            m_caption.SetBackground(place, &m_background);
            if (Fonts* fonts = GetFonts())
                m_caption.m_pFont = fonts->GetSansSerif10();
            m_caption.ShowWindow(SW_SHOW);
            m_caption.SetWindowText(LoadResString(50354));
        }
    }
    return TRUE;
}

int TransitionAlbum::GetRows() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? layout->GetTransitionAlbumRows() : Album::GetRows();
}

int TransitionAlbum::GetColumns() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? layout->GetTransitionAlbumColumns() : Album::GetColumns();
}

// Rows and columns fall back to the base class without a layout; this and the next three calls
// answer with zeros.
CRect TransitionAlbum::GetPictureRect() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? CRect(*layout->GetTransitionAlbumRect1()) : CRect(0, 0, 0, 0);
}

CRect TransitionAlbum::GetTextRect() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? CRect(*layout->GetTransitionAlbumRect2()) : CRect(0, 0, 0, 0);
}

// Spacing is the layout's second size and the origin its first.
CSize TransitionAlbum::GetSnapshotSpacing() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? layout->GetTransitionAlbumSize2() : CSize(0, 0);
}

CSize TransitionAlbum::GetSnapshotOrigin() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? layout->GetTransitionAlbumSize1() : CSize(0, 0);
}

void TransitionAlbum::PreviewSelection(BOOL play) {
    if (!play)
        return;
    if (Player* player = GetPlayer())
        player->PlayPreview();
}

// The new list may be shorter, so the page shown before may no longer exist.
void TransitionAlbum::Refresh() {
    BuildTransitionCatalogue();
    SetPage(0);
}

// The member hides the free function of the same name, so the leading colons are needed to reach
// it.
void TransitionAlbum::BuildTransitionCatalogue() {
    ::BuildTransitionCatalogue(*m_clips, [this](Transition* transition) { AddEntry(transition); });
}

void TransitionAlbum::AddFolderWipes() {
    ::AddFolderWipes([this](Transition* transition) { AddEntry(transition); });
}

// The sign of strcmp is reduced to -1, 0 or 1. "Zoom" sorts before "arc", since Z is 90 and a is
// 97.
int TransitionAlbum::CompareNames(const CString& a, const CString& b) {
    const int order = std::strcmp(a, b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// An album without a window is passed over, as OnInitDialog builds its catalogue when the window
// comes up.
void TransitionAlbum::RefreshExisting() {
    Library* library = GetLibrary(0);
    TransitionAlbum* album = library ? library->GetTransitionAlbum(FALSE) : NULL;
    if (album && album->GetSafeHwnd())
        album->Refresh();
}

// The reference taken first holds the transition while sample A's clip is made, before it has a
// clip of its own. Counting from 0, entry n puts its transition at clip 3n + 1.
void TransitionAlbum::AddEntry(Transition* transition) {
    RefPtr<Transition> keep(transition);
    Settings* settings = GetSettings();
    const int d = settings ? settings->GetTransitionDuration() : 0;
    Asset* assets[3] = {m_sampleA, transition, m_sampleB};
    // A setting of 30 gives 60, 30 and 60. Without settings all three are 0.
    const int durations[3] = {2 * d, d, 2 * d};
    for (int i = 0; i < 3; i++) {
        RefPtr<Clip> clip(new Clip(RefPtr<Asset>(assets[i]), 0, 1));
        clip->SetDuration(durations[i]);
        m_clips->AddTail(clip);
    }
}
