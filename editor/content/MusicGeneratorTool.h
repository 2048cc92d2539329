// The toolbox's music generator (dialog template 1014): the user picks a style, a song of it and a
// version of the song for the length, may preview the music through the music kit, and adds a new
// clip of generated music to the movie or changes the selected one. The lists come from the music
// kit's front end; while the panel shows, it looks for music library CDs every 500 ms. A kit
// preview and the editor's player never play together.
#pragma once
#include <afxwin.h>

#include "shell/DibButton.h"
#include "shell/XDC.h"
#include "views/TrimmerTool.h"

class SonicAsset;

class MusicGeneratorTool : public TrimmerTool {
    DECLARE_DYNAMIC(MusicGeneratorTool)
public:
    enum {
        IDD = 1014,
        idStyles = 1816,
        idVersions = 1817,
        idSongs = 1818,
        idStyleHeading = 1874,
        idVersionHeading = 1875,
        idPreview = 1876,
        idNewMusic = 1877,
        idChangeMusic = 1879,
        idSongHeading = 1881,
        idAbout = 1895,
        idTimer = 1
    };

    explicit MusicGeneratorTool(CWnd* parent = NULL);
    // Stops a preview that still plays.
    ~MusicGeneratorTool() override;

    int GetToolType() override { return 8; }
    void Activate(bool activate, bool animated) override;
    void UpdateControls() override;
    // A new length typed into the counter: the versions for it.
    void TrimEnd(Timecode duration) override;
    // Button 1877: a new music clip at the first selected clip's start (or the player's time).
    virtual void NewMusic();
    // Button 1879: the selected music clip gets the chosen music and length.
    virtual void ChangeMusic();

    void SetLength(Timecode length);
    void SetStyle(const CString& style);
    void SetSong(const CString& song);
    void SetVersion(const CString& version);
    void StartPreview();
    void StopPreview();

    Timecode GetLength() const { return m_length; }
    CString GetChosenStyle() const { return m_chosenStyle; }
    CString GetChosenSong() const { return m_chosenSong; }
    CString GetChosenVersion() const { return m_chosenVersion; }
    BOOL IsPreviewing() const { return m_bPreviewing; }
    BOOL HasStoppedPlayer() const { return m_bPlayerStopped; }
    CListBox& GetList(UINT id);
    DibButton& GetButton(UINT id);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void FillStyles();
    void FillSongs();
    void FillVersions();
    void UpdateButtons();
    // The music clip the tool shows, or null.
    SonicAsset* GetSonicAsset() const;

    afx_msg void OnStyleChange();
    afx_msg void OnSongChange();
    afx_msg void OnVersionChange();
    afx_msg void OnPreview();
    afx_msg void OnNewMusic() { NewMusic(); }
    afx_msg void OnChangeMusic() { ChangeMusic(); }
    afx_msg void OnAbout();
    afx_msg void OnTimer(UINT id);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnLengthChanged(WPARAM id, LPARAM time);
    DECLARE_MESSAGE_MAP()

private:
    // Shows the names in the list unless they are the ones shown already, and selects the choice
    // (or the first name, which becomes the choice).
    void Fill(CListBox& list, CStringArray& shown, CString& choice, const CStringArray& names, BOOL styles);
    void StartLibraryTimer();

    Timecode m_length;
    BOOL m_bStylesDirty;
    CString m_chosenStyle;
    CStringArray m_styleNames;
    BOOL m_bVersionsDirty;
    CString m_chosenVersion;
    CStringArray m_versionNames;
    BOOL m_bSongsDirty;
    CString m_chosenSong;
    CStringArray m_songNames;
    UINT_PTR m_nPreviewTimer;
    BOOL m_bPlayerStopped;
    UINT_PTR m_nLibraryTimer;
    BOOL m_bPreviewing;

    CListBox m_styles, m_songs, m_versions;
    XStatic m_styleHeading, m_songHeading, m_versionHeading;
    DibButton m_preview, m_newMusic, m_changeMusic, m_about;
};
