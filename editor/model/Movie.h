// The editor's one document: it owns the movie's clip list, the playee through which the player
// plays it, the time-line range shown when it was saved, and the flag that makes assets carry
// their working files while the movie is written. It reads and writes movie files, turns New,
// Open and Save into undoable commands, and answers the views' and the player's questions.
//
// The movie file: "zdr ", the schema 0x80000001, the clip-list body, the playee's play-selection
// flag and position (dropped when read), the path, the time line's start and span as doubles, and
// the container's item section.
#pragma once
#include <afxole.h>

#include "model/ClipList.h"
#include "model/RefPtr.h"

class Playee;
class VolumeList;

class Movie : public COleDocument {
    DECLARE_DYNCREATE(Movie)
public:
    static constexpr DWORD kSchema = 0x80000001;

    // The application records the new movie as its current one.
    Movie();
    ~Movie() override;

    // The application's movie and its clip list; null while there is none.
    static Movie* GetCurrent();
    static ClipList* GetCurrentClipList();
    // Registers and returns the clip-list clipboard format "ZandorMovieClipList".
    static CLIPFORMAT GetClipboardFormat();

    // ---- document and file
    // Loading reads into fresh objects and takes them over only when the whole file was read; the
    // clip list object stays the same (views and the player subscribe to it).
    void Serialize(CArchive& ar) override;
    // Writes a temporary file beside the target and puts it in the target's place only when the
    // whole movie was written; a failure keeps the old file, the path and the modified flag.
    BOOL SaveToFile(const char* path);
    // A failure (archive or file exception) leaves the movie as it was.
    BOOL OpenFromFile(const char* path);
    void Reset();
    void SetPathName(LPCTSTR path, BOOL addToRecent = TRUE) override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL modified = TRUE) override;
    BOOL SaveModified() override;
    BOOL OnSaveDocument(LPCTSTR path) override;
    BOOL OnOpenDocument(LPCTSTR path) override;
    BOOL OnNewDocument() override;

    // ---- accessors and services
    ClipList* GetClipList() const { return m_clips; }
    // The movie as the player sees it (id 824), made for the movie window; any earlier one goes.
    Playee* CreatePlayee(CWnd* owner);
    Playee* GetPlayee() const { return m_pPlayee; }
    // Set only while the movie is written to its file.
    BOOL GetEmbedFlag() const { return m_bEmbed; }
    void SetEmbedFlag(BOOL embed) { m_bEmbed = embed; }
    Timecode GetPlayerTime() const;
    void SetPlayerTime(Timecode time);
    Timecode GetLength() const;
    void Dump() const;
    void ApplyViewState();
    void SaveSceneFiles();
    void DropMediaFileNames();
    BOOL CanPlaceClips(ClipList* clips, Timecode time, int track, CString* message);
    void FitClipAt(Clip* clip);
    VolumeList* GetTrackVolumeList(int track);
    void ApplyVolumeLists(ClipList* list);
    void RelinkMissingFiles();
    CString LocateMissingFile(const char* name, int assetType);

    double GetTimelineStart() const { return m_timelineStart; }
    double GetTimelineSpan() const { return m_timelineSpan; }

    // ---- menu commands
    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnUpdateSplitClip(CCmdUI* pCmdUI);
    afx_msg void OnSplitClip();
    afx_msg void OnUpdateReverseTransition(CCmdUI* pCmdUI);
    afx_msg void OnReverseTransition();
    afx_msg void OnUpdateMakeTapeConstraints(CCmdUI* pCmdUI);
    afx_msg void OnMakeTapeConstraints();

private:
    // A path without a folder goes into the folder of the last movie file.
    CString PlacePath(const CString& path) const;
    void SetDefaultTitle();
    // The clip under the player for the split, the selected transition under it for reversing.
    Clip* FindSplitClip() const;
    Clip* FindReverseClip() const;

    RefPtr<ClipList> m_clips;
    Playee* m_pPlayee;
    double m_timelineStart;
    double m_timelineSpan;
    BOOL m_bEmbed;

    DECLARE_MESSAGE_MAP()
    // Automation is enabled with no methods or properties of its own; the dispatch interface is
    // answered under the movie's interface id.
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};
