// The album page of the wave files of one folder (template 805): one sound clip per playable
// file, on the sound-effect track, ordered by file name; its cells are sound snapshots. The folder
// is kept in the "Sound file" setting.
#pragma once
#include "shell/XDC.h"
#include "views/Album.h"

class SoundEffectAlbum : public Album {
    DECLARE_DYNAMIC(SoundEffectAlbum)
public:
    explicit SoundEffectAlbum(CWnd* parent = NULL);
    ~SoundEffectAlbum() override;

    BOOL OnInitDialog() override;
    CRect GetPictureRect() override;
    CSize GetSnapshotSpacing() override;
    CSize GetSnapshotOrigin() override;
    int GetSnapshotHeight() override { return m_frame.Height(); }
    int GetSnapshotWidth() override { return m_frame.Width(); }
    void CreateSnapshots() override;
    // Plays the album when asked to and a clip is shown selected.
    void PreviewSelection(BOOL play) override;

    void OpenFolder(const CString& path, BOOL select);
    void SetFolder(const CString& path);
    // Rebuilds the list from the wave files of the path's folder whose sound converts to PCM.
    void FillFromFolder(const CString& path);
    CString GetFolderText() const { return m_folderText; }

protected:
    // The open button: a file dialog, then an undoable open of the chosen file's folder.
    void OnOpenFolder();
    DECLARE_MESSAGE_MAP()

private:
    XStatic m_folderLabel;
    DibButton m_openButton;
    CString m_folderText;
};

// The library's sound-effect album, created when missing; null without a library.
SoundEffectAlbum* GetSoundEffectAlbum();
