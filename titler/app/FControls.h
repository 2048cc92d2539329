// The title designer's control wrappers: thin classes over the framework's controls that take over
// a control of a dialog template, each with the show and hide part that keeps a hidden control's
// hot key away. They add data exchange and list filling in the program's own terms: choice lists
// of the command language, underscores shown as blanks, translation tables.
#pragma once
#include <afxwin.h>
#include <afxext.h>
#include <afxview.h>

#include "app/FILE_LIST.h"
#include "app/WINDOW_VISIBILITY.h"

struct CHOICE_DESC;

class FBUTTON : public CButton, public WINDOW_VISIBILITY {
    DECLARE_DYNCREATE(FBUTTON)
public:
    FBUTTON() { WINDOW_VISIBILITY::Attach(this); }
    int Subclass(int id, CWnd* parent);
    // Saving reads the check state, loading sets it.
    void ExchangeCheck(BOOL save, int& state);
};

class FCOMBO : public CComboBox, public WINDOW_VISIBILITY {
    DECLARE_DYNCREATE(FCOMBO)
public:
    FCOMBO() { WINDOW_VISIBILITY::Attach(this); }
    // Takes over the item; with the underscore flag, '_' in texts is shown as a blank.
    int Create(int id, CWnd* parent, int underscores);
    // Adds the text (blanks for underscores, translated through the table) unless it ends empty.
    void AddToList(const char* text, const char* const* table);
    // Every name of the rows up to the last one.
    void FillFromChoiceList(const CHOICE_DESC* rows, const char* const* table);
    // Saving: the selected text (empty without a selection) in the program's form. Loading:
    // selects the text, or nothing for an empty text.
    void Exchange(BOOL save, CString& text, const char* const* table);
    // The dropped list shows n items (at most the count).
    void SetDropHeight(int n);
    // Selects item i, scrolled into view.
    void SelectIndex(int i);
    // Every part of the text followed by '|'.
    void FillFromBarList(const char* text);

private:
    void Prepare(CString& text, const char* const* table) const;
    int m_underscores = 0;
};

class FEDIT : public CEdit, public WINDOW_VISIBILITY {
    DECLARE_DYNCREATE(FEDIT)
public:
    FEDIT() { WINDOW_VISIBILITY::Attach(this); }
    int Subclass(int id, CWnd* parent);
    // Saving reads the text; loading sets it when it differs.
    void ExchangeText(BOOL save, CString& text);
    // The caret's character index, -1 without the focus.
    int GetCaretIndex();
    int IsCaretAtStart();
    int IsCaretAtEnd();
    int GetTextLength() const { return GetWindowTextLength(); }
    int HasSelection() const;
    void SelectAll();
    // The window that took the focus last time this field lost it.
    HWND GetFocusTarget() const { return m_focusTarget; }

protected:
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

    HWND m_focusTarget = nullptr;
};

class FLISTBOX : public CListBox, public WINDOW_VISIBILITY {
    DECLARE_DYNCREATE(FLISTBOX)
public:
    FLISTBOX() { WINDOW_VISIBILITY::Attach(this); }
    BOOL Subclass(int id, CWnd* parent);
    void FillFromChoiceList(const CHOICE_DESC* rows);
    // Loading selects the item beginning with the text; saving gives the selected item's text
    // (empty without a selection).
    void Exchange(BOOL save, CString& text);
};

class FSCROLLBAR : public CScrollBar, public WINDOW_VISIBILITY {
    DECLARE_DYNCREATE(FSCROLLBAR)
public:
    FSCROLLBAR() { WINDOW_VISIBILITY::Attach(this); }
    int Subclass(int id, CWnd* parent);
};

class FSTATIC : public CStatic, public WINDOW_VISIBILITY {
    DECLARE_DYNCREATE(FSTATIC)
public:
    FSTATIC() { WINDOW_VISIBILITY::Attach(this); }
    int SubclassDlgItem(int id, CWnd* parent);
    // Saving reads the text into the string, loading sets the text.
    void ExchangeText(BOOL save, CString& text);
};

// A field that steps through the names of the current document type's directory: 0x2411 the next
// name, 0x2412 the previous one, the arrow keys alike; 0x2413 and the release of an arrow tell
// the parent.
class FILE_LIST_EDIT : public FEDIT {
public:
    FILE_LIST_EDIT();
    FILE_LIST& GetList() { return m_list; }

protected:
    afx_msg LRESULT OnStepUp(WPARAM, LPARAM);
    afx_msg LRESULT OnStepDown(WPARAM, LPARAM);
    afx_msg LRESULT OnStepDone(WPARAM, LPARAM);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    void Step(int mode);
    FILE_LIST m_list;
};

// The form view of the program's windows made from templates: the shell's colours (the dialog
// colour rule) and a focus that goes back to the checked radio button of a group.
class FFORM_VIEW : public CFormView {
    DECLARE_DYNAMIC(FFORM_VIEW)
public:
    explicit FFORM_VIEW(UINT templateId) : CFormView(templateId) {}
    explicit FFORM_VIEW(LPCTSTR templateName) : CFormView(templateName) {}

    static BOOL IsButtonClass(HWND window);
    static BOOL IsStaticClass(HWND window);
    static BOOL IsEditClass(HWND window);

protected:
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    DECLARE_MESSAGE_MAP()
};

// The notification code a stepped field (the numeric and file-name fields) sends its parent.
#define FEDIT_STEPPED 0x200
// The step messages of the spin button and the arrow keys.
#define WM_STEP_UP 0x2411
#define WM_STEP_DOWN 0x2412
#define WM_STEP_DONE 0x2413
