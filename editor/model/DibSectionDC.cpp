/*
 * Sets up a memory context around a picture's bitmap and takes it down again. The constructor
 * creates the context, attaches it to the CDC base and selects the bitmap; the destructor takes
 * the bitmap out and deletes the context. In between, the text and visibility overrides hand m_hDC
 * directly to GDI.
 */
#include "model/DibSectionDC.h"

inline namespace KAVLO_DIB_NS {

DibSectionDC::DibSectionDC(DibSection& picture, CDC* reference) : m_hOldBitmap(NULL), m_hOldPalette(NULL) {
    HDC ref = reference ? reference->GetSafeHdc() : ::GetDC(NULL);
    if (CPalette* palette = DibSection::ProgramPalette()) {
        m_hOldPalette = ::SelectPalette(ref, static_cast<HPALETTE>(palette->GetSafeHandle()), TRUE);
        ::RealizePalette(ref);
    }
    HDC memory = ::CreateCompatibleDC(ref);
    if (memory) {
        Attach(memory);
        // While one DibSectionDC holds the bitmap, a second one on the same picture gets NULL here
        // and does not draw into it.
        m_hOldBitmap = ::SelectObject(memory, picture.GetBitmap());
    }
    if (!reference)
        ::ReleaseDC(NULL, ref);
}

DibSectionDC::~DibSectionDC() {
    if (!m_hDC)
        return;
    // GDI will not delete a bitmap that is still selected, so it has to leave the context before
    // its owner can free the section.
    if (m_hOldBitmap)
        ::SelectObject(m_hDC, m_hOldBitmap);
    if (m_hOldPalette)
        ::SelectPalette(m_hDC, static_cast<HPALETTE>(m_hOldPalette), TRUE);
    ::DeleteDC(Detach());
}

BOOL DibSectionDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }

BOOL DibSectionDC::RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

BOOL DibSectionDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) {
    return ::TextOutA(m_hDC, x, y, lpszString, nCount);
}

BOOL DibSectionDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                              LPINT lpDxWidths) {
    return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}

CSize DibSectionDC::TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions,
                                  LPINT lpnTabStopPositions, int nTabOrigin) {
    LONG extent = ::TabbedTextOutA(m_hDC, x, y, lpszString, nCount, nTabPositions, lpnTabStopPositions,
                                   nTabOrigin);
    // The width is in the low word and the height in the high one: 0x00100040 is 64 wide and 16
    // high.
    return CSize(LOWORD(extent), HIWORD(extent));
}

int DibSectionDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}

BOOL DibSectionDC::GrayString(CBrush* pBrush, BOOL(CALLBACK* lpfnOutput)(HDC, LPARAM, int), LPARAM lpData,
                              int nCount, int x, int y, int nWidth, int nHeight) {
    return ::GrayStringA(m_hDC, pBrush ? static_cast<HBRUSH>(pBrush->GetSafeHandle()) : NULL, lpfnOutput,
                         lpData, nCount, x, y, nWidth, nHeight);
}

int DibSectionDC::Escape(int nEscape, int nCount, LPCSTR lpszInData, LPVOID lpOutData) {
    return ::Escape(m_hDC, nEscape, nCount, lpszInData, lpOutData);
}

}  // inline namespace KAVLO_DIB_NS
