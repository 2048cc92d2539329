/*
 * Draws the moving frames of an album drag over the library while refusing every drop. OnDragOver
 * and OnDragLeave share the last drawn offset, because the frames are removed by drawing them
 * again at the same place. Without a drag snapshot in the library nothing is drawn.
 */
#include "content/LibraryDropTarget.h"

#include "content/Library.h"
#include "views/Album.h"
#include "views/AlbumSnapshot.h"

void LibraryDropTarget::DrawFeedback(CWnd* window, CSize offset) {
    Library* library = DYNAMIC_DOWNCAST(Library, window);
    Album* album = library ? library->GetCurrentAlbum() : NULL;
    if (!album || !window->GetSafeHwnd())
        return;
    CClientDC dc(window);
    // The frames are in screen coordinates.
    CPoint origin(0, 0);
    window->ClientToScreen(&origin);
    // With the client area at screen 300, 200 the origin becomes -300, -200, so a frame at screen
    // x 310 lands at client x 10.
    dc.SetViewportOrg(-origin.x, -origin.y);
    for (int i = 0; i < album->GetSnapshotCount(); i++)
        album->DrawSelectionFrame(&dc, offset.cx, offset.cy, album->GetSnapshot(i));
}

DROPEFFECT LibraryDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
    return OnDragOver(window, data, keyState, point);
}

DROPEFFECT LibraryDropTarget::OnDragOver(CWnd* window, COleDataObject*, DWORD, CPoint point) {
    Library* library = DYNAMIC_DOWNCAST(Library, window);
    if (!library || !library->GetDragSnapshot())
        return DROPEFFECT_NONE;
    window->ClientToScreen(&point);
    CSize offset = point - library->GetDragStart();
    // Drawing again at an unchanged offset would erase the frames.
    if (m_bFeedbackShown && offset == m_feedbackOffset)
        return DROPEFFECT_NONE;
    if (m_bFeedbackShown)
        DrawFeedback(window, m_feedbackOffset);
    DrawFeedback(window, offset);
    m_bFeedbackShown = TRUE;
    m_feedbackOffset = offset;
    return DROPEFFECT_NONE;
}

void LibraryDropTarget::OnDragLeave(CWnd* window) {
    if (m_bFeedbackShown)
        DrawFeedback(window, m_feedbackOffset);
    m_bFeedbackShown = FALSE;
    m_feedbackOffset = CSize(0, 0);
}

BOOL LibraryDropTarget::OnDrop(CWnd* window, COleDataObject*, DROPEFFECT, CPoint) {
    // Takes the frames off the window before the drop is refused.
    OnDragLeave(window);
    return FALSE;
}
