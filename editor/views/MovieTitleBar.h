// The bar above the movie views (dialog template 825): the movie's name, or a message that drag and
// drop code places there, and the buttons that choose the storyboard, the time line or the text list.
#pragma once
#include <afxwin.h>

#include "model/DibSection.h"
#include "shell/DibButton.h"

class MovieTitleBar : public CWnd {
public:
    enum { idStoryboard = 1286, idTimeline = 1287, idTextlist = 1288, idToolbox = 1808 };

    MovieTitleBar() = default;

    // The bar's window in the movie window, at the layout's place, with its buttons.
    BOOL CreateBar(CWnd* parent);

    // Checks the button of the view type (1 storyboard, 2 time line, 3 text list), unchecks the others.
    void SetViewButtons(int type);
    // The view whose button is checked; 0 for none.
    int GetCheckedView() const { return m_nCheckedView; }
    void SetToolboxButton(bool checked);
    // Enabled for 1 (the edit mode) only.
    void EnableToolboxButton(int enable);
    bool IsToolboxButtonEnabled() const { return m_bToolboxEnabled; }
    bool IsToolboxButtonChecked() const { return m_bToolboxChecked; }
    // A message shown in red in place of the movie's name; an empty text shows the name again.
    void SetTitle(const CString& text);
    const CString& GetTitle() const { return m_title; }
    // The text painted: the message, else the movie's file name without folder and extension, with
    // " *" while the movie has unsaved changes.
    CString GetShownText() const;
    // Places the buttons and composes the background from the layout and the skin.
    void BuildBackground();

    DibButton* GetViewButton(int type);

    DibSection m_background;

    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    // The tip of a button: its control's string; the toolbox button's tells what a press does. Cut
    // to 79 characters.
    static CString TipText(UINT id, bool toolboxChecked);

protected:
    BOOL OnToolTipText(UINT, NMHDR* header, LRESULT* result);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnViewButton(UINT id);
    // Opens the toolbox when it is hidden, else closes it.
    void OnToolboxButton();
    DECLARE_MESSAGE_MAP()

private:
    CString m_title;
    int m_nCheckedView = 0;
    bool m_bToolboxChecked = false;
    bool m_bToolboxEnabled = true;
    DibButton m_storyboard;
    DibButton m_timeline;
    DibButton m_textlist;
    DibButton m_toolbox;
};
