#include "content/FolderAlbum.h"

#include "shell/Fonts.h"
#include "shell/PathUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

void CreateFolderControls(Album* album, XStatic& label, UINT labelId, DibButton& button, UINT buttonId) {
    if (ScreenLayout* layout = GetScreenLayout()) {
        CRect place(*layout->GetTapeAlbumControl1207Rect());
        place.top += 4;
        place.bottom += 14;
        // The label reaches down over the first row of cells (the sound album's third among
        // them); it paints only where no cell lies, so that the cells show whole.
        if (label.Create("", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, place, album, labelId)) {
            label.SetBackground(place, &album->GetBackground());
            if (Fonts* fonts = GetFonts())
                label.m_pFont = fonts->GetSansSerif10();
        }
    }
    if (button.Create("ALBUM_OPEN_", WS_CHILD | BS_OWNERDRAW, CRect(0, 0, 1, 1), album, buttonId)) {
        button.Initialize(1, DibButton::kindNamed);
        if (ScreenLayout* layout = GetScreenLayout())
            button.SetWindowPos(NULL, layout->GetGraphicAlbumControl1210Rect()->left,
                                layout->GetGraphicAlbumControl1210Rect()->top, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

CString FolderLabelText(const CString& path, UINT emptyId) {
    if (path.IsEmpty())
        return LoadResString(emptyId);
    CString text = PathToFolder(path);
    RemoveBackslash(text);
    return text;
}

BOOL ForEachFolderFile(const CString& path,
                       const std::function<void(const CString& full, const CString& extension)>& visit) {
    if (path.IsEmpty())
        return FALSE;
    CString folder = PathToFolder(path);
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA(folder + "*.*", &found);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    // Every entry is examined, the first one the search gives included: in a root folder the
    // first file is a file like the others.
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString name = found.cFileName;
        visit(folder + name, PathToExtension(name));
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    return TRUE;
}
