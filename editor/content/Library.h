// The library window (dialog template 827), host of the albums. Until the albums join, it holds
// one current album page.
#pragma once
#include <afxwin.h>
#include <memory>

class Album;
class ClipList;

class Library : public CWnd {
public:
    explicit Library(CWnd* parent = NULL);
    ~Library() override;

    void Show(int show) {
        m_bShown = show;
        if (GetSafeHwnd())
            ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
    Album* GetCurrentAlbum() const { return m_album.get(); }

    BOOL m_bShown = FALSE;

private:
    std::unique_ptr<Album> m_album;
};

// The library; null without a main view (create 0) - only the main view makes one.
Library* GetLibrary(int create);
// The library's current album page, and its clip list; null without a library.
Album* GetCurrentAlbum();
ClipList* GetCurrentAlbumClipList();
// Registers and returns "ZandorLibraryClipList"; its payload is a clip-list body.
CLIPFORMAT GetLibraryClipboardFormat();
