// Enumerates the devices of one media-platform device category. The media platform's device
// categories join with the media graph; until then every category is empty.
#pragma once
#include <afx.h>
#include <guiddef.h>

struct IBaseFilter;
struct IMoniker;

class DeviceEnumerator {
public:
    explicit DeviceEnumerator(REFCLSID category);

    // Succeeds while there is an index-th device.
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
    BOOL Find(LPCTSTR name, BOOL prefixOnly);

    CLSID m_category;
    CString m_name;
    IMoniker* m_pSelected = nullptr;
};
