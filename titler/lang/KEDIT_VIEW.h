// The macro editor's frame and view: a plain edit view in a fixed-pitch font, whose Undo is the
// title designer's undo, with a line and column indicator and printing with a header and page
// numbers. The text lives in the edit control; KEDIT_DOC reaches it through the view.
#pragma once
#include <afxview.h>

#include "app/CHILD_FRAME.h"

class KEDIT_FRAME : public CHILD_FRAME {
    DECLARE_DYNCREATE(KEDIT_FRAME)
public:
    // Keeps no caption: a text only goes to the channel manager's echo.
    void SetCaption(const char* text);

protected:
    afx_msg void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    DECLARE_MESSAGE_MAP()
};

class KEDIT_VIEW : public CEditView {
    DECLARE_DYNCREATE(KEDIT_VIEW)
public:
    KEDIT_VIEW();
    ~KEDIT_VIEW() override;

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC*, CPrintInfo*) override {}

    // The raw text of the archive inserted at the selection; refused (message 61701 and the user
    // exception) when the whole would pass the edit control's limit.
    void InsertFromArchive(CArchive& ar);
    // The whole text run as a K program.
    void RunText();
    // The caret at the start of the line (from 1); 1, or 0 for a line below 1.
    int GoToLine(int line);
    int GetCaretPos();
    // One page (from 0) of lines with the margins.
    void PrintPage(CDC* dc, int page);
    // Lines of text on one page (the page's lines less the eight kept free).
    int TextLinesPerPage() const { return m_linesPerPage - 8; }

    CFont m_font;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg BOOL OnEditChange();
    afx_msg void OnUpdateLinePos(CCmdUI* cmd);
    afx_msg void OnEditUndo();
    afx_msg void OnUpdateEditUndo(CCmdUI* cmd);
    afx_msg void OnUpdate34003(CCmdUI* cmd);
    DECLARE_MESSAGE_MAP()

private:
    // Sets the print metrics from the DC's font.
    void MeasurePrinter(CDC* dc);

    int m_linesPerPage = 0;
    int m_lineHeight = 0;
    int m_charWidth = 0;
};
