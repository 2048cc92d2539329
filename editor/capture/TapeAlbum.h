// The album page of the scenes of one source tape (template 808): one clip per scene of the
// captured file chosen as the current tape. It opens a captured file as the tape, reads its scenes
// from the scene file or detects them, rewrites the scene file after every change, lets the user
// subdivide, combine, split and re-detect scenes and choose a scene's thumbnail, and fills itself
// with the scenes capture reports. Its playee plays all of its clips.
#pragma once
#include <afxcoll.h>
#include <afxwin.h>

#include <functional>

#include "capture/SourceTape.h"
#include "model/RefPtr.h"
#include "shell/XDC.h"
#include "views/Album.h"

class Clip;

class TapeAlbum : public Album {
    DECLARE_DYNAMIC(TapeAlbum)
public:
    enum { idTapeList = 1207, idBrowse = 1209, idLabel = 1955 };
    enum { captureNone = 0, captureRunning = 1, captureFinished = 2 };

    explicit TapeAlbum(CWnd* parent = NULL);
    ~TapeAlbum() override;

    BOOL OnInitDialog() override;
    BOOL PlaysSelectionOnly() override { return FALSE; }

    // ---- the tape
    // Opens a captured file as the tape: its scenes from the scene file, or detected when that
    // cannot be read; 1 when opened. A file that cannot be opened, or that has no scene file
    // (message 50500), leaves the fallback tape.
    int OpenTape(const CString& path);
    // At start-up: the tape of the "Captured video file" setting.
    void OpenDefaultTape();
    // Lets go of everything that holds the captured files open.
    void CloseTape();
    void OpenFallbackTape(const CString& path);
    SourceTape* GetCurrentTape() const { return m_tape; }
    // The current tape's name (its captured file's full path); empty without a tape.
    CString GetTapeName() const { return m_tape ? m_tape->GetName() : CString(); }
    Timecode GetTapeStart() const { return m_tape ? m_tape->GetStart() : Timecode(0); }
    // Makes the tape of that captured file current (none for an empty path), keeping the current
    // one when its name is the same, and fills the tape list.
    void SetTape(const CString& path);
    // Only files with a scene file are listed and opened.
    BOOL HasNoSceneFile(const CString& path) const;
    void FillTapeList();
    // The tape list and browse button, or the label in their place (capture mode).
    void ShowTapeControls(BOOL on);

    // ---- the scene file
    void LoadScenes();
    int LoadTape();
    int SaveTape();
    void BuildScenesFromCuts(const CDWordArray& cuts, int total);

    // ---- the scene edits of the album commands
    void SubdivideScenes(Timecode length);
    void CombineScenes();
    void SplitScene();
    void DetectScenes();
    void SetThumbnailAtPlayer();
    // Writes the scene file after the album commands restored the list; 1.
    BOOL OnRefresh();

    // ---- capture
    void PrepareForCapture(const CString& path);
    void SetHasTimecode(BOOL flag);
    void SetCaptureTapeStart(Timecode start);
    void AddCapturedScene(Dib& picture, int sample);
    void FinishCapture();
    void RestoreAfterCapture();
    int GetCaptureState() const { return m_nCaptureState; }

    // The page's controls, for inspection.
    CComboBox& GetTapeList() { return m_tapeList; }
    XStatic& GetLabel() { return m_label; }
    DibButton& GetBrowseButton() { return m_browse; }
    CString GetTapeText() const { return m_tapeText; }
    const CStringArray& GetTapeFiles() const { return m_tapeFiles; }

    BOOL m_bSceneFilesOnly = TRUE;

protected:
    void OnTapeSelected();
    void OnTapeListFocusLost();
    void OnBrowse();
    void OnSubdivide();
    void OnCombine();
    void OnSplit();
    void OnDetect();
    void OnSetThumbnail();
    void OnUpdateSubdivide(CCmdUI* ui);
    void OnUpdateCombine(CCmdUI* ui);
    void OnUpdateSplit(CCmdUI* ui);
    void OnUpdateSetThumbnail(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    // The selected scene clip under the player's position while it plays this album; null
    // otherwise, or when the position is not inside it.
    Clip* SelectedClipAtPlayer(Timecode* position);
    // Each selected clip, in list order, gets its replacement inserted before it and goes; FALSE,
    // with the rest left as it is, when a replacement could not be made.
    BOOL ReplaceSelectedScenes(const std::function<BOOL(POSITION at, Clip* clip)>& replace);
    // A new selected clip of a scene of the current tape, inserted before the position.
    Clip* InsertScene(POSITION before, Timecode start, Timecode duration);
    // After an edit: times, the scene file, and the page that shows the clip.
    void AfterEdit(Clip* shown);
    // Scene detection over file frames of the tape in a progress dialog; FALSE when cancelled.
    BOOL RunDetection(int first, int last, CDWordArray& cuts, int* frames);
    void PlayAlbum(BOOL suspend);
    void UpdateLabel();

    CComboBox m_tapeList;
    XStatic m_label;
    DibButton m_browse;
    RefPtr<SourceTape> m_tape;
    CString m_tapeText;
    CStringArray m_tapeFiles;
    int m_nCaptureState = captureNone;
    RefPtr<Clip> m_captureClip;
    Timecode m_captureSpan;
    RefPtr<SourceTape> m_captureTape;
};

// The library's tape album, created on first use; null without a library.
TapeAlbum* GetTapeAlbum();
// The tape album when it exists already, else null.
TapeAlbum* FindTapeAlbum();
