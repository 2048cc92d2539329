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

// The same for a control addressed by its parent and id: the control is looked up on every call.
class DLGITEM_VISIBILITY : public WINDOW_VISIBILITY {
public:
    int Init(int id, CWnd* parent) {
        m_id = id;
        m_parent = parent;
        return 1;
    }
    void Show(bool show) override;
    // The control's window text, when it exists.
    virtual void SetText(const char* text);

private:
    CWnd* Lookup();
    int m_id = 0;
    CWnd* m_parent = nullptr;
};
