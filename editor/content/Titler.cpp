#include "content/Titler.h"

IMPLEMENT_DYNCREATE(Titler, CCmdTarget)

int Titler::IsTitleFile(LPCTSTR path) {
    if (!path || !*path)
        return 0;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return 0;
    char tag[4] = {};
    UINT got = 0;
    try {
        got = file.Read(tag, sizeof tag);
    } catch (CException* e) {
        e->Delete();
    }
    return got == sizeof tag && tag[0] == 'v' && tag[1] == 't' && tag[2] == 'l' && tag[3] == ' ';
}

int Titler::RenderToDib(Dib&, LPCTSTR, int, int, int) { return 0; }

int Titler::RenderAlphaToDib(Dib&, LPCTSTR, int, int) { return 0; }

CString Titler::GetDefaultTitleName() {
    CString text;
    text.LoadString(50432);
    return text;
}

Titler* GetTitler() { return NULL; }
