#include "scene/KEY_HANDLER.h"

#include "lang/KPaths.h"
#include "scene/KEYBOARD.h"

void KEY_HANDLER::SetName(const CString& path) {
    if (!m_owner || !m_owner->IsEnabled())
        return;
    m_name = path;
    TellOwner();
}

void KEY_HANDLER::AppendText(const CString& text) {
    if (m_reset) {
        m_name.Empty();
        m_reset = 0;
    }
    if (!m_owner || !m_owner->IsEnabled())
        return;
    m_name += text;
    TellOwner();
}

void KEY_HANDLER::ClearName() {
    if (!m_owner || !m_owner->IsEnabled())
        return;
    m_name.Empty();
    TellOwner();
}

void KEY_HANDLER::TellOwner() {
    CString nameExt = m_name;
    path_name_ext(nameExt);
    m_owner->OnNameChanged(nameExt);
}
