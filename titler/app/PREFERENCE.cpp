#include "app/PREFERENCE.h"

#include "lang/KClass.h"
#include "render/RESOLUTION_LISTENER.h"

IMPLEMENT_DYNAMIC(PREFERENCE, KOBJ)
IMPLEMENT_KCLASS(PREFERENCE, "pref")

PREFERENCE::PREFERENCE() : KOBJ(KCLASS_RECORD(PREFERENCE)) {}

void PREFERENCE::SetCapSize(int on) {
    on = on ? 1 : 0;
    if (on == m_capSize)
        return;
    m_capSize = on;
    NotifyResolutionListeners(on);
}

uint32_t PREFERENCE::GetWindowColor() {
    if (!m_windowColor)
        m_windowColor = new KCOLOR(rgba_dark_grey);
    return m_windowColor->GetPacked();
}

PREFERENCE* GetPreference() {
    static PREFERENCE* preference = new (::operator new(sizeof(PREFERENCE))) PREFERENCE;
    return preference;
}
