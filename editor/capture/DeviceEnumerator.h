// Enumerates the devices of one media-platform device category and binds the chosen one as a filter.
#pragma once
#include <afx.h>
#include <guiddef.h>

#include <functional>

struct IBaseFilter;
struct IMoniker;

class DeviceEnumerator {
public:
    explicit DeviceEnumerator(REFCLSID category);

    // Selects the index-th device of the category (from 0); FALSE when there is none. A negative
    // index closes the walk and succeeds.
    BOOL Select(int index);
    CString GetFriendlyName() const { return m_name; }
    // Selects the device of the platform's system device enumerator whose friendly name equals
    // the name; FALSE when the category has none.
    BOOL FindFriendlyName(LPCTSTR name);
    // Selects the first device whose friendly name begins with the text (an empty text takes
    // the first device listed).
    BOOL FindFriendlyNamePrefix(LPCTSTR prefix);
    // The selected device as a filter, with a reference for the caller; FALSE when none is
    // selected or it does not bind.
    BOOL BindFilter(IBaseFilter** filter);

    DeviceEnumerator(const DeviceEnumerator&) = delete;
    DeviceEnumerator& operator=(const DeviceEnumerator&) = delete;
    ~DeviceEnumerator();

private:
    // Selects the first device (by its index and friendly name) that matches.
    BOOL Choose(const std::function<bool(int, const CString&)>& match);

    CLSID m_category;
    CString m_name;
    IMoniker* m_pSelected = nullptr;
};
