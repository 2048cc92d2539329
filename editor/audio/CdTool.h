// The toolbox's CD tool (template 1015): a media tool for CD-audio clips. It watches the drive,
// recognises a newly inserted disc through the catalogue (asking for a title the first time a
// disc is seen), lists the catalogued discs and the tracks of the chosen one, previews and trims
// a track in its own clip, adds it to the music track, or points the selected CD clip of the movie
// at another disc or track.
#pragma once
#include <afxtempl.h>

#include "model/RefPtr.h"
#include "shell/DibButton.h"
#include "shell/XDC.h"
#include "views/MediaTool.h"

class CdDevice;

class CdTool : public MediaTool {
    DECLARE_DYNAMIC(CdTool)
public:
    enum { IDD = 1015, idLabelDisc = 1906, idLabelTrack = 1907, idAdd = 1908, idDiscList = 1912, idTrackList = 1914 };
    enum { kTimerId = 3038, kPollPeriod = 1000 };
    // The music track takes new CD clips.
    enum { kTrack = 4 };

    explicit CdTool(CWnd* parent = NULL);
    ~CdTool() override;

    int GetToolType() override { return 6; }
    // On: polls the drive at once and then every second; off: stops polling.
    void Activate(bool activate, bool animated) override;
    // The tool's own clip of the selected track, built when a catalogued disc is chosen.
    Clip* GetAlternateClip() override;
    // The add button while the own clip is edited; the transport only with the clip's disc in the
    // drive.
    void UpdateControls() override;

    // Unless the drive plays: a new audio disc is loaded; an empty drive is forgotten.
    void PollDrive();
    // Names the disc (asking the first time), registers it in the catalogue and shows it.
    void LoadDisc(const CString& id);
    void ShowDisc(const CString& title);
    void SelectDiscAndTrack(const CString& discTitle, const CString& trackTitle);
    void FillDiscList(const CString& title);
    void FillTrackList(const CString& discTitle, const CString& trackTitle);
    // A new own clip for the lists' choice, or the edited movie clip pointed at it.
    void UpdateClip();
    void OnAdd();

    // What the lists have selected.
    CString GetSelectedDiscTitle();
    CString GetSelectedDiscId();
    int GetSelectedTrack();
    CString GetSelectedTrackTitle();
    Timecode GetSelectedTrackLength();

    CComboBox& GetDiscList() { return m_discList; }
    CComboBox& GetTrackList() { return m_trackList; }
    DibButton& GetAddButton() { return m_add; }
    Clip* GetPreparedClip() const { return m_preparedClip; }
    const CString& GetDiscId() const { return m_discId; }
    BOOL IsPolling() const { return m_nTimer != 0; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg void OnTimer(UINT id);
    afx_msg void OnDiscSelected();
    afx_msg void OnTrackSelected();
    afx_msg void OnAddClicked() { OnAdd(); }
    afx_msg void OnListDone();
    DECLARE_MESSAGE_MAP()

private:
    // The catalogued disc the disc list has selected (not the no-disc entry).
    BOOL IsCataloguedDiscSelected();
    static CString NoDiscText();

    CdDevice* m_pDevice = nullptr;
    CString m_discId;
    CArray<int, int> m_trackLengths;
    CStringArray m_trackTitles;
    UINT_PTR m_nTimer = 0;
    RefPtr<Clip> m_preparedClip;
    CComboBox m_discList;
    CComboBox m_trackList;
    DibButton m_add;
    XStatic m_discLabel;
    XStatic m_trackLabel;
};
