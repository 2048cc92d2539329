// BITMAP_BUTTON: an owner-drawn button showing a bitmap of the language library, and a second
// one (the name with "_CHK") when checked, if that exists.
#pragma once
#include "app/OWNERDRAW_BUTTON.h"

class BITMAP_BUTTON : public OWNERDRAW_BUTTON {
    DECLARE_DYNAMIC(BITMAP_BUTTON)
public:
    BITMAP_BUTTON() = default;
    ~BITMAP_BUTTON() override;

    virtual BOOL CreateNamed(int id, CWnd* parent, int style, LPCTSTR bitmapName);
    // The bitmap is the one the dialog item's text names.
    virtual BOOL CreateFromText(int id, CWnd* parent, int style);
    BOOL CreateWithIds(int id, CWnd* parent, int style, int bitmapId, int checkedId);
    BOOL LoadBitmaps(LPCTSTR name);
    BOOL LoadBitmapIds(int id, int checkedId);
    void SetBitmapIds(int id, int checkedId);
    CString GetBitmapName() const { return m_bitmapName; }
    BOOL HasCheckedBitmap() const { return m_checkedBitmap != nullptr; }

    void BeginPaint(LPDRAWITEMSTRUCT item) override;

private:
    void FreeBitmaps();

    HBITMAP m_bitmap = nullptr;
    HBITMAP m_checkedBitmap = nullptr;
    CString m_bitmapName;
    int m_bitmapId = 0;
    int m_checkedBitmapId = 0;
};
