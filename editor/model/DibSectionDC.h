// A memory device context with a DibSection selected into it and the program palette realised,
// ready for GDI drawing into the picture. A stack object for one drawing job: it must not outlive
// its section.
#pragma once
#include <afxwin.h>

#include "model/DibSection.h"

inline namespace KAVLO_DIB_NS {

class DibSectionDC : public CDC {
public:
    // Without a reference a client context of the screen stands in while the context is made.
    DibSectionDC(DibSection& picture, CDC* reference = NULL);
    ~DibSectionDC() override;

    // The context has no separate attribute context: these go straight to GDI on its own handle.
    BOOL PtVisible(int x, int y) const override;
    BOOL RectVisible(LPCRECT lpRect) const override;
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) override;
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                    LPINT lpDxWidths) override;
    CSize TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions,
                        LPINT lpnTabStopPositions, int nTabOrigin) override;
    int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) override;
    BOOL GrayString(CBrush* pBrush, BOOL(CALLBACK* lpfnOutput)(HDC, LPARAM, int), LPARAM lpData,
                    int nCount, int x, int y, int nWidth, int nHeight) override;
    int Escape(int nEscape, int nCount, LPCSTR lpszInData, LPVOID lpOutData) override;

    using CDC::DrawText;
    using CDC::ExtTextOut;
    using CDC::PtVisible;
    using CDC::TabbedTextOut;
    using CDC::TextOut;

    DibSectionDC(const DibSectionDC&) = delete;
    DibSectionDC& operator=(const DibSectionDC&) = delete;

private:
    HGDIOBJ m_hOldBitmap;   // selected in the memory context before the section
    HGDIOBJ m_hOldPalette;  // selected in the reference before the program palette
};

}  // inline namespace KAVLO_DIB_NS
