// The editor's main view. Until the main view joins with its window, mode switch and command
// routing, it owns the children the editing model talks to: the movie window, the player, the
// top bar, the make-movie window and the library, and records itself as the application's view.
#pragma once
#include <afxwin.h>

class MovieWnd;
class Player;
class TopBar;
class MovieMakerWnd;
class Library;
class Toolbox;

class ZandorView : public CWnd {
public:
    ZandorView();
    ~ZandorView() override;

    // The application's view; null without one.
    static ZandorView* Get();

    MovieWnd* m_pMovieWnd;
    Player* m_pPlayer;
    TopBar* m_pTopBar;
    MovieMakerWnd* m_pMovieMakerWnd;
    Library* m_pLibrary;
};
