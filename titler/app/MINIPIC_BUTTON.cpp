/*
 * Shows the picture of a chosen file as a button face, working from a cached miniature. SetFile
 * drops the cache when the path or file time calls for it, Refresh renders a new one through
 * RenderInto, and DrawFace only copies what is cached. Refresh needs the content rectangle, which
 * is set during painting, so the button must have been drawn once before it does anything.
 * GetColorAt makes its own rendering and leaves the cache alone.
 */
#include "app/MINIPIC_BUTTON.h"

#include "app/COLOR_CONTROLS.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_DOC.h"
#include "app/TarsoGdi.h"
#include "imaging/D4MATRIX.h"
#include "imaging/PICTURE_FILE.h"
#include "imaging/PIXARR.h"
#include "imaging/RGBA.h"
#include "imaging/TRANSFORMER.h"
#include "render/RASTER.h"

IMPLEMENT_DYNAMIC(MINIPIC_BUTTON, OWNERDRAW_BUTTON)

namespace {

// Reads only the header and thumbnail of a title document.
class HEADER_READER : public TARSO_DOC {
public:
    HEADER_READER() { m_docType = 1; }
};

}  // namespace

MINIPIC_BUTTON::MINIPIC_BUTTON() : m_fileTime(1971, 1, 1, 0, 0, 0) {}

void MINIPIC_BUTTON::SetFile(const char* path) {
    const CString name = path ? path : "";
    CFileStatus status{};
    const CTime modified = !name.IsEmpty() && CFile::GetStatus(name, status) ? status.m_mtime : CTime(1971, 1, 1, 0, 0, 0);
    // A file that is missing counts as 1971, which is not newer than any stored time, so the same
    // path keeps its miniature after the file disappears.
    if (name == m_path && m_fileTime >= modified)
        return;
    m_fileTime = modified;
    m_path = name;
    m_miniature = nullptr;
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

int MINIPIC_BUTTON::RenderInto(FBUF* target, const RGBA* background) {
    if (m_path.IsEmpty() || !target || !target->HasPixels())
        return 0;
    KPTR<FBUF> picture;
    HEADER_READER reader;
    // A readable document header settles the matter: without a thumbnail there is no picture, and
    // the file is not tried as a picture file.
    if (reader.ReadHeader(m_path)) {
        KPTR<PIXARR> thumbnail = reader.ReadThumbnail();
        if (thumbnail)
            picture = new FBUF(*thumbnail);
    } else {
        PICTURE_FILE file(m_path);
        file.Probe();
        if (file.kind != PICTURE_FILE::kNotAPicture)
            picture = file.ReadPixels(RASTER::Current());
    }
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0 || !picture->HasPixels())
        return 0;
    D4MATRIX matrix;
    matrix.SetRectMapping(picture->Bounds(), target->Bounds());
    TRANSFORMER fit(picture, target, &matrix, 1, 4, nullptr, background, 1);
    return 1;
}

int MINIPIC_BUTTON::Refresh() {
    // Nothing is cached before the first drawing has placed the content.
    if (m_miniature || ::IsRectEmpty(&m_contentRect))
        return 0;
    const int w = m_contentRect.right - m_contentRect.left, h = m_contentRect.bottom - m_contentRect.top;
    KPTR<FBUF> miniature(new FBUF(std::max(w, 0), std::max(h, 0)));
    const RGBA window = RGBA::FromValue(GetPreference()->GetWindowColor());
    RenderInto(miniature, &window);
    // Cached even when RenderInto drew nothing, so an unreadable file is not opened again until
    // SetFile drops the miniature.
    m_miniature = miniature;
    if (GetSafeHwnd()) {
        Invalidate(FALSE);
        UpdateWindow();
    }
    return 0;
}

KCOLOR* MINIPIC_BUTTON::GetColorAt(WPARAM, LPARAM packedPoint) {
    const int w = m_contentRect.right - m_contentRect.left, h = m_contentRect.bottom - m_contentRect.top;
    POINT point = UnpackColorPoint(packedPoint);
    if (!::PtInRect(&m_contentRect, point))
        return nullptr;
    KPTR<FBUF> fresh(new FBUF(w, h));
    if (!RenderInto(fresh, nullptr))
        return nullptr;
    return new KCOLOR(RGBA::FromValue(fresh->GetPixel(point.x - m_contentRect.left, point.y - m_contentRect.top)));
}

void MINIPIC_BUTTON::DrawFace() {
    // The picture size is used because the content rectangle differs in size between the raised,
    // pressed and checked frames.
    RECT dest = {m_contentRect.left + m_pressOffset.x, m_contentRect.top + m_pressOffset.y, 0, 0};
    dest.right = dest.left + m_pictureSize.cx;
    dest.bottom = dest.top + m_pictureSize.cy;
    if (m_miniature && m_miniature->HasPixels())
        m_miniature->SetDIBitsToDevice(m_drawDC, &dest);
    else
        ::FillRect(m_drawDC, &dest, TarsoBrush(TB_BTNFACE));
}
