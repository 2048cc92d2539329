/*
 * Builds a table of files paired with the controls for their versions, then fills the dialog from
 * it. GetRows works out the paths from the settings and the loaded driver, and OnInitDialog looks
 * up two version strings per row through ReadVersion. A row ties a path to its controls, so the
 * order of the rows does not matter to the display.
 */
#include "output/VersionDlg.h"

#include "shell/Settings.h"
#include "shell/ZandorApp.h"

VersionDlg::VersionDlg(CWnd* parent) : TDialog(IDD, parent) {}

void VersionDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
}

CString VersionDlg::ReadVersion(LPCTSTR path, LPCTSTR name) {
    const CString value = Settings::GetVersionString(path, name);
    return value.IsEmpty() ? CString("???") : value;
}

int VersionDlg::GetRows(Row* rows, int capacity, CString* resourceName, CString* titlerResourceName) {
    Settings* settings = GetSettings();
    // Eight rows are fixed and the driver adds two, so room for ten is required up front and no
    // later write checks the capacity. On a return of 0 the two name strings are left untouched.
    if (!settings || capacity < 10)
        return 0;
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(NULL, module, sizeof module);
    const CString folder = settings->GetProgramFolder();
    const CString language = settings->GetLanguage();
    const CString drivers = settings->GetVornicFolder() + "\\Drivers\\";
    *resourceName = "K400Res" + language + ".dll";
    *titlerResourceName = "V400Res" + language + ".dll";
    int n = 0;
    rows[n++] = {module, 2041, 2051};
    rows[n++] = {folder + *resourceName, 2042, 2052};
    rows[n++] = {folder + "TitleVexa.exe", 2043, 2053};
    rows[n++] = {folder + *titlerResourceName, 2044, 2054};
    rows[n++] = {drivers + "LANC", 2045, 2055};
    rows[n++] = {drivers + "Pan5", 2046, 2056};
    rows[n++] = {drivers + "IrSrc", 2047, 2057};
    rows[n++] = {drivers + "Infrared", 2048, 2058};
    // The cable driver's two libraries, named as the loaded one is spelt.
    if (HMODULE driver = ::GetModuleHandleA("Vorapi32.dll")) {
        char path[MAX_PATH] = {};
        ::GetModuleFileNameA(driver, path, sizeof path);
        CString full(path);
        rows[n++] = {full, 2050, 2060};
        // The folder is split off first, so that only a "32" in the file name is removed:
        // C:\Win32\Vorapi32.dll gives C:\Win32\Vorapi.dll.
        const int slash = full.ReverseFind('\\');
        CString name = full.Mid(slash + 1);
        // "Vorapi32.dll" -> "Vorapi.dll", keeping the case of the letters around the "32".
        const int digits = name.Find("32");
        if (digits >= 0)
            name.Delete(digits, 2);
        rows[n++] = {full.Left(slash + 1) + name, 2049, 2059};
    }
    return n;
}

BOOL VersionDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    m_ok.Initialize(1, DibButton::kindDialog);
    Row rows[10];
    CString resourceName, titlerResourceName;
    const int count = GetRows(rows, 10, &resourceName, &titlerResourceName);
    SetDlgItemText(idResourceName, resourceName);
    SetDlgItemText(idTitlerResourceName, titlerResourceName);
    // Rows past count are not filled; without the driver its four controls keep their text from
    // the dialog template.
    for (int i = 0; i < count; ++i) {
        SetDlgItemText(rows[i].productId, ReadVersion(rows[i].path, "ProductVersion"));
        SetDlgItemText(rows[i].fileId, ReadVersion(rows[i].path, "FileVersion"));
    }
    return TRUE;
}
