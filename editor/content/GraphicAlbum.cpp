#include "content/GraphicAlbum.h"

#include "content/GraphicAsset.h"
#include "content/Library.h"
#include "model/Clip.h"
#include "model/FileDib.h"
#include "shell/Fonts.h"
#include "shell/ZandorApp.h"
#include "shell/PathUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TFileDialog.h"
#include "shell/ZandorView.h"
#include "views/GraphicAlbumOpenCommand.h"

IMPLEMENT_DYNAMIC(GraphicAlbum, Album)

BEGIN_MESSAGE_MAP(GraphicAlbum, Album)
    ON_COMMAND(1210, GraphicAlbum::OnOpen)
END_MESSAGE_MAP()

GraphicAlbum::GraphicAlbum(CWnd* parent) : Album(804, 1, parent) {}

GraphicAlbum::~GraphicAlbum() = default;

BOOL GraphicAlbum::OnInitDialog() {
    if (!m_frame.LoadResource("ALBUM_SNAPSHOT_TAPE"))
        return FALSE;
    Album::OnInitDialog();
    SetWindowText("GraphicAlbum");
    if (ScreenLayout* layout = GetScreenLayout()) {
        CRect place(*layout->GetTapeAlbumControl1207Rect());
        place.top += 4;
        place.bottom += 14;
        if (m_folderLabel.Create("", WS_CHILD | WS_VISIBLE, place, this, 1211)) {
            m_folderLabel.SetBackground(place, &m_background);
            if (Fonts* fonts = GetFonts())
                m_folderLabel.m_pFont = fonts->GetSansSerif10();
        }
    }
    if (m_openButton.Create("ALBUM_OPEN_", WS_CHILD | BS_OWNERDRAW, CRect(0, 0, 1, 1), this, 1210)) {
        m_openButton.Initialize(1, DibButton::kindNamed);
        if (ScreenLayout* layout = GetScreenLayout())
            m_openButton.SetWindowPos(NULL, layout->GetGraphicAlbumControl1210Rect()->left,
                                      layout->GetGraphicAlbumControl1210Rect()->top, 0, 0,
                                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    Settings* settings = GetSettings();
    CString path = settings ? settings->GetGraphicFile() : CString();
    SetFolder(path);
    Fill(path);
    SetPage(0);
    return TRUE;
}

void GraphicAlbum::OpenFolder(const CString& path, BOOL select) {
    SetFolder(path);
    Fill(path);
    SetPage(0);
    if (select)
        SelectAlbumClipByName(path, this);
}

void GraphicAlbum::SetFolder(const CString& path) {
    if (Settings* settings = GetSettings())
        settings->SetGraphicFile(path);
    if (path.IsEmpty()) {
        m_folderText = LoadResString(50215);
    } else {
        m_folderText = PathToFolder(path);
        RemoveBackslash(m_folderText);
    }
    if (m_folderLabel.GetSafeHwnd())
        m_folderLabel.SetWindowText(m_folderText);
}

void GraphicAlbum::Fill(const CString& path) {
    CWaitCursor wait;
    m_clips->RemoveAll();
    // No path names no folder (not the working folder).
    if (path.IsEmpty())
        return;
    CString folder = PathToFolder(path);
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA(folder + "*.*", &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    const CString titleExtension = LoadResString(50432);
    Settings* settings = GetSettings();
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString name = found.cFileName;
        CString extension = PathToExtension(name);
        if (!FileDib::IsImageFile(extension))
            continue;
        CString full = folder + name;
        if (titleExtension.IsEmpty() || extension != titleExtension) {
            FileDib trial;
            if (!trial.LoadFromFile(full))
                continue;
        }
        RefPtr<Clip> clip(new Clip(RefPtr<Asset>(GraphicAsset::GraphicAssetNamed(full)), 0, 1));
        clip->SetDuration(settings ? settings->GetGraphicDuration() : 0);
        m_clips->InsertSortedByName(clip);
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    m_clips->FixTimes(NULL, 0, 0, 0);
}

void GraphicAlbum::OnOpen() {
    Settings* settings = GetSettings();
    TFileDialog dialog(TRUE, NULL, settings ? settings->GetGraphicFile() : CString(), OFN_HIDEREADONLY,
                       LoadResString(50216), this);
    const int answer = dialog.DoModal();
    if (ZandorView* view = ZandorView::Get())
        if (view->GetSafeHwnd())
            view->SetFocus();
    if (answer != IDOK)
        return;
    CString path = dialog.GetPathName();
    // The picture must load before its folder replaces the album's.
    BOOL loads = FALSE;
    if (Dib::IsTitleFile(path)) {
        Dib title;
        loads = title.LoadTitle(path, 40, 30, 24);
    } else {
        FileDib picture;
        loads = picture.LoadFromFile(path);
    }
    if (!loads) {
        CString text;
        text.Format(LoadResString(50737), (LPCTSTR)path);
        ShowTextMessage(text, MB_ICONSTOP);
        return;
    }
    GraphicAlbumOpenCommand(path).Execute(TRUE);
}

void GraphicAlbum::ApplyGraphicDuration() {
    Settings* settings = GetSettings();
    const int duration = settings ? settings->GetGraphicDuration() : 0;
    for (POSITION pos = m_clips->GetClips().GetHeadPosition(); pos;)
        m_clips->GetClips().GetNext(pos)->SetDuration(duration);
    m_clips->FixTimes(NULL, 0, 0, 0);
}

GraphicAlbum* GetGraphicAlbum() {
    Library* library = GetLibrary(0);
    return library ? library->GetTitleAlbum(TRUE) : NULL;
}
