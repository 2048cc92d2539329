/*
 * Draws one album cell in layers and decides when a rubber band reaches it. OnPaint takes the
 * picture from the clip's asset, lays the album's background over the area GetTextRect gives, and
 * writes the title on that. A cell without a clip, asset or picture draws nothing.
 */
#include "views/SoundSnapshot.h"

#include "shell/Fonts.h"
#include "shell/ZandorApp.h"
#include "shell/ScreenLayout.h"
#include "shell/XDC.h"
#include "views/Album.h"

IMPLEMENT_DYNAMIC(SoundSnapshot, AlbumSnapshot)

BEGIN_MESSAGE_MAP(SoundSnapshot, AlbumSnapshot)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL SoundSnapshot::IsCentreInRect(const RECT& rect) {
    if (!GetSafeHwnd())
        return FALSE;
    CRect own;
    GetWindowRect(&own);
    // A cell from 100 to 180 shrinks to 105 to 175, so a band coming from the left misses it when
    // it ends at 105 and meets it at 106.
    own.DeflateRect(5, 5);
    CRect meet;
    return meet.IntersectRect(own, &rect);
}

CRect SoundSnapshot::GetTextRect() {
    CRect text(0, 0, 0, 0);
    if (GetSafeHwnd())
        GetClientRect(&text);
    ScreenLayout* layout = GetScreenLayout();
    CSize offset = layout ? layout->GetSoundSnapshotSize1() : CSize(30, 2);
    text.left = offset.cx;
    text.top = offset.cy;
    return text;
}

void SoundSnapshot::OnPaint() {
    CPaintDC dc(this);
    RefPtr<Clip> clip = GetClip();
    Asset* asset = clip ? clip->GetAsset() : NULL;
    if (!asset)
        return;
    const BOOL selected = IsShownSelected();
    Dib* picture = selected ? asset->GetSelectedFrameDib() : asset->GetFrameDib();
    if (!picture || !picture->GetBits())
        return;
    picture->Draw(&dc);
    CRect text = GetTextRect();
    // The album's background lines up behind the title.
    if (Album* album = GetAlbum()) {
        CRect inAlbum = text;
        MapWindowPoints(album, &inAlbum);
        CPoint from = inAlbum.TopLeft();
        if (album->GetBackground().GetBits())
            album->GetBackground().Draw(&dc, &text, &from);
    }
    CFont* old = NULL;
    if (Fonts* fonts = GetFonts())
        old = dc.SelectObject(fonts->GetArial15());
    XDC::From(&dc)->DrawTextInRect(clip->GetTitle(), text, selected ? 1 : 0);
    // Puts the earlier font back, so that the DC does not end with the shared font still selected.
    if (old)
        dc.SelectObject(old);
}
