// CARET: the text caret of the graphic view: a grey or solid bar, or a bitmap anchored at its
// bottom-right corner. It exists on the screen only while its owner has the keyboard focus.
#pragma once
#include <afxwin.h>

class CARET {
public:
    enum { KIND_SOLID = 0, KIND_GREY = 1 };
    CARET(CWnd* owner, int width, int height, int kind);
    CARET(CWnd* owner, HBITMAP bitmap);
    ~CARET() { Destroy(); }

    // Shows the caret when the owner has the focus.
    void Create();
    void SetPosition(int x, int y);
    void SetSize(int width, int height);
    // Whether it was shown.
    int Destroy();
    int Release() { return Destroy(); }

    int IsShown() const { return m_shown; }
    // The stored position (a bitmap caret's top-left corner).
    POINT GetPosition() const { return {m_x, m_y}; }
    SIZE GetSize() const { return {m_width, m_height}; }

private:
    CWnd* m_owner;
    int m_kind = KIND_SOLID;
    HBITMAP m_bitmap = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_x = 0;
    int m_y = 0;
    int m_shown = 0;
};
