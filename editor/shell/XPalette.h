// The program's palette: the application palette comes from a 256-colour bitmap resource (the
// editor's "PALETTE", the title designer's 222) and is realised as an identity palette on
// 256-colour displays, so that pictures blit without colour translation. Both programs build this
// source.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"

class XPalette : public CPalette {
    DECLARE_DYNAMIC(XPalette)
public:
    XPalette() = default;
    ~XPalette() override;

    // From a bitmap resource of the resource libraries whose colour table has 256 entries.
    BOOL LoadFromResource(LPCTSTR name);
    // 256 entries from the picture's colour table, flags 0.
    BOOL CreateFromDib(const Dib& picture);
    // n grey entries i, i, i with the no-collapse flag; 0 means 256.
    BOOL CreateGreyRamp(int n);
    // Selects the palette and, when another one was selected before, realises it; answers the
    // palette selected before.
    CPalette* SelectInto(CDC* dc, BOOL background);
    // Makes this an identity palette of the system palette; answers the number of entries that
    // realising changed.
    UINT SetSystemPalette(CDC* dc, BOOL background);
    // The system palette with a grey ramp in its free entries.
    BOOL CreateGreyScalePalette(CDC* dc, int levels);

private:
    BOOL Create(const PALETTEENTRY* entries, int count);
};

void SetAppPalette(XPalette* palette);
// The editor's GetAppPalette is among its application's accessors (shell/ZandorApp.h); the title
// designer's is in XPalette.cpp.
XPalette* GetAppPalette();
