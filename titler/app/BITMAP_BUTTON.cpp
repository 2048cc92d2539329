/*
 * An owner-drawn button that shows a bitmap, with an optional second one for the checked state.
 * The Create variants first set up the base button and then load by name or by resource id;
 * loading also sizes the button to the picture. BeginPaint selects the bitmap that fits the state.
 * The object owns both bitmaps and deletes them on replacement and destruction.
 */
#include "app/BITMAP_BUTTON.h"

#include "lang/KStrings.h"

IMPLEMENT_DYNAMIC(BITMAP_BUTTON, OWNERDRAW_BUTTON)

namespace {

HBITMAP LoadNamed(LPCTSTR name) { return ::LoadBitmapA(AfxFindResourceHandle(name, RT_BITMAP), name); }

HBITMAP LoadById(int id) {
    LPCTSTR name = MAKEINTRESOURCE(id);
    return ::LoadBitmapA(AfxFindResourceHandle(name, RT_BITMAP), name);
}

SIZE SizeOf(HBITMAP bitmap) {
    BITMAP info{};
    ::GetObjectA(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

}  // namespace

BITMAP_BUTTON::~BITMAP_BUTTON() {
    FreeDrawing();
    FreeBitmaps();
}

void BITMAP_BUTTON::FreeBitmaps() {
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
    if (m_checkedBitmap)
        ::DeleteObject(m_checkedBitmap);
    m_bitmap = m_checkedBitmap = nullptr;
}

BOOL BITMAP_BUTTON::CreateNamed(int id, CWnd* parent, int style, LPCTSTR bitmapName) {
    if (!OWNERDRAW_BUTTON::Create(id, parent, style, nullptr))
        return FALSE;
    return LoadBitmaps(bitmapName);
}

BOOL BITMAP_BUTTON::CreateFromText(int id, CWnd* parent, int style) {
    CString text;
    // The bitmap name is the text of the control that already has this id in the parent. Without
    // one the name stays empty and the load fails.
    if (CWnd* item = parent ? parent->GetDlgItem(id) : nullptr)
        item->GetWindowText(text);
    return CreateNamed(id, parent, style, text);
}

BOOL BITMAP_BUTTON::CreateWithIds(int id, CWnd* parent, int style, int bitmapId, int checkedId) {
    if (!OWNERDRAW_BUTTON::Create(id, parent, style, nullptr))
        return FALSE;
    return LoadBitmapIds(bitmapId, checkedId);
}

BOOL BITMAP_BUTTON::LoadBitmaps(LPCTSTR name) {
    HBITMAP bitmap = name && *name ? LoadNamed(name) : nullptr;
    if (!bitmap) {
        debug_printf("Failed to load bitmap %s \n", name ? name : "");
        return FALSE;
    }
    // The old picture goes only after the new one has loaded, so a bad name leaves the button as
    // it was.
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
    m_bitmap = bitmap;
    m_bitmapName = name;
    const SIZE size = SizeOf(bitmap);
    SizeToPicture(size.cx, size.cy);
    if (m_checkedBitmap)
        ::DeleteObject(m_checkedBitmap);
    // The checked picture is optional and found by suffix: "PLAY" looks for "PLAY_CHK".
    m_checkedBitmap = LoadNamed(m_bitmapName + "_CHK");
    if (m_checkedBitmap)
        m_style |= ODB_NO_DITHER;
    return TRUE;
}

BOOL BITMAP_BUTTON::LoadBitmapIds(int id, int checkedId) {
    // Unlike loading by name, this drops the old pictures first; id 0 therefore clears the button
    // and counts as success.
    FreeBitmaps();
    m_bitmapId = id;
    m_checkedBitmapId = checkedId;
    if (id == 0)
        return TRUE;
    m_bitmap = LoadById(id);
    if (!m_bitmap) {
        debug_printf("Failed to load bitmap with id %d \n", id);
        return FALSE;
    }
    const SIZE size = SizeOf(m_bitmap);
    SizeToPicture(size.cx, size.cy);
    if (checkedId) {
        m_checkedBitmap = LoadById(checkedId);
        if (m_checkedBitmap)
            m_style |= ODB_NO_DITHER;
    }
    return TRUE;
}

void BITMAP_BUTTON::SetBitmapIds(int id, int checkedId) {
    LoadBitmapIds(id, checkedId);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void BITMAP_BUTTON::BeginPaint(LPDRAWITEMSTRUCT item) {
    OWNERDRAW_BUTTON::BeginPaint(item);
    // A checked button without a checked picture falls back to the normal one.
    HBITMAP picture = ((m_drawState & ODS_CHECKED) && m_checkedBitmap) ? m_checkedBitmap : m_bitmap;
    if (picture && m_pictureDC)
        ::SelectObject(m_pictureDC, picture);
}
