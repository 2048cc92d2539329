/*
 * Draws one row of the text list. OnPaint builds the row in an off-screen frame, background first
 * and then the columns chosen by the clip's type and track, and copies the finished frame to the
 * window. DrawRowWorm then adds the progress worm directly on the window. The stripes and the
 * worm's images belong to the Textlist and are shared by its rows; without a list the row is drawn
 * without them.
 */
#include "views/TextSnapshot.h"

#include "model/Asset.h"
#include "model/Movie.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"
#include "views/MovieWnd.h"
#include "views/Textlist.h"

BEGIN_MESSAGE_MAP(TextSnapshot, ClipSnapshot)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CString TextSnapshot::Describe(Clip* clip) {
    Asset* asset = clip->GetAsset();
    CString text = asset ? asset->GetTypeName(clip) : CString();
    CString title = clip->GetTitle();
    if (!title.IsEmpty())
        text += ": '" + title + "'";
    return text;
}

void TextSnapshot::OnPaint() {
    // Constructed before the early return below, so that a row without a clip or layout still
    // validates its update region; otherwise WM_PAINT would keep coming.
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    // The flag guards the frame's bitmap, not the text: Textlist clears it on refilling, and the
    // columns are drawn anew at each paint.
    if (!m_bPictureValid || !m_frame.GetBits()) {
        m_frame.CreateDIBSection(client.Width(), client.Height(), 8, TRUE);
        m_bPictureValid = TRUE;
    }
    ScreenLayout* layout = GetScreenLayout();
    if (!m_clip || !m_clip->GetAsset() || !layout)
        return;
    CDC dc;
    dc.CreateCompatibleDC(&paint);
    CBitmap* oldBitmap = dc.SelectObject(CBitmap::FromHandle(m_frame.GetBitmap()));
    CFont* oldFont = NULL;
    if (Fonts* fonts = GetFonts())
        oldFont = dc.SelectObject(fonts->GetArial15());
    XDC* x = XDC::From(&dc);
    bool shown = IsShownSelected() != FALSE;
    if (shown) {
        dc.FillSolidRect(&client, layout->GetTextSnapshotColor9());
    } else if (Textlist* list = GetMovieWnd() ? GetMovieWnd()->GetTextlist() : NULL) {
        // The list's stripes show through.
        CRect place;
        // The row's place in the list's client area picks the matching piece of the background: a
        // row at y 60 takes the stripes from y 60 down.
        GetWindowRect(&place);
        list->ScreenToClient(&place);
        if (list->m_background.GetBits()) {
            CPoint origin = place.TopLeft();
            m_frame.Copy(list->m_background, NULL, &origin);
        }
    }
    int type = m_clip->GetAssetType(), track = m_clip->GetTrack();
    COLORREF black = layout->GetTextSnapshotColor2();
    COLORREF colour = black;
    const RECT* description = layout->GetTextSnapshotRect2();
    bool number = false, tape = false, show = true;
    // Type and track pick the colour, the description column and the optional fields. Type 3 off
    // tracks 0 and 1, and types not listed, leave the bare background.
    switch (type) {
    case 1:
        colour = track == 0 ? layout->GetTextSnapshotColor3() : layout->GetTextSnapshotColor5();
        description = track == 0 ? layout->GetTextSnapshotRect2() : layout->GetTextSnapshotRect5();
        break;
    case 2:
        number = true;
        tape = true;
        break;
    case 3:
        show = track == 0 || track == 1;
        number = true;
        colour = layout->GetTextSnapshotColor4();
        description = track == 0 ? layout->GetTextSnapshotRect2() : layout->GetTextSnapshotRect5();
        break;
    case 4:
    case 5:
    case 6:
    case 8:
        tape = true;
        colour = layout->GetTextSnapshotColor6();
        description = layout->GetTextSnapshotRect5();
        break;
    default:
        show = false;
    }
    if (show) {
        COLORREF back = shown ? layout->GetTextSnapshotColor9() : layout->GetTextSnapshotColor7();
        COLORREF text = shown ? layout->GetTextSnapshotColor8() : colour;
        // Numbers count from 0 and are negative for a row without one, so 0 is shown as 1.
        if (number && m_nNumber >= 0) {
            CString n;
            n.Format("%d", m_nNumber + 1);
            // The number point is the rectangle's top-left corner: the number ends there.
            const RECT& r = *layout->GetTextSnapshotRect1();
            dc.SetTextColor(black);
            dc.SetBkMode(TRANSPARENT);
            CSize size = dc.GetTextExtent(n);
            dc.TextOut(r.left - size.cx, r.top, n);
        }
        x->DrawColorTextInRect(Describe(m_clip), *description, text, back);
        if (tape && m_clip->GetTapePosition() != 0)
            x->DrawColorTextInRect(m_clip->GetTapePosition().FormatShort(), *layout->GetTextSnapshotRect7(), text,
                                   back);
        x->DrawColorTextInRect(m_clip->GetDuration().FormatShort(), *layout->GetTextSnapshotRect8(), text, back);
        x->DrawColorTextInRect(m_clip->GetStart().FormatShort(), *layout->GetTextSnapshotRect9(),
                               shown ? text : black, back);
    }
    if (oldFont)
        dc.SelectObject(oldFont);
    // GDI lets a bitmap be selected into one device context at a time, so the frame is released
    // from dc before it is drawn.
    dc.SelectObject(oldBitmap);
    m_frame.Draw(&paint);
    DrawRowWorm(&paint);
}

void TextSnapshot::DrawRowWorm(CDC* dc) {
    Movie* movie = Movie::GetCurrent();
    ScreenLayout* layout = GetScreenLayout();
    Textlist* list = GetMovieWnd() ? GetMovieWnd()->GetTextlist() : NULL;
    if (!m_clip || !IsShownSelected() || m_clip->GetTrack() != 0 || !movie || !layout || !list)
        return;
    const int type = m_clip->GetAssetType();
    if (type != 2 && type != 3)
        return;
    CRect worm(*layout->GetTextlistWormRect());
    // Textlist invalidates just the worm's rectangle as the player moves, so this runs again with
    // the new time since the clip's start.
    int filled = WormWidth(worm.Width(), movie->GetPlayerTime() - m_clip->GetStart(), m_clip->GetDuration());
    if (filled < 0)
        return;
    // The number ends at the number point, taken inside the worm.
    const RECT& point = *layout->GetTextSnapshotRect1();
    Fonts* fonts = GetFonts();
    ComposeWorm(dc, worm, filled, list->GetWormImage(), list->GetWormForeground(), list->GetWormBackground(),
                fonts ? fonts->GetArial15() : NULL, CPoint(point.left - worm.left, point.top - worm.top), true);
}
