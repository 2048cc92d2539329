// The window half's own texts: the data-exchange prompts, used when the program's resources do
// not hold them.
#include "WndInternal.h"

namespace {

// Finds a text by ID in two steps: LoadWndString asks AfxLoadFrameworkString first and turns to
// the linear search in WndFrameworkText only when that fails. Tool tips fetch their texts through
// the same call.
struct WndString {
    UINT nID;
    LPCTSTR lpszText;
};

const WndString g_texts[] = {
    {AFX_IDP_PARSE_INT, "Please enter an integer."},
    {AFX_IDP_PARSE_REAL, "Please enter a number."},
    {AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
    {AFX_IDP_PARSE_REAL_RANGE, "Please enter a number between %1 and %2."},
    {AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters."},
    {AFX_IDP_PARSE_RADIO_BUTTON, "Please select a button."},
    {AFX_IDP_PARSE_BYTE, "Please enter an integer between 0 and 255."},
    {AFX_IDP_PARSE_UINT, "Please enter a positive integer."},
};

}  // namespace

namespace plat::mfc {

// The result points at a string literal, so callers must not free it.
LPCTSTR WndFrameworkText(UINT nID) {
    for (const WndString& s : g_texts)
        if (s.nID == nID)
            return s.lpszText;
    return NULL;
}

// An ID found in neither place gives an empty string, not an error; %1 and %2 come back unfilled.
CString LoadWndString(UINT nID) {
    CString text;
    if (AfxLoadFrameworkString(text, nID))
        return text;
    if (LPCTSTR lpsz = WndFrameworkText(nID))
        text = lpsz;
    return text;
}

}  // namespace plat::mfc
