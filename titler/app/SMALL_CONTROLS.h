// Two small controls of the dialogs: an edit field that takes only digits, and a list view that
// keeps track of its first and last visible items.
#pragma once
#include <afxwin.h>
#include <afxcmn.h>

// Digits, backspace and tab go through; anything else is dropped with the information beep.
class DIGIT_EDIT : public CEdit {
    DECLARE_DYNAMIC(DIGIT_EDIT)
public:
    DIGIT_EDIT() = default;
    ~DIGIT_EDIT() override = default;
    static BOOL Accepts(UINT ch);

protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()
};

// The first and last visible items, computed before each scroll, paging key and typed letter is
// handled (so after a scroll they describe the range before it).
class TRACKING_LIST_CTRL : public CListCtrl {
    DECLARE_DYNAMIC(TRACKING_LIST_CTRL)
public:
    TRACKING_LIST_CTRL() = default;
    ~TRACKING_LIST_CTRL() override = default;
    void UpdateFirstVisible();
    void UpdateLastVisible();

    int32_t m_firstVisible = 0;
    int32_t m_lastVisible = 0;

protected:
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()
};
