// Drag and drop between windows: drop targets registered per window, and the modal loop of
// DoDragDrop that follows the mouse with the capture held by a hidden window of its own.
#include <map>
#include <mutex>

#include "../menus/MenuInternal.h"
#include "oledrag.h"

namespace plat::drag {
namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollInterval = 50;  // DragOver again while the mouse rests (auto-scrolling)

// Guards the map below. It isn't recursive, so a target's Release, which may run foreign code that
// registers or revokes, is called after the lock is let go.
std::mutex g_dragLock;
std::map<HWND, IDropTarget*>& Targets() {
    // Allocated once and not deleted, so the map still works while other static objects are being
    // destroyed at exit.
    static auto* m = new std::map<HWND, IDropTarget*>;
    return *m;
}

// Lets go of the targets of windows that were destroyed without revoking them.
void PurgeDrags() {
    // Collected under the lock and released after it; erase returns the next iterator, so the walk
    // goes on without skipping an entry.
    std::vector<IDropTarget*> gone;
    {
        std::lock_guard<std::mutex> guard(g_dragLock);
        for (auto it = Targets().begin(); it != Targets().end();) {
            if (!IsWindow(it->first)) {
                gone.push_back(it->second);
                it = Targets().erase(it);
            } else {
                ++it;
            }
        }
    }
    for (IDropTarget* t : gone)
        t->Release();
}

// The target of the window under the point, or of its nearest ancestor that has one (AddRef'ed).
IDropTarget* TargetAt(POINT pt, HWND* window) {
    *window = nullptr;
    // The lock is taken anew for each window, so it isn't held across the window calls.
    for (HWND w = WindowFromPoint(pt); w; w = GetParent(w)) {
        std::lock_guard<std::mutex> guard(g_dragLock);
        auto it = Targets().find(w);
        if (it != Targets().end()) {
            // The reference is added under the lock; otherwise a revoke on another thread could
            // free the target before the caller has it.
            it->second->AddRef();
            *window = w;
            return it->second;
        }
        // GetParent gives the owner of a popup, so the climb ends at the first window that isn't a
        // child; a dialog doesn't hand the drag to its owner.
        if (!(GetWindowLongA(w, GWL_STYLE) & WS_CHILD))
            break;
    }
    return nullptr;
}

const char* CaptureClass() {
    // The static initialiser registers the class once, at the first drag.
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "KavloOleDragWindow";
        wc.style = CS_GLOBALCLASS;
        RegisterClassA(&wc);
        return "KavloOleDragWindow";
    }();
    return name;
}

// Puts together the MK_ flags that the source and targets get. GetKeyState is negative while a key
// is down.
DWORD KeyState() {
    DWORD k = 0;
    if (GetKeyState(VK_LBUTTON) < 0)
        k |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0)
        k |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0)
        k |= MK_MBUTTON;
    if (GetKeyState(VK_SHIFT) < 0)
        k |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        k |= MK_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        k |= MK_ALT;
    return k;
}

// One drag from start to end. Step does the work of each turn, Drop or Finish sets the result and
// done_, and Run cleans up. target_ holds one reference, which is given up when the target changes
// or at the end of Run.
class DragLoop {
public:
    DragLoop(IDataObject* data, IDropSource* source, DWORD ok)
        : data_(data), source_(source), ok_(ok) {}

    HRESULT Run(DWORD* effect) {
        window_ = CreateWindowExA(0, CaptureClass(), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
        if (!window_)
            return E_FAIL;
        // With the capture here, mouse messages come to this window whatever lies under the
        // pointer.
        SetCapture(window_);
        GetCursorPos(&pt_);
        keys_ = KeyState();
        // A user can hold the mouse still over a target that scrolls; tests drive every step.
        bool interactive = !plat::menus::ShouldGiveUp();
        if (interactive)
            SetTimer(window_, kPollTimer, kPollInterval, nullptr);
        // A first turn before any message, so the target already under the mouse gets its
        // DragEnter. The source can end the drag here, and then the modal loop is not entered.
        Step(true);
        if (!done_) {
            auto finished = [&] {
                if (done_)
                    return true;
                MSG peek;
                if (PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
                    dry_ = 0;
                    return false;
                }
                // One empty look at the queue isn't enough: the first makes dry_ 1 and the loop
                // goes on, the second makes it 2 and asks whether to give up. A message in between
                // sets it back to 0.
                if (++dry_ < 2)
                    return false;
                dry_ = 0;
                if (!plat::menus::ShouldGiveUp())
                    return false;
                // Nothing will move the mouse again: a button still held is let go of as
                // Escape would (the source decides), a drag without one ends as it stands.
                escape_ = (KeyState() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0;
                Step(false);
                // The source still wants to go on although no input will come, so the drag is
                // cancelled here to let the loop end.
                if (!done_)
                    Finish(DRAGDROP_S_CANCEL);
                return true;
            };
            plat::user::RunModalLoop(window_, plat::user::ModalKind::DragDrop, MSGF_USER + 1,
                                     finished, [&](MSG& m) { return Filter(m); });
            // The modal loop can end without a decision from the source; the target is then told
            // to forget the drag.
            if (!done_)
                Finish(DRAGDROP_S_CANCEL);
        }
        if (interactive)
            KillTimer(window_, kPollTimer);
        // Released only if still held, so a capture that another window has taken meanwhile is
        // left alone.
        if (GetCapture() == window_)
            ReleaseCapture();
        DestroyWindow(window_);
        // Drop and Finish tell the target that the drag is over but keep the reference, so it is
        // released here once for all endings.
        if (target_)
            target_->Release();
        *effect = result_ == DRAGDROP_S_DROP ? effect_ : DROPEFFECT_NONE;
        return result_;
    }

private:
    // Turns a message into a turn of the loop, answering true for those the drag takes for itself.
    // Mouse messages count as movement; keys only matter through the changed key state.
    bool Filter(MSG& m) {
        dry_ = 0;
        switch (m.message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONUP:
        case WM_NCRBUTTONUP:
            // The position in the message is in screen coordinates, which WindowFromPoint and the
            // targets need, and is the one from the time of the event.
            pt_ = m.pt;
            Step(true);
            return true;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Only noted here; Step passes it to the source, which decides whether Escape cancels.
            if (m.wParam == VK_ESCAPE)
                escape_ = true;
            Step(false);
            return true;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            Step(false);
            return true;
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR:
        // Swallowed without a turn, because the key messages that led to the characters have
        // already made one.
        case WM_MOUSEWHEEL: return true;
        case WM_TIMER:
            // Other timers of the thread are not claimed.
            if (m.hwnd == window_ && m.wParam == kPollTimer) {
                Step(false, true);
                return true;
            }
            return false;
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // Losing the capture counts as Escape, since the mouse can no longer be followed.
            if (m.hwnd == window_) {
                escape_ = true;
                Step(false);
                return true;
            }
            return false;
        default: return false;
        }
    }

    // One turn of the loop: ask the source, then tell the targets where the mouse is.
    void Step(bool moved, bool poll = false) {
        if (done_)
            return;
        DWORD keys = KeyState();
        HRESULT hr = source_->QueryContinueDrag(escape_ ? TRUE : FALSE, keys);
        if (hr == DRAGDROP_S_DROP) {
            Drop(keys);
            return;
        }
        // Any other answer than S_OK ends the drag too, and DoDragDrop returns that code to its
        // caller.
        if (hr != S_OK) {
            Finish(hr == DRAGDROP_S_CANCEL ? DRAGDROP_S_CANCEL : hr);
            return;
        }
        // The source has seen the Escape and goes on, so it isn't reported a second time.
        escape_ = false;
        HWND over = nullptr;
        IDropTarget* t = TargetAt(pt_, &over);
        POINTL p{pt_.x, pt_.y};
        DWORD eff = ok_;
        // Targets are compared, not windows: moving between two windows registered with the same
        // object is a DragOver, not a leave and an enter.
        if (t != target_) {
            if (target_) {
                target_->DragLeave();
                target_->Release();
            }
            // The reference from TargetAt passes to target_; in the other branch it is a second
            // one to the same object and is released.
            target_ = t;
            t = nullptr;
            if (target_ && FAILED(target_->DragEnter(data_, keys, p, &eff)))
                eff = DROPEFFECT_NONE;
            if (!target_)
                eff = DROPEFFECT_NONE;
        } else {
            if (t)
                t->Release();
            if (!target_) {
                eff = DROPEFFECT_NONE;
            } else if (moved || poll || keys != keys_) {
                if (FAILED(target_->DragOver(keys, p, &eff)))
                    eff = DROPEFFECT_NONE;
            } else {
                eff = last_;
            }
        }
        keys_ = keys;
        // A target can't choose an effect the source didn't allow: with only DROPEFFECT_COPY (1)
        // allowed, an answer of DROPEFFECT_MOVE (2) becomes 0 and the cursor IDC_NO. The scroll
        // bit is let through as a hint.
        last_ = eff & (ok_ | DROPEFFECT_SCROLL);
        if (source_->GiveFeedback(last_) == DRAGDROP_S_USEDEFAULTCURSORS)
            SetCursor(LoadCursorA(nullptr, (last_ & ~DROPEFFECT_SCROLL) ? IDC_ARROW : IDC_NO));
    }

    void Drop(DWORD keys) {
        // Only a target whose last answer was a real effect gets the drop; scrolling alone doesn't
        // count, and the target then gets DragLeave. The result is DRAGDROP_S_DROP either way,
        // with no effect in the second case.
        if (target_ && (last_ & ~DROPEFFECT_SCROLL)) {
            POINTL p{pt_.x, pt_.y};
            DWORD eff = ok_;
            if (FAILED(target_->Drop(data_, keys, p, &eff)))
                eff = DROPEFFECT_NONE;
            // Masked again, because the target may answer the drop with another effect than it
            // gave before.
            effect_ = eff & ok_;
        } else {
            if (target_)
                target_->DragLeave();
            effect_ = DROPEFFECT_NONE;
        }
        result_ = DRAGDROP_S_DROP;
        done_ = true;
    }

    // Ends the drag without a drop; hr becomes the result of DoDragDrop.
    void Finish(HRESULT hr) {
        if (target_)
            target_->DragLeave();
        effect_ = DROPEFFECT_NONE;
        result_ = hr;
        done_ = true;
    }

    IDataObject* data_;
    IDropSource* source_;
    DWORD ok_;
    HWND window_ = nullptr;
    IDropTarget* target_ = nullptr;
    POINT pt_{0, 0};
    DWORD keys_ = 0;
    DWORD last_ = DROPEFFECT_NONE;
    DWORD effect_ = DROPEFFECT_NONE;
    HRESULT result_ = DRAGDROP_S_CANCEL;
    bool escape_ = false;
    bool done_ = false;
    int dry_ = 0;
};

}  // namespace
}  // namespace plat::drag

using namespace plat::drag;

// One target per window: a second registration fails until the first is revoked. The map keeps its
// own reference.
STDAPI RegisterDragDrop(HWND hwnd, LPDROPTARGET target) {
    if (!IsWindow(hwnd))
        return DRAGDROP_E_INVALIDHWND;
    if (!target)
        return E_INVALIDARG;
    // Done before the lock is taken, since PurgeDrags takes the same one. It also clears out
    // entries of destroyed windows.
    PurgeDrags();
    std::lock_guard<std::mutex> guard(g_dragLock);
    if (Targets().count(hwnd))
        return DRAGDROP_E_ALREADYREGISTERED;
    target->AddRef();
    Targets()[hwnd] = target;
    return S_OK;
}

STDAPI RevokeDragDrop(HWND hwnd) {
    IDropTarget* target = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_dragLock);
        auto it = Targets().find(hwnd);
        if (it != Targets().end()) {
            target = it->second;
            Targets().erase(it);
        }
    }
    // A window destroyed before its revoke still succeeds above if its entry is there; validity
    // only picks the error code.
    if (!target)
        return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
    target->Release();
    return S_OK;
}

STDAPI DoDragDrop(LPDATAOBJECT data, LPDROPSOURCE source, DWORD ok, LPDWORD effect) {
    if (!data || !source || !effect)
        return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    PurgeDrags();
    DragLoop loop(data, source, ok);
    return loop.Run(effect);
}
