#include "content/TransitionAlbum.h"

#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"

IMPLEMENT_DYNAMIC(TransitionAlbum, Album)

namespace {

// The catalogue's plain transitions in album order: type and name id; the last four (the pushes,
// which the box cannot make) only without the make-tape constraints.
const struct {
    int type;
    int nameId;
} kCatalogue[] = {{2, 6300}, {1, 6301}, {5, 6307},  {7, 6303},  {4, 6305},  {6, 6309},  {8, 6306},
                  {9, 6308}, {10, 6304}, {11, 6302}, {13, 6329}, {15, 6330}, {12, 6331}, {14, 6328}};
const int kPushes = 4;

GraphicAsset* Sample(const char* palettised, const char* trueColour) {
    CClientDC screen(NULL);
    const bool palette = (screen.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) != 0;
    RefPtr<Dib> picture(new Dib);
    picture->LoadResource(palette ? palettised : trueColour);
    return GraphicAsset::GraphicAssetOfDib(picture);
}

}  // namespace

TransitionAlbum::TransitionAlbum(CWnd* parent)
    : Album(809, 0, parent),
      m_sampleA(Sample("PLAYER_TRANSITION_A", "PLAYER_TRANSITION_AA")),
      m_sampleB(Sample("PLAYER_TRANSITION_B", "PLAYER_TRANSITION_BB")) {}

TransitionAlbum::~TransitionAlbum() = default;

BOOL TransitionAlbum::OnInitDialog() {
    m_frame.LoadResource("ALBUM_SNAPSHOT_TRANSITION");
    BuildTransitionCatalogue();
    Album::OnInitDialog();
    SetWindowText("TransitionAlbum");
    if (ScreenLayout* layout = GetScreenLayout()) {
        CRect place(*layout->GetTapeAlbumControl1207Rect());
        place.top += 4;
        place.bottom += 14;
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

CRect TransitionAlbum::GetPictureRect() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? CRect(*layout->GetTransitionAlbumRect1()) : CRect(0, 0, 0, 0);
}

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
        player->Play();
}

void TransitionAlbum::Refresh() {
    BuildTransitionCatalogue();
    SetPage(0);
}

void TransitionAlbum::BuildTransitionCatalogue() {
    m_clips->RemoveAll();
    Settings* settings = GetSettings();
    const bool constraints = settings && settings->GetMakeTapeConstraints();
    const int count = static_cast<int>(sizeof kCatalogue / sizeof kCatalogue[0]) - (constraints ? kPushes : 0);
    for (int i = 0; i < count; i++)
        AddEntry(Transition::TransitionOfType(kCatalogue[i].type, kCatalogue[i].nameId));
    m_clips->FixTimes(NULL, 0, 0, 0);
}

void TransitionAlbum::AddEntry(Transition* transition) {
    RefPtr<Transition> keep(transition);
    Settings* settings = GetSettings();
    const int d = settings ? settings->GetTransitionDuration() : 0;
    Asset* assets[3] = {m_sampleA, transition, m_sampleB};
    const int durations[3] = {2 * d, d, 2 * d};
    for (int i = 0; i < 3; i++) {
        RefPtr<Clip> clip(new Clip(RefPtr<Asset>(assets[i]), 0, 1));
        clip->SetDuration(durations[i]);
        m_clips->AddTail(clip);
    }
}
