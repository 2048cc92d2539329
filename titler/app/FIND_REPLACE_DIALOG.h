// FIND_REPLACE_DIALOG: the title designer's modeless find and replace dialog over the system's.
// The main frame owns at most one. The texts and options last searched for are kept for the whole
// run, and so is the place where the last dialog was closed. Every search and replacement is the
// text_find command, so undo and the macro recorder see it like any other command.
#pragma once
#include <afxwin.h>
#include <afxdlgs.h>

// The registered "commdlg_FindReplace" message; the graphic view hands it on to the dialog. Its
// number is known once RegisterFindReplaceMessage ran (the program does so at start-up; views and
// dialogs make sure of it).
extern UINT WM_FIND_REPLACE;
UINT RegisterFindReplaceMessage();

class FIND_REPLACE_DIALOG : public CFindReplaceDialog {
public:
    // What the next dialog starts with; (0, 0) as position: not placed yet.
    struct Kept {
        CString find;
        CString replace;
        int matchCase = 0;
        int wholeWord = 0;
        int down = 1;
        POINT position = {0, 0};
    };
    static Kept& GetKept();

    FIND_REPLACE_DIALOG() = default;
    // Deselects the current title and opens the system dialog with the kept texts and options,
    // owned by the title's window.
    BOOL Create(BOOL findOnly);
    BOOL IsFindOnly() const { return m_findOnly; }

    // The notification of a button of the dialog.
    void OnFindReplace();
    // The next match of the kept text; a failure is shown in a message box.
    void FindNext();
    // Find again: the kept text and options; whether something was found.
    static BOOL RunFindCommand(int quiet);

    // Ctrl+F and Ctrl+G find the next match, Ctrl+H replaces after a replacement.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    // Gone with its window, also when its owner took it along: the frame forgets it first.
    void PostNcDestroy() override;

private:
    // text_find with the kept texts and options; whether the answer is a letter.
    static BOOL RunTextFind(const char* replace, int reverse, int all, int quiet);
    void SetDefaultButton(int id);

    BOOL m_findOnly = TRUE;
};
