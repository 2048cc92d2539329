/*
 * Shows the stored language as a radio choice and writes a changed choice back to the settings.
 * Codes and radio indexes are converted by IndexOfCode and CodeOfIndex, which both fall back to
 * the first entry, so an unknown code or index ends up as "US".
 */
#include "shell/LanguageDlg.h"

#include "shell/MessageBoxes.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

// The position is the radio index, so the order must match the dialog's buttons.
const char* const kCodes[] = {"US", "DE", "FR", "NL"};
const int kFirstRadio = 2038;

}  // namespace

LanguageDlg::LanguageDlg(CWnd* parent) : TDialog(IDD, parent), m_index(-1) {}

CString LanguageDlg::CodeOfIndex(int index) { return (index >= 1 && index <= 3) ? kCodes[index] : kCodes[0]; }

// The search starts at 1 because 0 is the answer for no match anyway; "de" in lower case also
// gives 0.
int LanguageDlg::IndexOfCode(const CString& code) {
    for (int i = 1; i <= 3; ++i) {
        if (code == kCodes[i])
            return i;
    }
    return 0;
}

void LanguageDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Radio(dx, kFirstRadio, m_index);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDOK, m_ok);
}

BOOL LanguageDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    m_cancel.Initialize(0, DibButton::kindDialog);
    m_ok.Initialize(0, DibButton::kindDialog);
    Settings* settings = GetSettings();
    m_index = IndexOfCode(settings ? settings->GetLanguage() : CString());
    // Moves m_index into the radio buttons, so it has to follow the lookup above.
    UpdateData(FALSE);
    return TRUE;
}

void LanguageDlg::OnOK() {
    UpdateData(TRUE);
    CString code = CodeOfIndex(m_index);
    Settings* settings = GetSettings();
    // Confirming the language already stored writes nothing and shows no notice.
    if (settings && code != settings->GetLanguage()) {
        // The libraries are loaded only at start-up: the choice counts from the next one.
        ShowWindow(SW_HIDE);
        settings->SetLanguage(code);
        ShowMessageBox(LoadResString(50858), LoadResString(50857), MB_ICONEXCLAMATION, NULL);
    }
    EndDialog(IDOK);
}
