// Enumerates the devices of one media-platform device category. The media platform's device
// categories join with the media graph; until then every category is empty.
#pragma once
#include <afx.h>
#include <guiddef.h>

class DeviceEnumerator {
public:
    explicit DeviceEnumerator(REFCLSID category);
    ~DeviceEnumerator() = default;

    // Succeeds while there is an index-th device.
    BOOL Select(int index);
    CString GetFriendlyName() const { return m_name; }

private:
    CLSID m_category;
    CString m_name;
};
