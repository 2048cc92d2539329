// Internals of the framework's window half: handle maps and small shared helpers.
#pragma once
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "afxwin.h"
#include "plat/Dialogs.h"
#include "plat/Trace.h"

namespace plat::mfc {

// The width or height of a creation rectangle. rectDefault's (CW_USEDEFAULT, 0) sides must give
// CW_USEDEFAULT again, as the window calls expect: the difference wraps, computed without overflow.
inline int RectExtent(LONG from, LONG to) {
    return static_cast<int>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

// Handle -> object. Permanent entries are shared by every thread (an object attached on one
// thread is found from any); temporary wrappers belong to the thread that made them and go when
// it is idle.
template <class H, class T>
class HandleMap {
public:
    // release lets a wrapper go of its handle, so that deleting the wrapper leaves the handle be.
    explicit HandleMap(void (*release)(T*)) { s_release = release; }

    T* LookupPermanent(H h) {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_permanent.find(h);
        return it == m_permanent.end() ? nullptr : it->second;
    }
    T* LookupTemporary(H h) {
        auto& temp = Temp();
        auto it = temp.find(h);
        return it == temp.end() ? nullptr : it->second;
    }
    void SetPermanent(H h, T* p) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_permanent[h] = p;
    }
    // Removes the permanent entry of h when it is p (and this thread's temporary one).
    void RemoveHandle(H h, T* p) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto it = m_permanent.find(h);
            if (it != m_permanent.end() && it->second == p)
                m_permanent.erase(it);
        }
        auto& temp = Temp();
        auto it = temp.find(h);
        if (it != temp.end() && it->second == p)
            temp.erase(it);
    }
    // The permanent object, else this thread's wrapper (made by makeTemp on first use).
    template <class MakeTemp>
    T* FromHandle(H h, MakeTemp makeTemp) {
        if (!h)
            return nullptr;
        if (T* p = LookupPermanent(h))
            return p;
        auto& temp = Temp();
        auto it = temp.find(h);
        if (it != temp.end())
            return it->second;
        T* p = makeTemp(h);
        temp[h] = p;
        return p;
    }
    // Deletes this thread's wrappers (they let go of their handles first).
    void DeleteTemp() { DeleteAll(Temp()); }

private:
    static void DeleteAll(std::unordered_map<H, T*>& temp) {
        auto items = std::move(temp);
        temp.clear();
        for (auto& [h, p] : items) {
            s_release(p);
            delete p;
        }
    }
    // A thread's wrappers; those still there when the thread ends go with it (a thread that is
    // never idle would otherwise leave them behind).
    struct Wrappers {
        std::unordered_map<H, T*> map;
        ~Wrappers() { DeleteAll(map); }
    };
    static std::unordered_map<H, T*>& Temp() {
        static thread_local Wrappers t_temp;
        return t_temp.map;
    }
    static inline void (*s_release)(T*) = nullptr;
    std::mutex m_lock;
    std::unordered_map<H, T*> m_permanent;
};

HandleMap<HWND, CWnd>& WndMap();
HandleMap<HDC, CDC>& DcMap();
HandleMap<HGDIOBJ, CGdiObject>& GdiMap();
HandleMap<HMENU, CMenu>& MenuMap();

// The null-tolerant member access that callers rely on (pWnd->GetSafeHwnd() with pWnd NULL):
// hides the pointer's origin from the optimiser so that the null test stays.
template <class T>
inline const T* Laundered(const T* p) {
    asm("" : "+r"(p));
    return p;
}

// The class name of a window, compared without case.
bool IsClassName(HWND hWnd, const char* name);

// The framework's English texts of its own prompts (data exchange and the like).
LPCTSTR WndFrameworkText(UINT nID);
// The text of a framework string: the program's resource, else the built-in text.
CString LoadWndString(UINT nID);

// Tool tips: takes the window's tools out of the thread's tool-tip control.
void RemoveToolsOf(CWnd* pWnd);
// Temporary objects of the other handle kinds (image lists).
void DeleteOtherTempMaps();

// Command-UI items on menus (m_pMenu, m_nIndex).
void MenuCmdUIEnable(CCmdUI* pCmdUI, BOOL bOn);
void MenuCmdUISetCheck(CCmdUI* pCmdUI, int nCheck);
void MenuCmdUISetRadio(CCmdUI* pCmdUI, BOOL bOn);
void MenuCmdUISetText(CCmdUI* pCmdUI, LPCTSTR lpszText);

// The message map of any command target (GetMessageMap is protected).
struct MessageMapAccess : CCmdTarget {
    static const AFX_MSGMAP* Of(const CCmdTarget* p) {
        auto pfn = &MessageMapAccess::GetMessageMap;
        return (p->*pfn)();
    }
};
inline const AFX_MSGMAP* MessageMapOf(const CCmdTarget* p) { return MessageMapAccess::Of(p); }

// The thread's PreTranslateMessage and idle test (the framework's own without a thread object).
BOOL PreTranslateOnThread(MSG* pMsg);
BOOL IsIdleMessageOnThread(MSG* pMsg);
// What a modal loop with nothing left to do does (the dialog layer's policy for unanswered modal
// loops, Automatic resolved: wait while a display presents the desktop, else the default button).
enum class Unanswered { Wait, Cancel, DefaultButton };
Unanswered UnansweredAction();

// Framework modal dialogs: WM_KICKIDLE through the owner's WM_ENTERIDLE, and the modal run in the
// dialog layer's loop (answers the dialog's result, -1 when WM_QUIT ended it).
void KickIdleOnEnterIdle(WPARAM wParam, LPARAM lParam);
int RunFrameworkModal(CWnd* pWnd, plat::dialogs::DialogKind kind);

}  // namespace plat::mfc
