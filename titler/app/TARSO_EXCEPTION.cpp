/*
 * Gives the program's exception its text and code, copies it, and turns the fatal code into a
 * close of the main frame.
 */
#include "app/TARSO_EXCEPTION.h"

#include <algorithm>
#include <cstring>

#include "app/TARSO_FRAME.h"

IMPLEMENT_DYNAMIC(TARSO_EXCEPTION, CUserException)

TARSO_EXCEPTION::TARSO_EXCEPTION(LPCTSTR text, int code) : m_text(text ? text : ""), m_code(code) {}

TARSO_EXCEPTION::TARSO_EXCEPTION(const TARSO_EXCEPTION& other)
    : CUserException(), m_text(other.m_text), m_code(other.m_code), m_reported(other.m_reported) {}

BOOL TARSO_EXCEPTION::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return TRUE;
    // nMaxError is at least 1 here, so the subtraction cannot wrap: with nMaxError 8 and a
    // 20-character text, 7 characters are copied and lpszError[7] ends them.
    size_t n = std::min<size_t>(static_cast<size_t>(m_text.GetLength()), nMaxError - 1);
    std::memcpy(lpszError, static_cast<LPCTSTR>(m_text), n);
    lpszError[n] = 0;
    return TRUE;
}

void TARSO_EXCEPTION::HandleFatal() {
    TARSO_FRAME* frame = GetMainFrame();
    if (m_code != 5 || !frame)
        return;
    if (!m_text.IsEmpty())
        AfxMessageBox(m_text, MB_OK | MB_ICONSTOP);
    // The state must be set before the close is handled, since TARSO_FRAME::OnClose reads -1 as
    // fatal.
    frame->SetCloseState(-1);
    frame->PostMessage(WM_SYSCOMMAND, SC_CLOSE);
}
