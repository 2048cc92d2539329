// The main view's movie area (dialog template 822): the title bar over the current movie view
// and the time line. Until the window joins with the views, it keeps the view type, the time
// line and one movie view object, and counts the refreshes it is asked for.
#pragma once
#include <afxwin.h>
#include <memory>

class MovieView;
class Timeline;

class MovieWnd : public CWnd {
public:
    explicit MovieWnd(CWnd* parent = NULL);
    ~MovieWnd() override;

    // 1 storyboard, 2 time line, 3 text list.
    int GetViewType() const { return m_nViewType; }
    // Stores the view in the settings' "Movie view".
    void SetViewType(int view);
    // 1 rebuilds the current view, 0 redraws its changed clips.
    void UpdateView(int mode);
    void RedrawTitleBar() { m_nTitleBarRedraws++; }
    void RefreshAll() { m_nRefreshAll++; }
    int GetInsertTrack() const { return m_nInsertTrack; }

    MovieView* GetCurrentView() const { return m_view.get(); }
    Timeline* GetTimeline() const { return m_timeline.get(); }

    int m_nInsertTrack = 0;
    int m_nTitleBarRedraws = 0;
    int m_nRefreshAll = 0;
    int m_nUpdates[2] = {0, 0};

private:
    int m_nViewType;
    std::unique_ptr<MovieView> m_view;
    std::unique_ptr<Timeline> m_timeline;
};

// The main view's movie window; null without a main view.
MovieWnd* GetMovieWnd();
