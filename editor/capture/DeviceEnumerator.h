// Walks the devices of one category of the media platform's system device enumerator (video or
// audio input devices, compressors) and binds the selected one as a filter. A value object: the
// walk is kept between calls and selecting backwards starts it again.
#pragma once
#include <afx.h>
#include <guiddef.h>

struct IBaseFilter;
struct ICreateDevEnum;
struct IEnumMoniker;
struct IMoniker;

class DeviceEnumerator {
public:
    explicit DeviceEnumerator(REFCLSID category);
    ~DeviceEnumerator();
    DeviceEnumerator(const DeviceEnumerator&) = delete;
    DeviceEnumerator& operator=(const DeviceEnumerator&) = delete;

    // 1 when device index is selected; a negative index closes the walk and answers 1.
    BOOL Select(int index);
    // Empty when no device is selected or the name cannot be read.
    CString GetDisplayName() const;
    CString GetFriendlyName() const;
    // Select the first device whose name matches (case-sensitive); it stays selected.
    BOOL FindDisplayName(LPCTSTR name);
    BOOL FindFriendlyName(LPCTSTR name);
    // An empty prefix matches the first device.
    BOOL FindFriendlyNamePrefix(LPCTSTR prefix);
    // The selected device as a filter, with a reference for the caller.
    BOOL BindFilter(IBaseFilter** filter);
    int GetCurrent() const { return m_nCurrent; }

private:
    enum MatchKind { matchDisplay, matchFriendly, matchPrefix };
    BOOL Find(LPCTSTR name, MatchKind kind);

    int m_nCurrent = -1;
    ICreateDevEnum* m_pDevEnum = nullptr;
    IEnumMoniker* m_pClassEnum = nullptr;
    IMoniker* m_pMoniker = nullptr;
};

// Releases an interface and forgets it.
template <class T>
void SafeRelease(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}
