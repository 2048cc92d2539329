#include "capture/DeviceEnumerator.h"

DeviceEnumerator::DeviceEnumerator(REFCLSID category) : m_category(category) {}

BOOL DeviceEnumerator::Select(int) {
    m_name.Empty();
    return FALSE;
}
