// The editor's objects a benchmark of the movie views needs: settings, resource libraries, the
// screen layout, an undoer, a movie and the main view, and the time line shown on a window of the
// headless desktop.
#pragma once
#include <afxwin.h>

#include <memory>

#include "bench_kit.h"

#include "model/Movie.h"
#include "model/Undoer.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/ResourceLibraries.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"

namespace bench_editor {

struct Session {
    Session() {
        plat::display::Configure(1024, 768, 32);
        app.m_pSettings = settings.get();
        libraries = std::make_unique<ResourceLibraries>();
        app.m_pResourceLibraries = libraries.get();
        layout.Calculate(FALSE);
        layout.LoadColors();
        app.m_pScreenLayout = &layout;
        app.m_pUndoer = &undoer;
        movie = new Movie;
        movie->m_bAutoDelete = FALSE;
        view = std::make_unique<ZandorView>();
    }
    ~Session() {
        if (timeline)
            timeline->DestroyWindow();
        if (parent.GetSafeHwnd())
            parent.DestroyWindow();
        view.reset();
        delete movie;
        app.m_pUndoer = NULL;
        app.m_pScreenLayout = NULL;
        app.m_pResourceLibraries = NULL;
        app.m_pSettings = NULL;
    }
    // The movie's time line on a window of the desktop, showing span frames from the start.
    void ShowTimeline(double span) {
        parent.CreateEx(0, AfxRegisterWndClass(0), "movie", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), NULL, 0);
        timeline = GetMovieWnd()->GetTimeline();
        timeline->CreateView(&parent);
        timeline->ShowWindow(SW_SHOW);
        timeline->SetTimeRange(0, span, FALSE);
        plat::user::PumpUntilIdle();
    }

    bench_kit::TempRoot root;
    ZandorApp app;
    std::unique_ptr<Settings> settings = std::make_unique<Settings>();
    std::unique_ptr<ResourceLibraries> libraries;
    ScreenLayout layout;
    Undoer undoer;
    Movie* movie = NULL;
    std::unique_ptr<ZandorView> view;
    CWnd parent;
    Timeline* timeline = NULL;
};

}  // namespace bench_editor
