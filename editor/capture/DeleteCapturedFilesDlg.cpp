/*
 * Lists the captured files that the movie log knows and deletes those the user selects and
 * confirms, each with its scene file. FillList reads the log into parallel arrays of names, sizes
 * and times, and SortOrder arranges m_order, a list of indexes into them, so that list row r shows
 * entry m_order[r]. OnDelete maps the selected rows back the same way, which is why the list is
 * refilled only after its loop. Sorting by another column also refills the list from the log.
 */
#include "capture/DeleteCapturedFilesDlg.h"

#include <mbstring.h>

#include "capture/Diskometer.h"
#include "capture/SourceTape.h"
#include "capture/TapeAlbum.h"
#include "model/MadeMovieLog.h"
#include "shell/MessageBoxes.h"
#include "shell/PathUtil.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

BEGIN_MESSAGE_MAP(DeleteCapturedFilesDlg, TDialog)
    ON_NOTIFY(LVN_COLUMNCLICK, DeleteCapturedFilesDlg::kListId, DeleteCapturedFilesDlg::OnColumnClickNotify)
    ON_BN_CLICKED(DeleteCapturedFilesDlg::kDeleteId, DeleteCapturedFilesDlg::OnDeleteButton)
END_MESSAGE_MAP()

namespace {

// A missing path, a directory and a reparse point, such as a symbolic link, all fail.
BOOL IsPlainFile(const CString& path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

}  // namespace

// The scene file beside the movie is what marks it as a capture; a movie without one is neither
// listed nor deleted.
BOOL IsDeletableCapture(const CString& path) {
    return IsPlainFile(path) && IsPlainFile(SourceTape::GetSceneFileName(path));
}

DeleteCapturedFilesDlg::DeleteCapturedFilesDlg(CWnd* parent) : TDialog(IDD, parent) {}

void DeleteCapturedFilesDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, kListId, m_list);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, kDeleteId, m_delete);
}

BOOL DeleteCapturedFilesDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    m_ok.Initialize(1, DibButton::kindDialog);
    m_delete.Initialize(1, DibButton::kindDialog);
    const UINT titles[] = {50702, 50703, 50704};
    const int widths[] = {144, 70, 60};
    for (int i = 0; i < 3; i++)
        m_list.InsertColumn(i, LoadResString(titles[i]), LVCFMT_LEFT, widths[i]);
    FillList();
    return TRUE;
}

void DeleteCapturedFilesDlg::FillList() {
    CStringArray names;
    CDWordArray sizes;
    CArray<CTime, CTime> times;
    {
        MadeMovieLog log;
        log.GetFiles(names, sizes, times);
    }
    // Only files the capture made: never a file reached through a link.
    m_names.RemoveAll();
    m_sizes.RemoveAll();
    m_times.RemoveAll();
    for (int i = 0; i < names.GetSize(); i++) {
        if (!IsDeletableCapture(names[i]))
            continue;
        // The three arrays grow together, so one index names the same file in each.
        m_names.Add(names[i]);
        m_sizes.Add(sizes[i]);
        m_times.Add(times[i]);
    }
    // Comes before the window check, so m_order fits the arrays even when there is no list
    // control.
    SortOrder();
    if (!m_list.GetSafeHwnd())
        return;
    m_list.DeleteAllItems();
    for (int r = 0; r < m_order.GetSize(); r++) {
        const int entry = m_order[r];
        const int row = m_list.InsertItem(r, PathToBaseName(m_names[entry]).Left(127));
        CString size;
        size.Format("%d Kb", static_cast<int>(m_sizes[entry]));
        m_list.SetItemText(row, 1, size);
        m_list.SetItemText(row, 2, m_times[entry].Format("%m/%d/%y"));
    }
    UpdateData(FALSE);
}

// Compares names without their folders and without regard to case; _mbscmp keeps multibyte
// characters whole.
BOOL DeleteCapturedFilesDlg::NameLess(int a, int b) const {
    CString left = PathToBaseName(m_names[a]), right = PathToBaseName(m_names[b]);
    left.MakeUpper();
    right.MakeUpper();
    return _mbscmp(reinterpret_cast<const unsigned char*>(static_cast<LPCTSTR>(left)),
                   reinterpret_cast<const unsigned char*>(static_cast<LPCTSTR>(right))) < 0;
}

void DeleteCapturedFilesDlg::SortOrder() {
    const int n = static_cast<int>(m_names.GetSize());
    m_order.SetSize(n);
    for (int i = 0; i < n; i++)
        m_order[i] = i;
    if (n < 2)
        return;
    // An exchange sort on the indexes; the arrays themselves never move. Ascending sizes 30, 10,
    // 20 turn the order 0, 1, 2 into 1, 0, 2 and then 1, 2, 0.
    for (int i = 0; i < n - 1; i++) {
        for (int j = i + 1; j < n; j++) {
            const int a = m_order[j], b = m_order[i];
            BOOL before = FALSE;
            switch (m_nSortColumn) {
            case sortName: before = NameLess(a, b); break;
            case sortSize: before = m_sizes[a] < m_sizes[b]; break;
            default: before = m_times[a] < m_times[b]; break;
            }
            // In descending order equal entries are exchanged too, so their order among themselves
            // is not kept; the fixed loops end regardless.
            if (m_bAscending ? before : !before) {
                m_order[i] = a;
                m_order[j] = b;
            }
        }
    }
}

// A second click on the same column turns the direction round; a new column keeps the current
// direction.
void DeleteCapturedFilesDlg::OnColumnClick(int column) {
    if (column == m_nSortColumn)
        m_bAscending = !m_bAscending;
    else
        m_nSortColumn = column;
    FillList();
}

void DeleteCapturedFilesDlg::OnColumnClickNotify(NMHDR* header, LRESULT* result) {
    OnColumnClick(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    *result = 0;
}

// Deletes the movie first and its scene file only after that worked. A movie that could not be
// deleted thus keeps its scene file and still passes IsDeletableCapture, so it stays in the list.
// The attributes are reset because DeleteFile refuses read-only files.
BOOL DeleteCapturedFilesDlg::DeleteCapturedFile(const CString& path, BOOL* released) {
    ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    BOOL deleted = ::DeleteFileA(path);
    if (!deleted && !*released) {
        // Once per command: whatever holds captured files open lets go, then one more try.
        *released = TRUE;
        TapeAlbum* album = FindTapeAlbum();
        // The album lets go only if its current tape is this very file.
        if (album && album->GetTapeName() == path)
            album->PrepareForCapture(CString());
        ReleaseOpenMediaFiles();
        deleted = ::DeleteFileA(path);
    }
    if (!deleted) {
        CString text;
        text.Format(LoadResString(50755), (LPCTSTR)path);
        ShowMessageBox(text, CString(), MB_OK | MB_ICONSTOP, this);
        return FALSE;
    }
    // A scene file that cannot be deleted is not reported; the movie is gone and the result stays
    // TRUE.
    const CString scenes = SourceTape::GetSceneFileName(path);
    ::SetFileAttributesA(scenes, FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(scenes);
    return TRUE;
}

void DeleteCapturedFilesDlg::OnDelete() {
    if (!m_list.GetSafeHwnd())
        return;
    // The row numbers are gathered before the first question is shown and stay valid through the
    // loop, since m_order is not rebuilt until FillList below.
    CArray<int, int> rows;
    for (POSITION pos = m_list.GetFirstSelectedItemPosition(); pos;)
        rows.Add(m_list.GetNextSelectedItem(pos));
    // released is shared by all files of this command, so open media files are let go at most
    // once.
    BOOL answeredYes = FALSE, released = FALSE;
    for (int i = 0; i < rows.GetSize(); i++) {
        if (rows[i] < 0 || rows[i] >= m_order.GetSize())
            continue;
        const CString path = m_names[m_order[rows[i]]];
        CString text;
        text.Format(LoadResString(50756), (LPCTSTR)path, (LPCTSTR)path);
        // No skips this one file; the questions for the remaining files still follow.
        if (ShowMessageBox(text, LoadResString(AFX_IDS_APP_TITLE), MB_YESNO | MB_ICONQUESTION, this) != IDYES)
            continue;
        answeredYes = TRUE;
        // Still a captured file of its own, as it was when listed.
        if (IsDeletableCapture(path))
            DeleteCapturedFile(path, &released);
    }
    // One Yes is enough to refill the list, even if the deletion failed; with none, the rows and
    // the selection stay as they are.
    if (answeredYes) {
        FillList();
        // The space freed shows on the capture window's meter at once.
        if (Diskometer* meter = Diskometer::GetExisting())
            meter->RedrawAll(NULL);
    }
}
