/*
 * Shows the wave files of one folder as an album of sound clips and lets the user move it to
 * another folder. The dialog's set-up and OpenFolder take the same three steps: SetFolder keeps
 * the path in the settings and the label, FillFromFolder rebuilds the clip list, and SetPage shows
 * the first page. The open button does not change the album directly but runs a command with the
 * chosen path.
 */
#include "content/SoundEffectAlbum.h"

#include "audio/WaveAsset.h"
#include "audio/WaveFile.h"
#include "content/FolderAlbum.h"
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
    // The frame picture gives the snapshots their width and height, so it is loaded ahead of the
    // base class's set-up.
    m_frame.LoadResource("ALBUM_SNAPSHOT_WAVE");
    Album::OnInitDialog();
    SetWindowText("SoundEffectAlbum");
    // Made before SetFolder, which leaves a label without a window untouched.
    CreateFolderControls(this, m_folderLabel, 1213, m_openButton, 1212);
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
    // A call with FALSE does nothing here; in particular it does not stop the player.
    if (!play || !m_clips->HasHighlighted())
        return;
    if (Player* player = GetPlayer())
        player->Play();
}

void SoundEffectAlbum::OnOpenFolder() {
    Settings* settings = GetSettings();
    // The album shows the folder of the path chosen: a folder that is not there is the user's to
    // change in the dialog, never the album's.
    TFileDialog dialog(TRUE, NULL, settings ? settings->GetSoundFile() : CString(),
                       OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, LoadResString(50218), this);
    const int answer = dialog.DoModal();
    if (answer == IDOK)
        SoundEffectAlbumOpenCommand(dialog.GetPathName()).Execute(TRUE);
    // The main view gets the focus back whether a file was chosen or the dialog was cancelled.
    if (ZandorView* view = ZandorView::Get())
        if (view->GetSafeHwnd())
            view->SetFocus();
}

void SoundEffectAlbum::OpenFolder(const CString& path, BOOL select) {
    SetFolder(path);
    FillFromFolder(path);
    SetPage(0);
    // Comes after the fill, because the name is looked up among the clips just made.
    if (select)
        SelectAlbumClipByName(path, this);
}

void SoundEffectAlbum::SetFolder(const CString& path) {
    if (Settings* settings = GetSettings())
        settings->SetSoundFile(path);
    m_folderText = FolderLabelText(path, 50217);
    if (m_folderLabel.GetSafeHwnd())
        m_folderLabel.SetWindowText(m_folderText);
}

void SoundEffectAlbum::FillFromFolder(const CString& path) {
    m_clips->RemoveAll();
    // Every file of the folder, the first the search gives included (in a root folder it is a
    // file like the others); folders, "." and ".." among them, are no sounds.
    const BOOL searched = ForEachFolderFile(path, [&](const CString& full, const CString& extension) {
        if (!IsWaveFileName(extension))
            return;
        {
            // The lock covers both the shared opening and the format query. Its block ends before
            // the asset is made, so the lock is released by then.
            std::lock_guard<std::recursive_mutex> sharing(MediaFile::SharingLock());
            MediaFile* media = MediaFile::OpenShared(full, 1, 0);
            if (!media || !media->GetPcmWaveFormatEx())
                return;
        }
        RefPtr<Asset> asset(WaveAsset::WaveAssetOfFile(full));
        RefPtr<Clip> clip(new Clip(asset, 0, 3));
        m_clips->InsertSortedByName(clip);
    });
    // The times are settled once for the whole list rather than after each sorted insertion. The
    // old clips are gone by then even when the search fails.
    if (searched)
        m_clips->FixTimes(NULL, 0, 0, 0);
}

SoundEffectAlbum* GetSoundEffectAlbum() {
    Library* library = GetLibrary(0);
    return library ? library->GetSoundEffectAlbum(TRUE) : NULL;
}
