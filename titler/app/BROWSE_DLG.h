// BROWSE_DLG: the resizable dialog in which the user picks a typeface (kind 0) or a built-in look
// (kind 1) by its picture (template 509). The pictures come from the main frame's thumbnail
// cache; while the dialog waits for input the cache renders the missing ones, visible items first.
#pragma once
#include <afxwin.h>
#include <afxcmn.h>

#include "app/SMALL_CONTROLS.h"

class THUMBNAIL_CACHE;

class BROWSE_DLG : public CDialog {
public:
    enum { IDD = 509, IDC_LIST = 1119, IDC_LABEL = 1120 };

    // Without a cache the main frame's is used.
    BROWSE_DLG(int kind, CWnd* parent = nullptr, THUMBNAIL_CACHE* cache = nullptr);

    // After OK: the name of the chosen item.
    const CString& GetChosenName() const { return m_chosenName; }
    int GetSelectedIndex() const { return m_selected; }
    TRACKING_LIST_CTRL& GetList() { return m_list; }
    CSize GetInitialSize() const { return m_initialSize; }
    // The item chosen last in the run for the kind (-1 none).
    static int& RememberedIndex(int kind);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM count);
    DECLARE_MESSAGE_MAP()

private:
    void StorePlacement();

    int m_kind;
    THUMBNAIL_CACHE* m_cache;
    TRACKING_LIST_CTRL m_list;
    CString m_chosenName;
    int m_selected = -1;
    CSize m_initialSize = {0, 0};
    CSize m_lastClient = {0, 0};
    BOOL m_placed = FALSE;
};
