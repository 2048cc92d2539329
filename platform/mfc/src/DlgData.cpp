// Dialog data exchange and validation: the DDX_ and DDV_ helpers over the controls' messages.
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "WndInternal.h"

// ---- CDataExchange ------------------------------------------------------------------------------

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate),
      m_pDlgWnd(pDlgWnd),
      m_hWndLastControl(NULL),
      m_bEditLastControl(FALSE) {}

// Finds the control and makes it the current one: Fail sends the focus back to it and DDV_MaxChars
// sets its limit, so a DDV_ call belongs right after the DDX_ call for the same control. A missing
// control throws instead of returning NULL, so callers use the handle unchecked.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND hWndCtrl = NULL;
    m_pDlgWnd->GetDlgItem(nIDC, &hWndCtrl);
    if (!hWndCtrl) {
        plat::Trace("Error: no data exchange control with ID 0x%04X.\n", nIDC);
        AfxThrowNotSupportedException();
    }
    m_hWndLastControl = hWndCtrl;
    // Cleared for each control, or Fail would send EM_SETSEL to a list or button that came after
    // an edit.
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

// The edit flag is set after PrepareCtrl because PrepareCtrl clears it.
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND hWndCtrl = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return hWndCtrl;
}

// Ends the exchange by throwing, so it does not return. Callers must show their prompt first, and
// the variables of later DDX_ calls keep their old values. Focus moves only on the save pass and
// only once a control has been prepared.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_hWndLastControl) {
        // Back to the field at fault, its text selected.
        ::SetFocus(m_hWndLastControl);
        // Start 0 with end -1 selects the whole text, so the user's next keystroke replaces it.
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace {

void ShowPrompt(UINT nIDPrompt) {
    CString prompt = plat::mfc::LoadWndString(nIDPrompt);
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, nIDPrompt);
}

// For prompts with one or two inserts. A NULL lpsz2 lowers the count to 1, as DDV_MaxChars needs
// for its single limit.
void ShowPrompt2(UINT nIDPrompt, LPCTSTR lpsz1, LPCTSTR lpsz2) {
    CString format = plat::mfc::LoadWndString(nIDPrompt);
    LPCTSTR inserts[2] = {lpsz1, lpsz2};
    CString prompt;
    AfxFormatStrings(prompt, format, inserts, lpsz2 ? 2 : 1);
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, nIDPrompt);
}

CString WindowText(HWND hWnd) {
    CString text;
    // The length leaves out the terminator, hence the + 1 for the copy below. It may also be
    // larger than the text really is, so ReleaseBuffer measures the string again up to its
    // terminator.
    int nLen = ::GetWindowTextLengthA(hWnd);
    ::GetWindowTextA(hWnd, text.GetBufferSetLength(nLen), nLen + 1);
    text.ReleaseBuffer();
    return text;
}

// A whole number as the platform's C library reads it into a 32-bit long: blanks around it, a
// sign, decimal digits, and nothing after; a value out of range saturates. A text that reads as
// zero must start with '0' ("-0" and "" fail).
bool ScanLong(const char* p, bool bUnsigned, long long& out) {
    while (*p == ' ' || *p == '\t')
        p++;
    char chFirst = *p;
    // strtoull accepts a minus sign and wraps the value around, so "-1" has to be turned away
    // before the conversion.
    if (bUnsigned && chFirst == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    long long v;
    if (bUnsigned) {
        unsigned long long u = std::strtoull(p, &end, 10);
        // Both overflow cases end at 4294967295: a value that fits 64 bits but not 32, and one
        // that strtoull itself reports through ERANGE. That is why errno is cleared beforehand.
        v = u > 0xFFFFFFFFull || errno == ERANGE ? 0xFFFFFFFFll : static_cast<long long>(u);
    } else {
        long long l = std::strtoll(p, &end, 10);
        // "99999999999" becomes 2147483647 here. The int and long overloads of DDX_Text then take
        // it, as it lies inside their range, while the short overload rejects it.
        v = l > INT32_MAX ? INT32_MAX : l < INT32_MIN ? INT32_MIN : l;
    }
    // strtoll and strtoull also return 0 when there are no digits at all, so the first character
    // tells a real zero from "abc" or an empty edit. "+0" fails by the same rule.
    if (v == 0 && chFirst != '0')
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    // Anything left after the trailing blanks fails the text: "12 " is 12, but "12x" and "1 2" are
    // refused. The result is stored only past this point.
    if (*end != '\0')
        return false;
    out = v;
    return true;
}

// A number as the platform's C library reads it: digits with an optional point and exponent;
// blanks around it. A text that reads as zero must start with '0'.
bool ScanDouble(const char* p, double& d) {
    while (*p == ' ' || *p == '\t')
        p++;
    char chFirst = *p;
    // Only the classic forms (no "inf", "nan" or hexadecimal numbers).
    for (const char* q = p; *q; q++) {
        char c = *q;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' ||
              c == 'E' || c == ' ' || c == '\t'))
            return false;
    }
    char* end = nullptr;
    d = std::strtod(p, &end);
    // strtod gives 0 for text without a number too. "0.0" passes, while ".0" and "-0.0" fail
    // because they do not begin with '0'.
    if (d == 0.0 && chFirst != '0')
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    return *end == '\0';
}

// Integers in and out of an edit; nIDPrompt is the message for text that is not a number.
template <class T>
void TextInteger(CDataExchange* pDX, int nIDC, T& value, bool bUnsigned, UINT nIDPrompt,
                 long long minValue, long long maxValue, UINT nIDRangePrompt) {
    // Prepared as an edit on both passes: on save Fail selects the bad text, and on load
    // DDV_MaxChars can find the edit to limit.
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString text = WindowText(hWndCtrl);
        long long v = 0;
        if (!ScanLong(text, bUnsigned, v)) {
            ShowPrompt(nIDPrompt);
            pDX->Fail();
        }
        // The bounds are inclusive and compared in 64 bits, before the cast to T could cut
        // anything off. For a short, 40000 is refused here rather than stored as -25536.
        if (v < minValue || v > maxValue) {
            ShowPrompt(nIDRangePrompt);
            pDX->Fail();
        }
        // Reached only when both checks passed, since Fail throws. Bad input therefore leaves the
        // caller's variable as it was.
        value = static_cast<T>(v);
    } else {
        char szT[32];
        if (bUnsigned)
            std::snprintf(szT, sizeof szT, "%llu", static_cast<unsigned long long>(value));
        else
            std::snprintf(szT, sizeof szT, "%lld", static_cast<long long>(value));
        AfxSetWindowText(hWndCtrl, szT);
    }
}

// The real-number counterpart of TextInteger, with the same order on save: scan, prompt, Fail, and
// only then the store. There is no range check here; DDV_MinMaxFloat and DDV_MinMaxDouble do that.
template <class T>
void TextFloat(CDataExchange* pDX, int nIDC, T& value, int nDigits) {
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString text = WindowText(hWndCtrl);
        double d = 0;
        if (!ScanDouble(text, d)) {
            ShowPrompt(AFX_IDP_PARSE_REAL);
            pDX->Fail();
        }
        value = static_cast<T>(d);
    } else {
        char szT[64];
        // nDigits is the count of decimal digits the type can hold reliably, so a float of 0.1
        // shows as "0.1" and not "0.100000001". %g may choose an exponent, which ScanDouble reads
        // back.
        std::snprintf(szT, sizeof szT, "%.*g", nDigits, static_cast<double>(value));
        AfxSetWindowText(hWndCtrl, szT);
    }
}

}  // namespace

// ---- DDX ----------------------------------------------------------------------------------------

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
    // Goes through an int, so that 0 to 255 is treated as a number and never as a character. On
    // load n comes back unchanged; on a failed save the throw skips the store.
    int n = value;
    TextInteger(pDX, nIDC, n, true, AFX_IDP_PARSE_BYTE, 0, 255, AFX_IDP_PARSE_BYTE);
    value = static_cast<BYTE>(n);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
    TextInteger(pDX, nIDC, value, false, AFX_IDP_PARSE_INT, SHRT_MIN, SHRT_MAX, AFX_IDP_PARSE_INT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    TextInteger(pDX, nIDC, value, false, AFX_IDP_PARSE_INT, INT32_MIN, INT32_MAX,
                AFX_IDP_PARSE_INT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    TextInteger(pDX, nIDC, value, true, AFX_IDP_PARSE_UINT, 0, UINT32_MAX, AFX_IDP_PARSE_UINT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
    TextInteger(pDX, nIDC, value, false, AFX_IDP_PARSE_INT, INT32_MIN, INT32_MAX,
                AFX_IDP_PARSE_INT);
}

// Any text is accepted, the empty one included, so this overload has no prompt and never calls
// Fail itself. A length limit comes from DDV_MaxChars.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(hWndCtrl);
    else
        AfxSetWindowText(hWndCtrl, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
    TextFloat(pDX, nIDC, value, FLT_DIG);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    TextFloat(pDX, nIDC, value, DBL_DIG);
}

// The value is the button's check state: 0 off, 1 on, 2 indeterminate. On load an out-of-range
// value is also changed in the caller's variable, not just on screen.
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageA(hWndCtrl, BM_GETCHECK, 0, 0));
    } else {
        if (value < 0 || value > 2)
            value = 0;  // off for a value a check box cannot show
        ::SendMessageA(hWndCtrl, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// nIDC must name the first button of the group; value is the zero-based index of the checked one,
// or -1 for none. With the third button checked, a save gives 2. Loading -1 matches no index and
// so clears every button.
void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The radio buttons from the first to the next control that starts a group.
    int iButton = 0;
    // The test for WS_GROUP comes after the step to the next control, so the first button's own
    // group style does not end the walk.
    do {
        // Controls that are not radio buttons, such as a label between two of them, are passed
        // over without using up an index.
        if (::SendMessageA(hWndCtrl, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessageA(hWndCtrl, BM_GETCHECK, 0, 0) != 0 && value == -1)
                    value = iButton;
            } else {
                ::SendMessageA(hWndCtrl, BM_SETCHECK, iButton == value, 0);
            }
            iButton++;
        }
        hWndCtrl = ::GetWindow(hWndCtrl, GW_HWNDNEXT);
    } while (hWndCtrl && !(::GetWindowLongA(hWndCtrl, GWL_STYLE) & WS_GROUP));
}

void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        int nIndex = static_cast<int>(::SendMessageA(hWndCtrl, LB_GETCURSEL, 0, 0));
        // -1 is LB_ERR, meaning nothing is selected; the variable then becomes empty.
        if (nIndex != -1) {
            int nLen = static_cast<int>(::SendMessageA(hWndCtrl, LB_GETTEXTLEN, nIndex, 0));
            ::SendMessageA(hWndCtrl, LB_GETTEXT, nIndex,
                           reinterpret_cast<LPARAM>(value.GetBufferSetLength(nLen)));
        } else {
            value.Empty();
        }
        // Both branches end here: after LB_GETTEXT it sets the length from the terminator the list
        // box wrote.
        value.ReleaseBuffer();
    } else if (::SendMessageA(hWndCtrl, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value))) == LB_ERR) {
        plat::Trace("Warning: no listbox item selected.\n");
    }
}

// Differs from DDX_LBString only on load, where the whole item must match: "Re" selects "Red"
// there but not here. With no match the current selection stays.
void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        DDX_LBString(pDX, nIDC, value);
        return;
    }
    int i = static_cast<int>(::SendMessageA(hWndCtrl, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value))));
    if (i >= 0)
        ::SendMessageA(hWndCtrl, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // The edit's text (or the drop list's selection).
        int nLen = ::GetWindowTextLengthA(hWndCtrl);
        // A reported length of 0 is not taken as proof of an empty control: the text is still
        // asked for, with room for 255 characters.
        if (nLen > 0) {
            ::GetWindowTextA(hWndCtrl, value.GetBufferSetLength(nLen), nLen + 1);
        } else {
            ::GetWindowTextA(hWndCtrl, value.GetBuffer(255), 255 + 1);
        }
        value.ReleaseBuffer();
    } else if (::SendMessageA(hWndCtrl, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value))) == CB_ERR) {
        // No item starts so: the edit just shows the text (a drop list ignores it).
        AfxSetWindowText(hWndCtrl, value);
    }
}

void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        DDX_CBString(pDX, nIDC, value);
        return;
    }
    // -1 starts the search at the first item. If no item equals the text, it goes into the edit
    // part as free text.
    int i = static_cast<int>(::SendMessageA(hWndCtrl, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value))));
    if (i < 0)
        AfxSetWindowText(hWndCtrl, value);
    else
        ::SendMessageA(hWndCtrl, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

// No selection is -1 both ways: LB_GETCURSEL returns it, and LB_SETCURSEL with -1 clears the
// selection.
void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(hWndCtrl, LB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(hWndCtrl, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(hWndCtrl, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(hWndCtrl, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// SB_CTL because the handle is the scroll bar control itself, not a window that owns one. The
// range is not set here, so the dialog must set it before the position is loaded.
void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ::GetScrollPos(hWndCtrl, SB_CTL);
    else
        ::SetScrollPos(hWndCtrl, SB_CTL, value, TRUE);
}

void AFXAPI DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(hWndCtrl, TBM_GETPOS, 0, 0));
    else
        ::SendMessageA(hWndCtrl, TBM_SETPOS, TRUE, value);
}

// Attaches a CWnd object to the control instead of moving a value, on whichever pass comes first.
// When already bound it returns before PrepareCtrl, so the last control stays that of the previous
// DDX_ call.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // Bound once; later exchanges leave it alone.
    if (rControl.m_hWnd)
        return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(hWndCtrl))
        AfxThrowNotSupportedException();
}

// ---- DDV ----------------------------------------------------------------------------------------

void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars) {
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            char szT[32];
            std::snprintf(szT, sizeof szT, "%d", nChars);
            ShowPrompt2(AFX_IDP_PARSE_STRING_SIZE, szT, NULL);
            pDX->Fail();
        }
    } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
        // The edit takes no more than that.
        ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}

namespace {

// Bounds come widened to 64 bits, where a UINT such as 4294967295 is still positive; bUnsigned
// only picks the matching format.
void FailMinMax(CDataExchange* pDX, long long minVal, long long maxVal, bool bUnsigned) {
    char szMin[32], szMax[32];
    if (bUnsigned) {
        std::snprintf(szMin, sizeof szMin, "%llu", static_cast<unsigned long long>(minVal));
        std::snprintf(szMax, sizeof szMax, "%llu", static_cast<unsigned long long>(maxVal));
    } else {
        std::snprintf(szMin, sizeof szMin, "%lld", minVal);
        std::snprintf(szMax, sizeof szMax, "%lld", maxVal);
    }
    ShowPrompt2(AFX_IDP_PARSE_INT_RANGE, szMin, szMax);
    pDX->Fail();
}

void FailMinMaxReal(CDataExchange* pDX, double minVal, double maxVal, int nDigits) {
    char szMin[64], szMax[64];
    std::snprintf(szMin, sizeof szMin, "%.*g", nDigits, minVal);
    std::snprintf(szMax, sizeof szMax, "%.*g", nDigits, maxVal);
    ShowPrompt2(AFX_IDP_PARSE_REAL_RANGE, szMin, szMax);
    pDX->Fail();
}

// Every DDV range check: only on the way out of the dialog; the prompt shows the bounds in the
// value's own kind (unsigned, signed, or real at its type's precision).
template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal) {
    // Both bounds are allowed values: with 5 to 10, 10 passes and 11 fails. On load nothing is
    // checked, so a dialog can open with a value outside its range.
    if (!pDX->m_bSaveAndValidate || !(value < minVal || value > maxVal))
        return;
    // Decided at compile time, which keeps real bounds out of the integer version, where 0.5 would
    // be shown as 0.
    if constexpr (std::is_floating_point_v<T>)
        FailMinMaxReal(pDX, minVal, maxVal, std::numeric_limits<T>::digits10);
    else
        FailMinMax(pDX, minVal, maxVal, std::is_unsigned_v<T>);
}

}  // namespace

void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
    CheckRange<BYTE>(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
    CheckRange<short>(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    CheckRange<int>(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
    CheckRange<long>(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    CheckRange<UINT>(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
    CheckRange<DWORD>(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal) {
    CheckRange<float>(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal,
                             double maxVal) {
    CheckRange<double>(pDX, value, minVal, maxVal);
}
