// The base of the toolbox tools that edit one clip: it follows the selected movie clip of its
// kind, shows the clip's whole source in a one-clip list of its own that the player can play,
// keeps the clip's in point, out point and duration, and turns a typed duration or comment into
// undoable commands.
#pragma once
#include <afxwin.h>

#include "model/ClipList.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"
#include "model/TimecodeCtrl.h"
#include "shell/XDC.h"
#include "views/Tool.h"

class Asset;
class Clip;
class Playee;

class TrimmerTool : public Tool {
    DECLARE_DYNAMIC(TrimmerTool)
public:
    enum { idComment = 1850, idLabel1 = 1851, idDuration = 1852, idLabel2 = 1853 };

    TrimmerTool(UINT templateId, CWnd* parent);
    ~TrimmerTool() override;

    // Creates the tool list, the playee under the template id, then the window; 0 on failure.
    BOOL Create(UINT templateId, CWnd* parent);

    // The movie clip this tool edits: highlighted, of the tool's type, under the movie's position.
    virtual Clip* GetClip();
    virtual Clip* GetAlternateClip() { return NULL; }
    virtual void UpdateControls();
    virtual void UpdatePlayButtons() {}
    // The duration typed into the duration counter.
    virtual void TrimEnd(Timecode duration);
    virtual void SetComment(CString text);
    // The clip's source cut into the part before the clip, the clip (selected) and the part after.
    virtual void BuildToolList();

    void Refresh() override;
    BOOL OwnsPlayer() override;

    void RefreshAndSeek();
    void ShowInPlayer(Timecode position, BOOL playSelection);
    void ReleasePlayer();
    void SetPosition(Timecode position);
    void SetDuration(Timecode duration, Timecode maximum);
    void EnableControls(BOOL enable);
    // Back to the empty state: no clip, an empty list, duration 1.
    void Clear();

    Playee* GetPlayee() const { return m_pPlayee; }
    Clip* GetLoadedClip() const { return m_clip; }
    ClipList* GetToolList() const { return m_toolList; }
    Timecode GetInPoint() const { return m_inPoint; }
    Timecode GetOutPoint() const { return m_outPoint; }
    Timecode GetDuration() const { return m_duration; }
    Timecode GetSourceDuration() const { return m_sourceDuration; }
    Timecode GetPosition() const { return m_position; }
    const CString& GetTitle() const { return m_title; }
    TimecodeCtrl& GetDurationCtrl() { return m_durationCtrl; }
    XEdit& GetCommentEdit() { return m_commentEdit; }
    BOOL HasAlternateClip() const { return static_cast<Clip*>(m_alternateClip) != NULL; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void LoadClip(Clip* clip);
    // Creates a counter of the panel from the layout's rectangles, which are the panel's: the
    // counter, its digits and the places of its two step buttons beside it.
    BOOL CreateCounter(TimecodeCtrl& counter, UINT id, const RECT& place, const RECT& digits, Timecode maximum,
                       const RECT& plus, const RECT& minus, LPCTSTR plusName, LPCTSTR minusName);
    // Puts a control of the panel at its layout rectangle and shows it.
    static void PlaceControl(CWnd& control, const RECT* r);
    // A label at its rectangle, over the panel's skin, in the labels' font.
    void PlaceLabel(XStatic& control, const RECT* r);

    afx_msg LRESULT OnCommentDone(WPARAM, LPARAM);
    afx_msg LRESULT OnTimeChanged(WPARAM id, LPARAM time);
    afx_msg LRESULT OnPlayerPosition(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    Playee* m_pPlayee;
    RefPtr<Clip> m_clip;
    RefPtr<ClipList> m_toolList;
    RefPtr<Asset> m_asset;
    RefPtr<Clip> m_alternateClip;
    Timecode m_inPoint;
    Timecode m_outPoint;
    Timecode m_duration;
    Timecode m_sourceDuration;
    Timecode m_position;
    Timecode m_sourceStart;
    CString m_title;
    XEdit m_commentEdit;
    XStatic m_label1;
    XStatic m_label2;
    TimecodeCtrl m_durationCtrl;
};
