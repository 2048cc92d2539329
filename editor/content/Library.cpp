#include "content/Library.h"

#include "shell/ZandorView.h"
#include "views/Album.h"

Library::Library(CWnd*) : m_album(new Album(827)) {}

Library::~Library() = default;

Library* GetLibrary(int) {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pLibrary : NULL;
}

Album* GetCurrentAlbum() {
    Library* library = GetLibrary(0);
    return library ? library->GetCurrentAlbum() : NULL;
}

ClipList* GetCurrentAlbumClipList() {
    Album* album = GetCurrentAlbum();
    return album ? album->GetClipList() : NULL;
}

CLIPFORMAT GetLibraryClipboardFormat() {
    static CLIPFORMAT format = 0;
    if (!format)
        format = static_cast<CLIPFORMAT>(::RegisterClipboardFormat("ZandorLibraryClipList"));
    return format;
}
