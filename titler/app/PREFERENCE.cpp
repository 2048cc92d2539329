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

PREFERENCE* GetPreference() {
    static PREFERENCE* preference = new (::operator new(sizeof(PREFERENCE))) PREFERENCE;
    return preference;
}
