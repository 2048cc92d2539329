// MINIPIC_BUTTON: a button showing a miniature of a title document's thumbnail or of a picture
// file. The miniature is kept while the file's path and modification time stay the same. Any file
// may be named: a document header or picture that cannot be read gives no miniature.
#pragma once
#include <afx.h>

#include "app/OWNERDRAW_BUTTON.h"
#include "imaging/FBUF.h"
#include "imaging/RGBA.h"
#include "lang/KPTR.h"

class MINIPIC_BUTTON : public OWNERDRAW_BUTTON {
    DECLARE_DYNAMIC(MINIPIC_BUTTON)
public:
    MINIPIC_BUTTON();
    // A new path, or the same one changed on disk, drops the miniature.
    void SetFile(const char* path);
    CString GetPath() const { return m_path; }
    // Renders the miniature over the window colour when none is cached.
    int Refresh();
    // The picture of the file fitted to the target; background null leaves the margins clear.
    // 1 when a picture was drawn.
    int RenderInto(FBUF* target, const RGBA* background);
    FBUF* GetMiniature() const { return m_miniature; }

    KCOLOR* GetColorAt(WPARAM, LPARAM packedPoint) override;
    void DrawFace() override;

private:
    CString m_path;
    KPTR<FBUF> m_miniature;
    CTime m_fileTime;
};
