// Owns a Video for Windows DrawDib handle for fast drawing of video frames.
#pragma once
#include <afxwin.h>

#include <vfw.h>

class DrawDib {
public:
    DrawDib();
    ~DrawDib();

    // Draws the source rectangle of the packed picture into the destination rectangle of the
    // context (none when dc is null); answers what the DrawDib service answers.
    BOOL Draw(CDC* dc, const RECT& destination, const BITMAPINFOHEADER* header, const void* bits,
              const RECT& source, UINT flags);

    HDRAWDIB GetHandle() const { return m_hDrawDib; }

    DrawDib(const DrawDib&) = delete;
    DrawDib& operator=(const DrawDib&) = delete;

private:
    HDRAWDIB m_hDrawDib;
};
