// Lists the captured video files that have a scene file beside them, with their sizes and dates,
// and deletes the ones the user picks together with their scene files, each after a question.
#pragma once
#include <afxwin.h>
#include <afxcmn.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "shell/DibButton.h"
#include "shell/TDialog.h"

class DeleteCapturedFilesDlg : public TDialog {
public:
    enum { IDD = 1381, kListId = 1988, kDeleteId = 1976 };
    enum { sortName = 0, sortSize = 1, sortDate = 2 };

    explicit DeleteCapturedFilesDlg(CWnd* parent = NULL);

    void FillList();
    void SortOrder();
    // Whether entry a's name comes before entry b's: file titles without extension, upper-cased.
    BOOL NameLess(int a, int b) const;
    void OnColumnClick(int column);
    void OnDelete();

    CListCtrl m_list;
    DibButton m_ok;
    DibButton m_delete;
    CStringArray m_names;
    CDWordArray m_sizes;
    CArray<CTime, CTime> m_times;
    CArray<int, int> m_order;
    int m_nSortColumn = sortName;
    int m_bAscending = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg void OnColumnClickNotify(NMHDR* header, LRESULT* result);
    afx_msg void OnDeleteButton() { OnDelete(); }
    DECLARE_MESSAGE_MAP()

private:
    // Deletes one captured file and then its scene file; FALSE when the file stays.
    BOOL DeleteCapturedFile(const CString& path, BOOL* released);
};

// A captured file the dialog may delete: a file, not a link, with a scene file beside it that is
// no link either.
BOOL IsDeletableCapture(const CString& path);
