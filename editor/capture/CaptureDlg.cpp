/*
 * Collects the capture settings in a dialog and turns the typed name and any browsed path into one
 * full path for the capture file. The fields start from the stored settings, and OK joins the name
 * with the browsed folder or, without one, the capture folder. The path then has to pass a folder
 * test, a comparison with the album's tape and an overwrite question. A refused path leaves the
 * dialog open; an accepted one is left in m_browsedPath for the caller.
 */
#include "capture/CaptureDlg.h"

#include "capture/TapeAlbum.h"
#include "shell/FileUtil.h"
#include "shell/MessageBoxes.h"
#include "shell/PathUtil.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TFileDialog.h"
#include "shell/ZandorApp.h"

namespace {

// A folder that a capture file can be made in: it exists and a file can be written into it.
// The probe file is gone again at once.
BOOL IsWritableFolder(CString folder) {
    AddBackslash(folder);
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    CString probe;
    // CREATE_NEW never opens a file that is already there, so the probe cannot damage one. A taken
    // name moves on to the next number, up to ~capture99.tmp, while another error means that the
    // folder refuses new files.
    for (int i = 0; i < 100; i++) {
        probe.Format("%s~capture%02d.tmp", static_cast<LPCTSTR>(folder), i);
        HANDLE file = CreateFileA(probe, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            // The handle was opened without sharing, so the delete would fail while it is still
            // open.
            CloseHandle(file);
            ::DeleteFileA(probe);
            return TRUE;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return FALSE;
    }
    return FALSE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CaptureDlg, TDialog)
    ON_BN_CLICKED(CaptureDlg::kBrowseId, CaptureDlg::OnBrowse)
END_MESSAGE_MAP()

CaptureDlg::CaptureDlg(CWnd* parent) : TDialog(IDD, parent) {}

CString CaptureDlg::GetCaptureFolder() {
    Settings* settings = GetSettings();
    return settings ? PathToFolder(settings->GetCapturedVideoFile()) : CString();
}

CString CaptureDlg::MakeDefaultFileName() {
    Settings* settings = GetSettings();
    CString path = GetCaptureFolder();
    AddBackslash(path);
    path += LoadResString(50708);
    path += settings ? settings->GetVideoFileExtension() : CString(".avi");
    MakeUniqueFileName(path);
    return path;
}

BOOL CaptureDlg::OnInitDialog() {
    Settings* settings = GetSettings();
    const CString current = settings ? settings->GetCapturedVideoFile() : CString();
    // When the stored path already has a file the name starts blank, so the old tape is not
    // offered for overwriting. The members are set before the base call, which copies them into
    // the controls.
    m_tapeName = GetFileStatus(current) ? CString() : PathToBaseName(current);
    m_browsedPath.Empty();
    m_nMinutes = settings ? settings->GetCaptureMinutes() : 0;
    TDialog::OnInitDialog();
    m_ok.Initialize(1, DibButton::kindDialog);
    m_cancel.Initialize(1, DibButton::kindDialog);
    m_browse.Initialize(1, DibButton::kindDialog);
    return TRUE;
}

void CaptureDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kBrowseId, m_browse);
    DDX_Text(dx, kNameId, m_tapeName);
    DDX_Radio(dx, kStartId, m_nStartChoice);
    DDX_Text(dx, kMinutesId, m_nMinutes);
    // The range check applies to the control exchanged last, so it has to follow its DDX_Text
    // directly.
    DDV_MinMaxInt(dx, m_nMinutes, 0, 999);
}

void CaptureDlg::OnBrowse() {
    Settings* settings = GetSettings();
    if (!settings)
        return;
    CString name;
    GetDlgItemText(kNameId, name);
    name.TrimLeft();
    name.TrimRight();
    CString initial;
    if (!name.IsEmpty()) {
        initial = GetCaptureFolder();
        AddBackslash(initial);
        initial += name;
    } else {
        initial = MakeDefaultFileName();
    }
    const CString extension = settings->GetVideoFileExtension();
    TFileDialog dialog(FALSE, extension.Mid(1), initial, OFN_HIDEREADONLY, settings->GetVideoFileFilter(), this);
    const CString title = LoadResString(1991);
    // lpstrTitle only points at the text, so title has to live until DoModal returns.
    dialog.m_ofn.lpstrTitle = title;
    dialog.m_okCaption = LoadResString(50636);
    if (dialog.DoModal() != IDOK)
        return;
    m_browsedPath = dialog.GetPathName();
    SetDlgItemText(kNameId, PathToBaseName(m_browsedPath));
}

// A browsed path gives only its folder once a name is present: " Holiday " with "D:\Tapes\Old.avi"
// becomes "D:\Tapes\Holiday.avi" when the extension setting is ".avi". With neither a name nor a
// browsed path the result is the folder plus a bare extension.
CString CaptureDlg::MakePath(CString name, const CString& browsedPath) {
    name.TrimLeft();
    name.TrimRight();
    ReplaceBadFileNameChars(name);
    Settings* settings = GetSettings();
    const CString extension = settings ? settings->GetVideoFileExtension() : CString(".avi");
    if (!browsedPath.IsEmpty())
        return name.IsEmpty() ? browsedPath : PathToFolder(browsedPath) + name + extension;
    CString folder = GetCaptureFolder();
    AddBackslash(folder);
    return name.IsEmpty() ? folder + extension : folder + name + extension;
}

void CaptureDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;  // the data check said why
    const CString path = MakePath(m_tapeName, m_browsedPath);
    if (ConfirmFile(path)) {
        m_browsedPath = path;
        if (Settings* settings = GetSettings())
            settings->SetCaptureMinutes(m_nMinutes);
        EndDialog(IDOK);
        return;
    }
    // The time limit is kept even when the file was refused and the dialog stays open.
    if (Settings* settings = GetSettings())
        settings->SetCaptureMinutes(m_nMinutes);
}

BOOL CaptureDlg::ConfirmFile(const CString& path) {
    const CString base = PathToBaseName(path);
    if (base.IsEmpty())
        return FALSE;
    // Refused before anything is released or deleted: a folder that cannot take the file.
    if (!IsWritableFolder(PathToFolder(path))) {
        CString text;
        text.Format(LoadResString(50745), static_cast<LPCTSTR>(PathToFolder(path)));
        ShowMessageBox(text, CString(), MB_OK | MB_ICONEXCLAMATION, this);
        return FALSE;
    }
    ReleaseOpenMediaFiles();
    TapeAlbum* album = GetTapeAlbum();
    // The album's own tape gets its own question, and Yes accepts the file without the general
    // overwrite question. If its file is gone, the album lets go of the tape and the path is
    // treated like any other.
    if (album && album->GetTapeName().CompareNoCase(path) == 0) {
        if (GetFileStatus(path)) {
            CString text;
            text.Format(LoadResString(50457), static_cast<LPCTSTR>(base));
            return ShowMessageBox(text, CString(), MB_YESNOCANCEL | MB_ICONEXCLAMATION, this) == IDYES;
        }
        album->SetTape(CString());
    }
    CString question;
    question.Format(LoadResString(50441), static_cast<LPCTSTR>(base));
    return ConfirmFileWrite(path, question, this);
}
