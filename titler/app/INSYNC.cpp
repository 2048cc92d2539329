#include "app/INSYNC.h"

#include "lang/KStrings.h"
#include "lang/KSystem.h"

#ifndef MB_YESNO
#define MB_YESNO 0x00000004L
#endif
#ifndef IDNO
#define IDNO 7
#endif

INSYNC::INSYNC() : m_connected(FALSE), m_editAgreed(FALSE) {}

int INSYNC::AskEditWhileLinked(INSYNC* link) {
    if (!link || !link->m_connected || link->m_editAgreed)
        return 1;
    CString question;
    format_string_id(question, 2398, static_cast<LPCSTR>(link->GetHostName()));
    if (message_box(question, MB_YESNO | MB_ICONEXCLAMATION, 0) == IDNO)
        return 0;
    link->m_editAgreed = TRUE;
    return 1;
}

namespace {
INSYNC* g_link = nullptr;
}

INSYNC* GetInsync() { return g_link; }

void SetInsync(INSYNC* link) { g_link = link; }
