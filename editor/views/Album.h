// The paged window that shows the clips of one album (the scenes of a tape, the transitions, the
// graphics, the sound effects) as a grid of snapshots in two half pages. It pages, selects with
// keys, clicks and rubber bands, copies its selection to the clipboard and follows the player with
// the tape worm; the album commands do the paging and selecting, the kinds change the grid, the
// pictures and what a selection plays.
#pragma once
#include <afxcoll.h>
#include <afxwin.h>
#include <functional>
#include <memory>
#include <vector>

#include "model/ClipList.h"
#include "model/Dib.h"
#include "model/DibSection.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class AlbumSnapshot;
class Playee;

class Album : public ToolTipDlg {
    DECLARE_DYNAMIC(Album)
public:
    enum { idNextPage = 1200, idPrevPage = 1201, idFirstSnapshot = 1500 };
    // The grid of both skins: three rows, two half pages of three columns.
    enum { kRows = 3, kColumns = 6 };

    // The template id is also the key of the album's playee.
    Album(UINT templateId, int multipleSelection, CWnd* parent = NULL);
    ~Album() override;

    // Registers the playee, creates the page from its dialog template as a child of the parent and
    // places it at the layout's album rectangle, shown; 0 (traced) when the window cannot be made.
    BOOL Create(UINT templateId, CWnd* parent);

    // ---- what the kinds change
    virtual int GetRows() { return kRows; }
    virtual int GetColumns() { return kColumns; }
    virtual void Show(BOOL show);
    virtual void PaintSnapshot(AlbumSnapshot* snapshot);
    virtual CRect GetPictureRect();
    // The place of a kind's own text in a snapshot; the base has none.
    virtual CRect GetTextRect() { return CRect(0, 0, 0, 0); }
    virtual CRect GetSelectionBandRect();
    virtual CSize GetSnapshotSpacing();
    virtual CSize GetSnapshotOrigin();
    virtual ClipList* GetClipList() { return m_clips; }
    virtual BOOL PlaysSelectionOnly() { return TRUE; }
    virtual int GetSelectionStride() { return 1; }
    virtual int PositionToClipIndex(int position) { return position; }
    virtual int ClipIndexToPosition(int index) { return index; }
    virtual void PreviewSelection(BOOL) {}
    virtual void CreateSnapshots();
    virtual void UpdateSnapshotPicture(AlbumSnapshot* snapshot);
    virtual int GetSnapshotHeight() { return m_frame.Height(); }
    virtual int GetSnapshotWidth() { return m_frame.Width(); }
    // The page's set-up (the kinds add theirs).
    BOOL OnInitDialog() override;
    // The album's own handlers only: the library routes its commands here, so passing them on to
    // the owner as a dialog does would send them round for ever.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // Shows each page button only when it leads somewhere.
    virtual void UpdatePageButtons();

    // ---- paging
    int GetSnapshotsPerPage() { return GetRows() * GetColumns(); }
    int GetLastPage();
    int GetPageCount();
    BOOL HasNextPage() { return m_nPage < GetLastPage(); }
    BOOL HasPreviousPage() { return m_nPage > 0; }
    int GetPage() const { return m_nPage; }
    void SetPage(int page);
    void ShowClipPage(Timecode time);
    int GetClipPage(Clip* clip);
    int GetClipPosition(Clip* clip);
    AlbumSnapshot* GetSnapshot(int i);
    int GetSnapshotCount() const { return static_cast<int>(m_snapshots.size()); }
    AlbumSnapshot* GetSnapshotAt(Timecode time);
    CRect GetSnapshotRect(int i);
    void ShowSnapshots();
    void Refresh();
    int GetFirstSnapshotIndex();
    // The list index of the clip; -1 when it is not in the album.
    int IndexOfClip(const Clip* clip) const;

    // ---- selection; each answers the movie start of the focus clip, or -1
    Timecode SelectViaKeyboard(int type, BOOL extend);
    Timecode SelectViaMouse(int clipIndex, UINT keyFlags, BOOL toggle);
    Timecode SelectViaTrackerRect(const RECT& rect, UINT keyFlags, BOOL tracking);
    Timecode ApplySelection(const CDWordArray& indices, int focus, int anchor);
    void HighlightIndices(const CDWordArray& indices);
    void ClearSelection();
    void RedrawSelection();
    void RedrawChangedSnapshots(BOOL commit);
    void DrawSelectionFrame(CDC* dc, int dx, int dy, AlbumSnapshot* snapshot);
    // Places copies of the selected clips, on track -1, on the clipboard in the library format;
    // nothing without a shown-selected clip.
    void CopySelection();

    // ---- the player
    BOOL OnPlayerPosition();
    void MoveWorm(Timecode time, BOOL playing);
    void DrawWorm(AlbumSnapshot* snapshot, Timecode time);
    Playee* GetPlayee() const { return m_playee.get(); }
    AlbumSnapshot* GetWormSnapshot() const { return m_pWormSnapshot; }
    // The worm's width for the clip at the time, in pixels of a worm rectangle of that width.
    static int WormWidth(Clip* clip, Timecode time, int rectWidth);

    // The page-number text ("" when no number is drawn).
    CString GetPageText();
    // The tip of a control of the album: its string, else a snapshot's own text; cut to 79.
    CString GetToolTipText(CWnd* tool);

    int GetMultipleSelection() const { return m_bMultipleSelection; }
    UINT GetTemplateId() const { return m_nTemplateId; }
    Dib& GetBackground() { return m_background; }
    Dib& GetFrame() { return m_frame; }
    void DumpClipList();

    // Kept in the undo records of the album commands.
    int m_nPage = 0;
    int m_nAnchor = 0;
    // The play-selection flag the album gives its playee: whether it plays its selection only.
    BOOL m_bPlaySelection = FALSE;

protected:
    // Binds the page buttons (1201, 1200) and shows each only when it leads somewhere.
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnNextPage();
    void OnPrevPage();
    void OnSelectKey(UINT id);
    void OnSelectAll();
    void OnCopy();
    void OnUpdateCopy(CCmdUI* ui);
    void OnNoEdit() {}
    void OnUpdateNoEdit(CCmdUI* ui);
    BOOL OnToolTipText(UINT, NMHDR* header, LRESULT* result);
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    DECLARE_MESSAGE_MAP()

    // Snapshots of the page whose clip's shown state differs from its selection.
    template <class F>
    void ForChangedSnapshots(F f);

    DibButton m_prevPage;
    DibButton m_nextPage;
    RefPtr<ClipList> m_clips;
    std::unique_ptr<Playee> m_playee;
    // Makes rows x columns snapshot windows from the maker, with ids from firstId upward.
    void AddSnapshots(const std::function<AlbumSnapshot*()>& make, UINT firstId);

    std::vector<std::unique_ptr<AlbumSnapshot>> m_snapshots;
    AlbumSnapshot* m_pWormSnapshot = NULL;
    Dib m_background;
    Dib m_frame;
    DibSection m_wormWork;
    Dib m_wormForeground;
    Dib m_wormBackground;
    int m_bMultipleSelection;
    UINT m_nTemplateId;
};

// Selects the first album clip of that file name alone, with focus and anchor on it.
void SelectAlbumClipByName(const CString& name, Album* album);
