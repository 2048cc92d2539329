/*
 * Shows the pictures and title files of one folder as clips on an album page. The folder is known
 * by the path of a file in it, kept in the settings: SetFolder stores that path and updates the
 * label, Fill rebuilds the clips from it, and SetPage then returns to the first page. OnOpen lets
 * the user choose another file, checks that it loads and passes it on as a command.
 */
#include "content/GraphicAlbum.h"

#include "content/FolderAlbum.h"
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
    // The label must be created before SetFolder runs, or its first text would not be shown.
    CreateFolderControls(this, m_folderLabel, 1211, m_openButton, 1210);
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
    m_folderText = FolderLabelText(path, 50215);
    // Without a screen layout the label window is never created, so only m_folderText is set then.
    if (m_folderLabel.GetSafeHwnd())
        m_folderLabel.SetWindowText(m_folderText);
}

void GraphicAlbum::Fill(const CString& path) {
    CWaitCursor wait;
    // The old clips go before the search starts, so an empty path or unsearchable folder leaves
    // the album empty.
    m_clips->RemoveAll();
    const CString titleExtension = LoadResString(50432);
    Settings* settings = GetSettings();
    const BOOL searched = ForEachFolderFile(path, [&](const CString& full, const CString& extension) {
        if (!FileDib::IsImageFile(extension))
            return;
        // Files with the title extension are listed without a trial load; other pictures must load
        // to be listed. If the extension string is empty, every picture is tried.
        if (titleExtension.IsEmpty() || extension != titleExtension) {
            FileDib trial;
            if (!trial.LoadFromFile(full))
                return;
        }
        RefPtr<Clip> clip(new Clip(RefPtr<Asset>(GraphicAsset::GraphicAssetNamed(full)), 0, 1));
        clip->SetDuration(settings ? settings->GetGraphicDuration() : 0);
        m_clips->InsertSortedByName(clip);
    });
    if (searched)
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
    // A title file is tried through LoadTitle, any other file through FileDib; either result is
    // used only for this check.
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

// Gives the clips already listed the duration from the settings, without reading the folder again.
// The times are fixed once, after the last clip has changed.
void GraphicAlbum::ApplyGraphicDuration() {
    Settings* settings = GetSettings();
    const int duration = settings ? settings->GetGraphicDuration() : 0;
    for (POSITION pos = m_clips->GetClips().GetHeadPosition(); pos;)
        m_clips->GetClips().GetNext(pos)->SetDuration(duration);
    m_clips->FixTimes(NULL, 0, 0, 0);
}

void GraphicAlbum::SelectCurrent() {
    if (Settings* settings = GetSettings())
        SelectAlbumClipByName(settings->GetGraphicFile(), this);
}

// Returns NULL when there is no library, so callers must test the result.
GraphicAlbum* GetGraphicAlbum() {
    Library* library = GetLibrary(0);
    return library ? library->GetTitleAlbum(TRUE) : NULL;
}
