#include "content/SoundEffectAlbum.h"

#include "audio/WaveAsset.h"
#include "content/Library.h"
#include "content/MediaFile.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "shell/Fonts.h"
#include "shell/ZandorApp.h"
#include "shell/PathUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TFileDialog.h"
#include "shell/ZandorView.h"
#include "views/SoundEffectAlbumOpenCommand.h"
#include "views/SoundSnapshot.h"

IMPLEMENT_DYNAMIC(SoundEffectAlbum, Album)

BEGIN_MESSAGE_MAP(SoundEffectAlbum, Album)
    ON_COMMAND(1212, SoundEffectAlbum::OnOpenFolder)
END_MESSAGE_MAP()

SoundEffectAlbum::SoundEffectAlbum(CWnd* parent) : Album(805, 1, parent) {}

SoundEffectAlbum::~SoundEffectAlbum() = default;

BOOL SoundEffectAlbum::OnInitDialog() {
    m_frame.LoadResource("ALBUM_SNAPSHOT_WAVE");
    Album::OnInitDialog();
    SetWindowText("SoundEffectAlbum");
    if (ScreenLayout* layout = GetScreenLayout()) {
        CRect place(*layout->GetTapeAlbumControl1207Rect());
        place.top += 4;
        place.bottom += 14;
        if (m_folderLabel.Create("", WS_CHILD | WS_VISIBLE, place, this, 1213)) {
            m_folderLabel.SetBackground(place, &m_background);
            if (Fonts* fonts = GetFonts())
                m_folderLabel.m_pFont = fonts->GetSansSerif10();
        }
    }
    if (m_openButton.Create("ALBUM_OPEN_", WS_CHILD | BS_OWNERDRAW, CRect(0, 0, 1, 1), this, 1212)) {
        m_openButton.Initialize(1, DibButton::kindNamed);
        if (ScreenLayout* layout = GetScreenLayout())
            m_openButton.SetWindowPos(NULL, layout->GetGraphicAlbumControl1210Rect()->left,
                                      layout->GetGraphicAlbumControl1210Rect()->top, 0, 0,
                                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    Settings* settings = GetSettings();
    CString path = settings ? settings->GetSoundFile() : CString();
    SetFolder(path);
    FillFromFolder(path);
    SetPage(0);
    return TRUE;
}

CRect SoundEffectAlbum::GetPictureRect() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? CRect(*layout->GetSoundEffectAlbumRect1()) : CRect(0, 0, 0, 0);
}

CSize SoundEffectAlbum::GetSnapshotSpacing() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? layout->GetSoundEffectAlbumSize2() : CSize(0, 0);
}

CSize SoundEffectAlbum::GetSnapshotOrigin() {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? layout->GetSoundEffectAlbumSize1() : CSize(0, 0);
}

void SoundEffectAlbum::CreateSnapshots() {
    AddSnapshots([] { return new SoundSnapshot; }, 1600);
}

void SoundEffectAlbum::PreviewSelection(BOOL play) {
    if (!play || !m_clips->HasHighlighted())
        return;
    if (Player* player = GetPlayer())
        player->Play();
}

void SoundEffectAlbum::OnOpenFolder() {
    Settings* settings = GetSettings();
    TFileDialog dialog(TRUE, NULL, settings ? settings->GetSoundFile() : CString(), OFN_HIDEREADONLY,
                       LoadResString(50218), this);
    const int answer = dialog.DoModal();
    if (answer == IDOK)
        SoundEffectAlbumOpenCommand(dialog.GetPathName()).Execute(TRUE);
    if (ZandorView* view = ZandorView::Get())
        if (view->GetSafeHwnd())
            view->SetFocus();
}

void SoundEffectAlbum::OpenFolder(const CString& path, BOOL select) {
    SetFolder(path);
    FillFromFolder(path);
    SetPage(0);
    if (select)
        SelectAlbumClipByName(path, this);
}

void SoundEffectAlbum::SetFolder(const CString& path) {
    if (Settings* settings = GetSettings())
        settings->SetSoundFile(path);
    if (path.IsEmpty()) {
        m_folderText = LoadResString(50217);
    } else {
        m_folderText = PathToFolder(path);
        RemoveBackslash(m_folderText);
    }
    if (m_folderLabel.GetSafeHwnd())
        m_folderLabel.SetWindowText(m_folderText);
}

void SoundEffectAlbum::FillFromFolder(const CString& path) {
    m_clips->RemoveAll();
    // No path names no folder (not the working folder).
    if (path.IsEmpty())
        return;
    CString folder = PathToFolder(path);
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA(folder + "*.*", &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    // Every entry is examined, the first one the search gives included: the folder's own entry
    // is no wave file, and in a root folder the first file is a file like the others.
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString name = found.cFileName;
        CString extension = PathToExtension(name);
        if (extension.CompareNoCase(".wav") != 0)
            continue;
        CString full = folder + name;
        MediaFile* media = MediaFile::OpenShared(full, 1, 0);
        if (!media || !media->GetPcmWaveFormatEx())
            continue;
        // The file's length in frames.
        const double rate = media->GetRate();
        const int frames = rate > 0 ? static_cast<int>(media->GetLength() * Timecode::GetFramesPerSecond() / rate) : 0;
        RefPtr<WaveAsset> asset(new WaveAsset(full, 0, frames));
        RefPtr<Clip> clip(new Clip(RefPtr<Asset>(asset.Get()), 0, 3));
        m_clips->InsertSortedByName(clip);
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    m_clips->FixTimes(NULL, 0, 0, 0);
}

SoundEffectAlbum* GetSoundEffectAlbum() {
    Library* library = GetLibrary(0);
    return library ? library->GetSoundEffectAlbum(TRUE) : NULL;
}
