// The editor's link to the title library. The library itself is not linked yet: there is no titler
// object, GetTitler answers null and every title function of the pictures takes its failure path.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"

class Titler : public CCmdTarget {
    DECLARE_DYNCREATE(Titler)
public:
    Titler() = default;
    ~Titler() override = default;

    // 1 when the file opens and starts with the title tag "vtl ".
    int IsTitleFile(LPCTSTR path);
    // Renders the title (or its key, 8 bits) into the picture; 0 without the title library.
    int RenderToDib(Dib& picture, LPCTSTR path, int width, int height, int bitCount);
    int RenderAlphaToDib(Dib& key, LPCTSTR path, int width, int height);
    // The title file extension, string 50432.
    static CString GetDefaultTitleName();
};

// The application's titler, made by the main view; null while there is none.
Titler* GetTitler();
