// The main view's movie area (dialog template 822): the title bar over one of the three views of
// the movie (storyboard, time line, text list). It switches the views, follows the player and turns
// the movie area's edit, selection, paging and zoom commands into undoable commands; it never edits
// the clip list itself.
#pragma once
#include <afxwin.h>
#include <memory>

#include "model/Subscriber.h"
#include "model/Timecode.h"

class MovieTitleBar;
class MovieView;
class Notifier;
class Storyboard;
class Textlist;
class Timeline;

// Sent by the preview player each time it shows a new position of the movie's playee.
enum { WM_PLAYER_POSITION = 3029 };

class MovieWnd : public CWnd, public Subscriber {
public:
    // Subscribes to the current movie's clip list.
    explicit MovieWnd(CWnd* parent = NULL);
    ~MovieWnd() override;

    // The views follow the model through the commands and their own subscriptions.
    void Update(Notifier*) override {}
    void NotifierDeleted(Notifier*) override { m_pNotifier = NULL; }
    Notifier* GetNotifier() const { return m_pNotifier; }

    // 1 storyboard, 2 time line, 3 text list.
    int GetViewType() const { return m_nViewType; }
    // Stores the view in the settings' "Movie view" and shows it; the current type changes nothing.
    void SetViewType(int view);
    // 1 rebuilds the current view, 0 redraws its changed clips.
    void UpdateView(int mode);
    // The movie's path or modified flag changed.
    void RedrawTitleBar();
    MovieTitleBar* GetTitleBar() const { return m_titleBar.get(); }
    // The layout was measured again: every view places its children, then the current one is shown.
    void RefreshAll();

    MovieView* GetView() const { return m_pView; }
    MovieView* GetCurrentView() const { return m_pView; }
    // The storyboard or the text list when one of them is current, else null.
    MovieView* GetListView();
    // Each view is made on its first request; the time line always exists.
    Storyboard* GetStoryboard();
    Timeline* GetTimeline() const { return m_timeline.get(); }
    Textlist* GetTextlist();

    // The point of the last right click on a track.
    void SetInsertPoint(int track, Timecode time) { m_nInsertTrack = track, m_insertPosition = time; }
    int GetInsertTrack() const { return m_nInsertTrack; }
    Timecode GetInsertPosition() const { return m_insertPosition; }

    // Shows the current view, hides the others, and scrolls it to the movie playee's position.
    void ShowView();
    LRESULT OnPlayerPosition(WPARAM, LPARAM);
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // The zooms (the ruler's menu among others): they change the time line's range whatever the
    // player plays, so the main view asks this window for them at all times.
    static bool IsZoomCommand(UINT id);

    int m_nInsertTrack = 0;
    int m_nTitleBarRedraws = 0;
    int m_nRefreshAll = 0;
    int m_nUpdates[2] = {0, 0};

protected:
    void OnDelete();
    void OnCopy();
    void OnCut();
    void OnPaste();
    void OnPasteAtInsertPoint();
    void OnSelectKey(UINT id);
    void OnSelectAllKey() { OnSelectKey(57642); }
    void OnNextPage();
    void OnPrevPage();
    void OnZoom(UINT id);
    void OnUpdateZoom(CCmdUI* ui);
    int OnCreate(LPCREATESTRUCT cs);
    void OnUpdateHasSelection(CCmdUI* ui);
    void OnUpdatePaste(CCmdUI* ui);
    void OnUpdateAlways(CCmdUI* ui);
    void Paste(int track);
    DECLARE_MESSAGE_MAP()

private:
    MovieView* ViewOfType(int type);

    Notifier* m_pNotifier = NULL;
    std::unique_ptr<MovieTitleBar> m_titleBar;
    int m_nViewType;
    MovieView* m_pView = NULL;
    std::unique_ptr<Storyboard> m_storyboard;
    std::unique_ptr<Timeline> m_timeline;
    std::unique_ptr<Textlist> m_textlist;
    Timecode m_insertPosition = 0;
};

// The main view's movie window; null without a main view.
MovieWnd* GetMovieWnd();
// The movie window's current view; null without a movie window.
MovieView* GetMovieView();
