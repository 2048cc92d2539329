// The library window (template 827) beside the movie, host of the album pages: the scenes of a
// tape, the transitions, the titles and images of a folder and the sound effects of a folder. It
// shows one page at a time, switches pages through undoable commands, forwards the player's
// position to the current page, starts the rubber band of the albums and keeps the start of an
// album drag.
#pragma once
#include <afxext.h>
#include <afxwin.h>
#include <memory>

class Album;
class AlbumSnapshot;
class AlbumTab;
class ClipList;
class GraphicAlbum;
class LibraryDropTarget;
class SoundEffectAlbum;
class TapeAlbum;
class TransitionAlbum;

class Library : public CWnd {
    DECLARE_DYNAMIC(Library)
public:
    enum { kindScenes = 0, kindTransitions = 1, kindTitles = 2, kindSoundEffects = 3, kindStills = 4 };

    explicit Library(CWnd* parent = NULL);
    ~Library() override;

    // Makes the album of the kind current (created on first use), shows it, hides the others and
    // lights its tab.
    void SelectAlbum(int kind);
    int GetPageType() const { return m_nPageType; }
    // Shows or hides the library; in capture mode it lands on the scenes without tabs.
    void Show(int show);
    Album* GetCurrentAlbum() const { return m_pCurrentAlbum; }
    TapeAlbum* GetTapeAlbum();
    TransitionAlbum* GetTransitionAlbum(BOOL create);
    GraphicAlbum* GetTitleAlbum(BOOL create);
    SoundEffectAlbum* GetSoundEffectAlbum(BOOL create);
    AlbumTab* GetTabBar() const { return m_pTabBar.get(); }

    // Where an album drag started (screen) and from which snapshot; null when none runs.
    void SetDragStart(CPoint screen, AlbumSnapshot* snapshot) {
        m_dragStart = screen;
        m_pDragSnapshot = snapshot;
    }
    AlbumSnapshot* GetDragSnapshot() const { return m_pDragSnapshot; }
    CPoint GetDragStart() const { return m_dragStart; }
    LibraryDropTarget* GetDropTarget() const { return m_dropTarget.get(); }

    BOOL m_bShown = FALSE;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnPlayerPosition(WPARAM, LPARAM);
    // The kind commands: a recorded switch when another kind is current.
    void SwitchTo(int kind);
    void OnScenes() { SwitchTo(kindScenes); }
    void OnTransitions() { SwitchTo(kindTransitions); }
    void OnTitles() { SwitchTo(kindTitles); }
    void OnSoundEffects() { SwitchTo(kindSoundEffects); }
    // Each kind's menu entry is checked while its kind is current.
    void OnUpdateScenes(CCmdUI* ui) { ui->SetCheck(m_nPageType == kindScenes); }
    void OnUpdateTransitions(CCmdUI* ui) { ui->SetCheck(m_nPageType == kindTransitions); }
    void OnUpdateTitles(CCmdUI* ui) { ui->SetCheck(m_nPageType == kindTitles); }
    void OnUpdateSoundEffects(CCmdUI* ui) { ui->SetCheck(m_nPageType == kindSoundEffects); }
    void OnIgnore() {}
    DECLARE_MESSAGE_MAP()

private:
    // Creates an album page with the library as parent.
    template <class T>
    T* MakeAlbum(std::unique_ptr<T>& slot, UINT templateId);

    int m_nPageType = 0;
    Album* m_pCurrentAlbum = NULL;
    std::unique_ptr<TapeAlbum> m_tapeAlbum;
    std::unique_ptr<TransitionAlbum> m_transitionAlbum;
    std::unique_ptr<GraphicAlbum> m_titleAlbum;
    std::unique_ptr<SoundEffectAlbum> m_soundEffectAlbum;
    std::unique_ptr<AlbumTab> m_pTabBar;
    std::unique_ptr<LibraryDropTarget> m_dropTarget;
    CPoint m_dragStart{0, 0};
    AlbumSnapshot* m_pDragSnapshot = NULL;
};

// The rubber band of the albums: while the mouse is held the current album shows what it would
// select.
class LibraryTracker : public CRectTracker {
public:
    explicit LibraryTracker(UINT keyFlags) : m_nKeyFlags(keyFlags) {}
    void DrawTrackerRect(LPCRECT rect, CWnd* clipTo, CDC* dc, CWnd* wnd) override;
    void OnChangedRect(const CRect& old) override;

    UINT m_nKeyFlags;
};

// The library; null without a main view (create 0) - only the main view makes one.
Library* GetLibrary(int create);
// The library's current album page, and its clip list; null without a library or album.
Album* GetCurrentAlbum();
ClipList* GetCurrentAlbumClipList();
// Registers and returns "ZandorLibraryClipList"; its payload is a clip-list body.
CLIPFORMAT GetLibraryClipboardFormat();
