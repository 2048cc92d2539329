#include "shell/ZandorView.h"

#include "content/Library.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "shell/ZandorApp.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieWnd.h"
#include "views/TopBar.h"

ZandorView::ZandorView()
    : m_pMovieWnd(new MovieWnd(this)),
      m_pPlayer(new Player(this)),
      m_pTopBar(new TopBar(this)),
      m_pMovieMakerWnd(new MovieMakerWnd(this)),
      m_pLibrary(new Library(this)) {
    if (ZandorApp* app = GetApp())
        app->m_pView = this;
    // The movie's playee belongs to the movie window.
    if (Movie* movie = Movie::GetCurrent()) {
        if (!movie->GetPlayee())
            movie->CreatePlayee(m_pMovieWnd);
        m_pPlayer->SetPlayee(movie->GetPlayee());
    }
}

ZandorView::~ZandorView() {
    ZandorApp* app = GetApp();
    if (app && app->m_pView == this)
        app->m_pView = NULL;
    delete m_pLibrary;
    delete m_pMovieMakerWnd;
    delete m_pTopBar;
    delete m_pPlayer;
    delete m_pMovieWnd;
}

ZandorView* ZandorView::Get() {
    ZandorApp* app = GetApp();
    return app ? app->m_pView : NULL;
}
