/*
 * Opens a DrawDib handle on construction, closes it on destruction and draws frames through it in
 * between.
 */
#include "model/DrawDib.h"

#include "shell/MessageLog.h"

DrawDib::DrawDib() : m_hDrawDib(::DrawDibOpen()) {}

DrawDib::~DrawDib() {
    if (m_hDrawDib)
        ::DrawDibClose(m_hDrawDib);
}

BOOL DrawDib::Draw(CDC* dc, const RECT& destination, const BITMAPINFOHEADER* header, const void* bits,
                   const RECT& source, UINT flags) {
    // The service wants widths and heights, not edges: left 10 and right 330 give 320. Its
    // parameters are not const, hence the casts.
    BOOL ok = ::DrawDibDraw(m_hDrawDib, dc ? dc->GetSafeHdc() : NULL, destination.left, destination.top,
                            destination.right - destination.left, destination.bottom - destination.top,
                            const_cast<BITMAPINFOHEADER*>(header), const_cast<void*>(bits), source.left,
                            source.top, source.right - source.left, source.bottom - source.top, flags);
    if (!ok)
        LogMessage("DrawDibDraw failed\n");
    return ok;
}
