#include "views/ClipSnapshot.h"

#include "media/Player.h"
#include "model/Asset.h"
#include "model/ClipList.h"
#include "model/DibScale.h"
#include "model/Movie.h"
#include "model/MovieSelectViaMouseCommand.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "views/MovieView.h"
#include "views/MovieWnd.h"
#include "views/Storyboard.h"

BEGIN_MESSAGE_MAP(ClipSnapshot, Snapshot)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

namespace {

CRect PictureRect() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? CRect(*layout->GetClipSnapshotRect1()) : CRect(0, 0, 0, 0);
}

}  // namespace

BOOL ClipSnapshot::IsPictureValid() {
    return m_bPictureValid && static_cast<int>(IsShownSelected()) == m_nDrawnShownState;
}

void ClipSnapshot::RenderPicture() {
    if (!m_clip || !m_clip->GetAsset())
        return;
    CRect rect = PictureRect();
    int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0)
        return;
    m_clip->EnsurePicon(rect);
    if (!m_picture.GetBits() || m_picture.Width() != w)
        m_picture.Create(w, h, 24);
    Dib* picon = m_clip->GetPicon();
    if (!picon || picon->Width() <= 0)
        return;
    if (picon->Width() == w) {
        m_picture.Copy(*picon);
        return;
    }
    Dib scaled;
    scaled.Create(w, h, 24);
    DibScale(&scaled, picon, 0);
    m_picture.Copy(scaled);
}

void ClipSnapshot::ComposeFrame() {
    if (!m_clip || !m_clip->GetAsset())
        return;
    CRect client;
    GetClientRect(&client);
    if (!m_frame.GetBits() || m_frame.Width() != client.Width())
        m_frame.CreateDIBSection(client.Width(), client.Height(), 24);
    m_nDrawnShownState = IsShownSelected();
    Asset* asset = m_clip->GetAsset();
    Dib* frame = m_nDrawnShownState ? asset->GetSelectedFrameDib() : asset->GetFrameDib();
    if (!frame)
        return;
    m_frame.Copy(*frame);
    if (m_picture.GetBits()) {
        CRect rect = PictureRect();
        m_frame.Copy(m_picture, &rect);
    }
}

void ClipSnapshot::OnPaint() {
    CPaintDC dc(this);
    if (!m_bPictureValid) {
        RenderPicture();
    }
    if (!IsPictureValid()) {
        ComposeFrame();
        m_bPictureValid = TRUE;
    }
    if (m_frame.GetBits())
        m_frame.Draw(&dc);
    if (m_nNumber < 0)
        return;
    CString text;
    text.Format("%d", m_nNumber + 1);
    CFont* old = NULL;
    if (Fonts* fonts = GetFonts())
        old = dc.SelectObject(fonts->GetArial14());
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    CPoint centre(0, 0);
    if (ScreenLayout* layout = GetScreenLayout())
        centre = *layout->GetClipSnapshotRect3();
    CSize size = dc.GetTextExtent(text);
    dc.TextOut(centre.x - size.cx / 2, centre.y - size.cy / 2, text);
    if (old)
        dc.SelectObject(old);
    DrawWorm(&dc);
}

int ClipSnapshot::WormWidth(int width, Timecode t, Timecode d) {
    if (t < 0 || t >= d || d <= 0)
        return -1;
    int filled = static_cast<int>(width * static_cast<double>(t.GetValue()) / d.GetValue() + 0.5);
    return filled < 2 ? 2 : filled;
}

void ClipSnapshot::DrawWorm(CDC* dc) {
    Movie* movie = Movie::GetCurrent();
    ScreenLayout* layout = GetScreenLayout();
    MovieWnd* wnd = GetMovieWnd();
    if (!m_clip || !m_clip->IsHighlighted() || !movie || !layout || !wnd)
        return;
    CRect worm(*layout->GetClipSnapshotRect2());
    int filled = WormWidth(worm.Width(), movie->GetPlayerTime() - m_clip->GetStart(), m_clip->GetDuration());
    if (filled < 0)
        return;
    Storyboard* board = wnd->GetStoryboard();
    Dib& foreground = board->m_wormForeground;
    Dib& background = board->m_wormBackground;
    DibSection& image = board->m_wormImage;
    if (!image.GetBits() || image.Width() != worm.Width())
        image.CreateDIBSection(worm.Width(), worm.Height(), 24);
    if (background.Width() > 0)
        image.Copy(background);
    if (foreground.Width() > 0) {
        CRect part(0, 0, filled, worm.Height());
        image.Copy(foreground, &part);
    }
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* oldBitmap = memory.SelectObject(CBitmap::FromHandle(image.GetBitmap()));
    CFont* oldFont = NULL;
    if (Fonts* fonts = GetFonts())
        oldFont = memory.SelectObject(fonts->GetArial14());
    CString text;
    text.Format("%d", m_nNumber + 1);
    memory.SetTextColor(RGB(0, 0, 0));
    memory.SetBkMode(TRANSPARENT);
    CSize size = memory.GetTextExtent(text);
    memory.TextOut(worm.Width() / 2 - size.cx / 2, worm.Height() / 2 - size.cy / 2, text);
    if (oldFont)
        memory.SelectObject(oldFont);
    memory.SelectObject(oldBitmap);
    image.Draw(dc, &worm);
}

void ClipSnapshot::OnLButtonDown(UINT flags, CPoint) {
    MovieView* view = GetMovieView();
    ClipList* clips = Movie::GetCurrentClipList();
    if (!view || !clips || m_nIndex < 0)
        return;
    // The press shows what the click would select; the drag carries those clips.
    view->SelectViaMouse(m_nIndex, flags, TRUE);
    RefPtr<ClipList> marked(new ClipList);
    marked->CreateSelectedList(*clips, TRUE, TRUE);
    COleDataSource* source = marked->CopyToDataSource(Movie::GetClipboardFormat());
    if (CWnd* main = AfxGetMainWnd())
        main->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DROPEFFECT effect = DROPEFFECT_NONE;
    DropSource dropSource;
    CRect start;
    GetWindowRect(&start);
    if (source) {
        DROPEFFECT allowed = ((flags & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE) | DROPEFFECT_SCROLL;
        effect = source->DoDragDrop(allowed, &start, &dropSource);
    }
    if (ZandorApp* app = GetApp())
        app->SetMovieTitleBarText(CString());
    bool selected = m_clip && m_clip->IsSelected();
    if (effect == DROPEFFECT_NONE && (!selected || !dropSource.m_bDragStarted))
        MovieSelectViaMouseCommand(m_nIndex, flags, -1).Execute(TRUE);
    if (source)
        source->InternalRelease();
}

void ClipSnapshot::OnContextMenu(CWnd*, CPoint point) {
    if (Player* player = GetPlayer())
        player->Stop();
    // The menu acts on the clip under the mouse: an unselected one is selected first.
    if (m_clip && !m_clip->IsSelected())
        MovieSelectViaMouseCommand(m_nIndex, 0, -1).Execute(TRUE);
    CMenu menu;
    if (!menu.LoadMenu(109))
        return;
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, AfxGetMainWnd());
    menu.DestroyMenu();
}
