// Test helpers of the document and application tests: scripted message boxes, an application
// object, a small document class and file helpers.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "afxwin.h"

// A set of window-half hooks for a scope. The set that was there comes back afterwards: the
// window half installs its own at load, and later tests in the same process count on them.
class ScopedWndHooks {
public:
    explicit ScopedWndHooks(const AFX_WND_HOOKS& hooks) : saved_(*AfxGetWndHooks()) {
        AfxSetWndHooks(&hooks);
    }
    ~ScopedWndHooks() { AfxSetWndHooks(&saved_); }
    ScopedWndHooks(const ScopedWndHooks&) = delete;
    ScopedWndHooks& operator=(const ScopedWndHooks&) = delete;

private:
    AFX_WND_HOOKS saved_;
};

// Records every framework message box and answers from a script (then the box's own default).
struct MessageBoxScript {
    struct Box {
        std::string text;
        UINT type;
        UINT help;
    };
    std::vector<Box> boxes;
    std::deque<int> answers;

    MessageBoxScript() {
        Current() = this;
        previous = AfxSetMessageBoxHandler(&Handler);
    }
    ~MessageBoxScript() {
        AfxSetMessageBoxHandler(previous);
        Current() = nullptr;
    }
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    static MessageBoxScript*& Current() {
        static MessageBoxScript* current = nullptr;
        return current;
    }
    static int Handler(LPCTSTR text, UINT type, UINT help) {
        MessageBoxScript* self = Current();
        self->boxes.push_back({text ? text : "", type, help});
        if (self->answers.empty())
            return 0x7FFF;  // nobody answers: the box takes its default button
        int answer = self->answers.front();
        self->answers.pop_front();
        return answer;
    }

    AFX_PFN_MESSAGEBOX previous = nullptr;
};

// An application object of the test program with a known name.
class CTestApp : public CWinApp {
public:
    explicit CTestApp(LPCTSTR name = "Kavlo Test") : CWinApp(name) {}
};

// A document of one text.
class CNoteDoc : public CDocument {
    DECLARE_DYNCREATE(CNoteDoc)
public:
    CString m_text;
    int m_nDeletes = 0;
    bool m_bFailStore = false;   // raise a full disk half way through storing
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
};

// Whole files through the framework's file class (Windows paths in the machine root).
std::string ReadFileText(LPCTSTR path);
void WriteFileText(LPCTSTR path, const std::string& text);
bool FileExists(LPCTSTR path);
// Names of the files in a folder (not "." and "..").
std::vector<std::string> FolderFiles(LPCTSTR folder);
