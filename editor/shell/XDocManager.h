// The application's document manager: its open and save prompts use the editor's file dialog and
// start in the movie folder.
#pragma once
#include <afxwin.h>

class XDocManager : public CDocManager {
    DECLARE_DYNAMIC(XDocManager)
public:
    XDocManager() = default;
    ~XDocManager() override = default;

    // TRUE when the user confirmed; fileName receives the dialog's path either way.
    BOOL DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL open,
                          CDocTemplate* onlyTemplate) override;

    // The filter text the prompt offers: each template's filter, then all files.
    CString BuildFilter(CDocTemplate* onlyTemplate, CString* defaultExt, int* filterCount);
};
