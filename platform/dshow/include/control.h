// The graph's control interfaces for applications: run control, events, positions in seconds, the
// video window and basic audio. They carry IDispatch; nothing here is reached by name.
#pragma once
#include "oaidl.h"
#include "strmif.h"

// Pointer-sized integers, so that an event or window handle fits without loss in a 64-bit program;
// callers cast on the way in and out.
typedef LONG_PTR OAEVENT;
typedef LONG_PTR OAHWND;
typedef long OAFilterState;
// Automation's true has all bits set, so flags passed as long are better compared with OAFALSE
// than with 1.
#define OATRUE (-1)
#define OAFALSE (0)

// Callers reach these methods by their place in the table, so the order of declaration is part of
// the interface. IUnknown takes places 0 to 2 and IDispatch 3 to 6, which puts Run at 7 and Stop
// at 9. Inserting or moving a method would make existing callers land on the wrong one.
struct IMediaControl : public IDispatch {
    STDMETHOD(Run)() = 0;
    STDMETHOD(Pause)() = 0;
    STDMETHOD(Stop)() = 0;
    // S_OK, VFW_S_STATE_INTERMEDIATE while a transition is still under way after the time-out.
    STDMETHOD(GetState)(LONG msTimeout, OAFilterState* pfs) = 0;
    // A BSTR carries its length in front of the text, so the name has to come from SysAllocString
    // or the like; a plain wide literal has no such prefix.
    STDMETHOD(RenderFile)(BSTR strFilename) = 0;
    STDMETHOD(AddSourceFilter)(BSTR strFilename, IDispatch** ppUnk) = 0;
    STDMETHOD(get_FilterCollection)(IDispatch** ppUnk) = 0;
    STDMETHOD(get_RegFilterCollection)(IDispatch** ppUnk) = 0;
    STDMETHOD(StopWhenReady)() = 0;
};

struct IMediaEvent : public IDispatch {
    // A manual-reset event, set while events wait in the queue.
    STDMETHOD(GetEventHandle)(OAEVENT* hEvent) = 0;
    // E_ABORT when nothing came within the time-out.
    STDMETHOD(GetEvent)(long* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, long msTimeout) = 0;
    STDMETHOD(WaitForCompletion)(long msTimeout, long* pEvCode) = 0;
    // Hands an event that the graph would deal with itself to the application instead;
    // RestoreDefaultHandling undoes this.
    STDMETHOD(CancelDefaultHandling)(long lEvCode) = 0;
    STDMETHOD(RestoreDefaultHandling)(long lEvCode) = 0;
    // To be called with the values GetEvent returned, once the caller has finished with them:
    // depending on the code, a parameter can be a string or a counted interface that would
    // otherwise leak.
    STDMETHOD(FreeEventParams)(long lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) = 0;
};

#define AM_MEDIAEVENT_NONOTIFY 0x01
// The inherited methods keep their places and the new ones follow, so SetNotifyWindow is at 13 and
// a pointer to this interface also serves as an IMediaEvent.
struct IMediaEventEx : public IMediaEvent {
    // Posts lMsg (wParam lInstanceData) to the window whenever an event is queued.
    STDMETHOD(SetNotifyWindow)(OAHWND hwnd, long lMsg, LONG_PTR lInstanceData) = 0;
    STDMETHOD(SetNotifyFlags)(long lNoNotifyFlags) = 0;
    STDMETHOD(GetNotifyFlags)(long* lplNoNotifyFlags) = 0;
};

// Times here are floating-point seconds, while filters and pins count in units of 100 nanoseconds:
// 1.5 here is 15,000,000 there.
struct IMediaPosition : public IDispatch {
    STDMETHOD(get_Duration)(REFTIME* plength) = 0;
    STDMETHOD(put_CurrentPosition)(REFTIME llTime) = 0;
    STDMETHOD(get_CurrentPosition)(REFTIME* pllTime) = 0;
    STDMETHOD(get_StopTime)(REFTIME* pllTime) = 0;
    STDMETHOD(put_StopTime)(REFTIME llTime) = 0;
    STDMETHOD(get_PrerollTime)(REFTIME* pllTime) = 0;
    STDMETHOD(put_PrerollTime)(REFTIME llTime) = 0;
    STDMETHOD(put_Rate)(double dRate) = 0;
    STDMETHOD(get_Rate)(double* pdRate) = 0;
    STDMETHOD(CanSeekForward)(LONG* pCanSeekForward) = 0;
    STDMETHOD(CanSeekBackward)(LONG* pCanSeekBackward) = 0;
};

// Volume in hundredths of a decibel, -10000 (silence) to 0; balance -10000 (left) to 10000 (right).
struct IBasicAudio : public IDispatch {
    // For example, -600 is -6 dB, about half the amplitude; the scale is logarithmic, so -5000 is
    // far quieter than half volume.
    STDMETHOD(put_Volume)(long lVolume) = 0;
    STDMETHOD(get_Volume)(long* plVolume) = 0;
    STDMETHOD(put_Balance)(long lBalance) = 0;
    STDMETHOD(get_Balance)(long* plBalance) = 0;
};

struct IVideoWindow : public IDispatch {
    STDMETHOD(put_Caption)(BSTR strCaption) = 0;
    // The caller owns the returned string and frees it with SysFreeString.
    STDMETHOD(get_Caption)(BSTR* strCaption) = 0;
    STDMETHOD(put_WindowStyle)(long WindowStyle) = 0;
    STDMETHOD(get_WindowStyle)(long* WindowStyle) = 0;
    STDMETHOD(put_WindowStyleEx)(long WindowStyleEx) = 0;
    STDMETHOD(get_WindowStyleEx)(long* WindowStyleEx) = 0;
    STDMETHOD(put_AutoShow)(long AutoShow) = 0;
    STDMETHOD(get_AutoShow)(long* AutoShow) = 0;
    STDMETHOD(put_WindowState)(long WindowState) = 0;
    STDMETHOD(get_WindowState)(long* WindowState) = 0;
    // Takes a plain long as a flag, in spite of the pointer-like parameter name.
    STDMETHOD(put_BackgroundPalette)(long pBackgroundPalette) = 0;
    STDMETHOD(get_BackgroundPalette)(long* pBackgroundPalette) = 0;
    STDMETHOD(put_Visible)(long Visible) = 0;
    STDMETHOD(get_Visible)(long* pVisible) = 0;
    STDMETHOD(put_Left)(long Left) = 0;
    STDMETHOD(get_Left)(long* pLeft) = 0;
    // Width stands between Left and Top, and further down the getters of BorderColor and
    // FullScreenMode precede their setters. Tidying this order would change the places callers
    // rely on.
    STDMETHOD(put_Width)(long Width) = 0;
    STDMETHOD(get_Width)(long* pWidth) = 0;
    STDMETHOD(put_Top)(long Top) = 0;
    STDMETHOD(get_Top)(long* pTop) = 0;
    STDMETHOD(put_Height)(long Height) = 0;
    STDMETHOD(get_Height)(long* pHeight) = 0;
    STDMETHOD(put_Owner)(OAHWND Owner) = 0;
    STDMETHOD(get_Owner)(OAHWND* Owner) = 0;
    STDMETHOD(put_MessageDrain)(OAHWND Drain) = 0;
    STDMETHOD(get_MessageDrain)(OAHWND* Drain) = 0;
    STDMETHOD(get_BorderColor)(long* Color) = 0;
    STDMETHOD(put_BorderColor)(long Color) = 0;
    STDMETHOD(get_FullScreenMode)(long* FullScreenMode) = 0;
    STDMETHOD(put_FullScreenMode)(long FullScreenMode) = 0;
    STDMETHOD(SetWindowForeground)(long Focus) = 0;
    STDMETHOD(NotifyOwnerMessage)(OAHWND hwnd, long uMsg, LONG_PTR wParam, LONG_PTR lParam) = 0;
    // The last two values are a size, not a corner: 10, 20, 320, 240 reaches to x 330 and y 260.
    STDMETHOD(SetWindowPosition)(long Left, long Top, long Width, long Height) = 0;
    STDMETHOD(GetWindowPosition)(long* pLeft, long* pTop, long* pWidth, long* pHeight) = 0;
    STDMETHOD(GetMinIdealImageSize)(long* pWidth, long* pHeight) = 0;
    STDMETHOD(GetMaxIdealImageSize)(long* pWidth, long* pHeight) = 0;
    STDMETHOD(GetRestorePosition)(long* pLeft, long* pTop, long* pWidth, long* pHeight) = 0;
    STDMETHOD(HideCursor)(long HideCursor) = 0;
    STDMETHOD(IsCursorHidden)(long* CursorHidden) = 0;
};
