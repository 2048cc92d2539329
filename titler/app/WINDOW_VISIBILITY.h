// WINDOW_VISIBILITY: the show and hide part of every control wrapper and picture button. Hiding
// takes the window's hot key away and showing gives it back, so a hidden control never answers
// its key.
#pragma once
#include <afxwin.h>

class WINDOW_VISIBILITY {
public:
    WINDOW_VISIBILITY() = default;
    virtual ~WINDOW_VISIBILITY() = default;
    void Attach(CWnd* owner) {
        m_owner = owner;
        m_savedHotKey = 0;
    }
    virtual void Show(bool show);
    virtual void ShowKeepingHotKey();
    virtual void HideSavingHotKey();
    void SaveHotKey();
    void RestoreHotKey();

protected:
    CWnd* m_owner = nullptr;
    int m_savedHotKey = 0;
};
