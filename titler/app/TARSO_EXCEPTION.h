// TARSO_EXCEPTION: the title designer's one exception class, a message text and a code that tells
// the handlers how far to unwind the running K programs: 0 an error of the language (treated as
// 4), 1 to 3 unwind frames up to that level, 4 unwind all (internal errors), 5 fatal (unwind all,
// show the text and close the program). Thrown as a pointer, freed with Delete().
#pragma once
#include <afx.h>

class TARSO_EXCEPTION : public CUserException {
    DECLARE_DYNAMIC(TARSO_EXCEPTION)
public:
    TARSO_EXCEPTION(LPCTSTR text, int code);
    TARSO_EXCEPTION(const TARSO_EXCEPTION& other);

    // The text, cut to nMaxError - 1 characters and terminated; TRUE.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) override;
    // Code 5 while a main frame exists: a text (when there is one) in an error box, the frame's
    // close state -1 and its close posted.
    void HandleFatal();

    CString m_text;
    int m_code;
    // Set once a document's report has shown the text to the user.
    BOOL m_reported = FALSE;
};
