// Documents, document templates and the document manager, the part that needs no window.
//
// A document keeps its path, title and modified flag, reads and writes itself through Serialize
// over an archive, and lists its views as opaque pointers that the window half fills (CView comes
// with it; see AFX_WND_HOOKS for what the core asks of views and frames). A template makes
// documents of one class and knows their document strings; the document manager holds the
// templates and serves New, Open, save-all and close-all.
//
// Saving writes a temporary file in the target's folder and replaces the target only when the
// whole document was written; a failed save leaves the old file and the modified flag as they were
// and reports the error.
#pragma once
#include "afxcmd.h"
#include "afxcoll.h"
#include "afxhooks.h"

class CView;
class CFrameWnd;
class CDocTemplate;
class CDocManager;

#ifndef OFN_READONLY
#define OFN_READONLY 0x00000001
#endif
#ifndef OFN_OVERWRITEPROMPT
#define OFN_OVERWRITEPROMPT 0x00000002
#endif
#ifndef OFN_HIDEREADONLY
#define OFN_HIDEREADONLY 0x00000004
#endif
#ifndef OFN_NOCHANGEDIR
#define OFN_NOCHANGEDIR 0x00000008
#endif
#ifndef OFN_PATHMUSTEXIST
#define OFN_PATHMUSTEXIST 0x00000800
#endif
#ifndef OFN_FILEMUSTEXIST
#define OFN_FILEMUSTEXIST 0x00001000
#endif

// ---- path helpers -------------------------------------------------------------------------------
// The full Windows path of a file name (relative names against the current folder). FALSE (and the
// name copied as it is) when it cannot be made full. lpszPathOut holds _MAX_PATH characters.
BOOL AFXAPI AfxFullPath(LPTSTR lpszPathOut, LPCTSTR lpszFileIn);
// Whether two paths name the same file: compared case-insensitively.
BOOL AFXAPI AfxComparePath(LPCTSTR lpszPath1, LPCTSTR lpszPath2);
// The file's title (name with extension, as the shell shows it) or name; 0 on success, else the
// size needed (or -1 for a name without one), as GetFileTitle answers.
UINT AFXAPI AfxGetFileTitle(LPCTSTR lpszPathName, LPTSTR lpszTitle, UINT nMax);
UINT AFXAPI AfxGetFileName(LPCTSTR lpszPathName, LPTSTR lpszTitle, UINT nMax);
// The Windows path of a module's file.
void AFXAPI AfxGetModuleShortFileName(HINSTANCE hInst, CString& strShortName);
// Field iSubString of a chSep-separated text; FALSE (and empty) past the last field.
BOOL AFXAPI AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString,
                                TCHAR chSep = '\n');

// ---- CDocument ----------------------------------------------------------------------------------
class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    virtual ~CDocument();

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // Stores the full path, makes the file's title the document's title and, with bAddToMRU, adds
    // the path to the application's recent-file list.
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL bModified = TRUE);

    // Views: opaque here; the window half attaches them.
    virtual POSITION GetFirstViewPosition() const;
    virtual CView* GetNextView(POSITION& rPosition) const;
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    // Tells every view but pSender that the document changed.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0L, CObject* pHint = NULL);

    // ---- overridables -------------------------------------------------------------------------
    // The last view went: a document with auto-delete closes itself.
    virtual void OnChangedViewList();
    // Empties the document (before New and Open, and on close).
    virtual void DeleteContents();

    // New: empties the document, clears the path and the modified flag.
    virtual BOOL OnNewDocument();
    // Open: reads the file through Serialize (an empty file reads nothing). A failure is reported
    // and answers FALSE.
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    // Save: writes a temporary file through Serialize and puts it in the target's place. On success
    // the modified flag is cleared; a failure is reported and changes nothing.
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    // Close: the document's frames go (window half), then its contents, then the document itself
    // when m_bAutoDelete is set.
    virtual void OnCloseDocument();
    // Tells the user why a load (bSaving FALSE) or save failed; nIDPDefault is the prompt when the
    // exception says nothing better. A CUserException is not reported again.
    virtual void ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving,
                                         UINT nIDPDefault);
    // Opens the file to load or save (NULL with *pError filled on failure); ReleaseFile closes it
    // (bAbort: without raising anything) and deletes it.
    virtual CFile* GetFile(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError);
    virtual void ReleaseFile(CFile* pFile, BOOL bAbort);

    // Whether a frame showing the document may close: yes when another frame shows it, else as
    // SaveModified answers.
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    // A modified document asks to save (AFX_IDP_ASK_TO_SAVE, Yes/No/Cancel): Yes saves, Cancel or a
    // failed save answers FALSE.
    virtual BOOL SaveModified();
    virtual void PreCloseFrame(CFrameWnd* pFrame);
    // Saves to lpszPathName, or (NULL) to a name the user chooses; bReplace makes it the
    // document's path.
    virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
    // Save: to the document's path, or Save As when it has none or the file is read-only or gone.
    virtual BOOL DoFileSave();
    virtual void OnIdle();
    // The last automation reference went: the document closes.
    virtual void OnFinalRelease();

    // Frame titles ("name:n") of the document's frames (window half).
    void UpdateFrameCounts();

    // ---- implementation -------------------------------------------------------------------------
    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate;
    CPtrList m_viewList;  // CView*
    BOOL m_bModified;
    BOOL m_bAutoDelete;
    BOOL m_bEmbedded;

    afx_msg void OnFileClose();
    afx_msg void OnFileSave();
    afx_msg void OnFileSaveAs();

    DECLARE_MESSAGE_MAP()
};

// ---- document templates -------------------------------------------------------------------------
class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
protected:
    // nIDResource: the string of '\n'-separated document strings, and (window half) the menus.
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                 CRuntimeClass* pViewClass);

public:
    virtual ~CDocTemplate();

    // Resources of OLE container in-place editing and of server forms (kept for the window half).
    void SetContainerInfo(UINT nIDOleInPlaceContainer);
    void SetServerInfo(UINT nIDOleEmbedding, UINT nIDOleInPlaceServer = 0,
                       CRuntimeClass* pOleFrameClass = NULL, CRuntimeClass* pOleViewClass = NULL);

    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    // Takes the document in (sets its template) / lets it go.
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);

    enum DocStringIndex {
        windowTitle,      // the application window's title (single-document applications)
        docName,          // base of default document names
        fileNewName,      // the type's name in File New
        filterName,       // the file dialog's filter text
        filterExt,        // the file extension with its dot
        regFileTypeId,    // the shell's file type id (no spaces)
        regFileTypeName,  // the shell's file type name
    };
    // One of the document strings; FALSE when the string has no such field (an empty field
    // answers TRUE and an empty text).
    virtual BOOL GetDocString(CString& rString, enum DocStringIndex index) const;

    enum Confidence {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen,
    };
    // How well a file suits this template: already open (rpDocMatch set), its extension matches
    // filterExt (case-insensitive), or perhaps.
    virtual Confidence MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch);

    virtual CDocument* CreateNewDocument();
    // A frame and view for a document (window half; NULL here).
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);

    // SaveModified on every document; FALSE when one refused.
    virtual BOOL SaveAllModified();
    // Closes every document.
    virtual void CloseAllDocuments(BOOL bEndSession);
    // New (NULL) or open a document of this template.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    // The title of a new document.
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;

    // ---- implementation -------------------------------------------------------------------------
    BOOL m_bAutoDelete;              // the document manager deletes the template
    CObject* m_pAttachedFactory;     // the OLE template server connected to it
    HMENU m_hMenuInPlace;
    HACCEL m_hAccelInPlace;
    HMENU m_hMenuEmbedding;
    HACCEL m_hAccelEmbedding;
    HMENU m_hMenuInPlaceServer;
    HACCEL m_hAccelInPlaceServer;

    UINT m_nIDResource;
    UINT m_nIDServerResource;
    UINT m_nIDEmbeddingResource;
    UINT m_nIDContainerResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    CRuntimeClass* m_pOleFrameClass;
    CRuntimeClass* m_pOleViewClass;
    CString m_strDocStrings;  // '\n'-separated; a derived template may set them itself

    // Loads the document strings (unless set already) and, in the window half, the resources.
    virtual void LoadTemplate();
    virtual void OnIdle();

    friend class CDocManager;

protected:
    // A document made for an open that failed goes again, with its frame when it has one.
    void DiscardNewDocument(CDocument* pDocument, CFrameWnd* pFrame);
};

// Applications with one document at a time: opening another one reuses the document object.
class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                       CRuntimeClass* pViewClass);
    virtual ~CSingleDocTemplate();

    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& rPos) const override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    // Reuses the open document (after SaveModified) or makes the first one. A failed open of the
    // reused document leaves it as it was when nothing was read, else makes it a new document.
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* pDocument) override;

    CDocument* m_pOnlyDoc;
};

// Applications with several documents: each open makes a new document.
class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                      CRuntimeClass* pViewClass);
    virtual ~CMultiDocTemplate();

    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& rPos) const override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    // A new document; a failed New or Open deletes it again.
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    // docName followed by the number of the next untitled document, else "Untitled".
    void SetDefaultTitle(CDocument* pDocument) override;

    HMENU m_hMenuShared;
    HACCEL m_hAccelTable;
    CPtrList m_docList;
    UINT m_nUntitledCount;  // untitled documents made so far
};

// ---- CDocManager --------------------------------------------------------------------------------
class CDocManager : public CObject {
    DECLARE_DYNAMIC(CDocManager)
public:
    CDocManager();
    // Deletes the templates whose m_bAutoDelete is set.
    virtual ~CDocManager();

    // Loads the template (LoadTemplate) and appends it.
    virtual void AddDocTemplate(CDocTemplate* pTemplate);
    virtual POSITION GetFirstDocTemplatePosition() const;
    virtual CDocTemplate* GetNextDocTemplate(POSITION& pos) const;

    // Registers each template's file type with the shell under HKEY_CLASSES_ROOT: the type id and
    // name, shell\open\command with the program's path, the extension's type; with bCompat also
    // DefaultIcon, the print commands and ShellNew.
    virtual void RegisterShellFileTypes(BOOL bCompat);
    void UnregisterShellFileTypes();

    // Opens a file with the template that suits it best (an open document is activated and
    // answered); NULL when no template takes it or the open failed.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);
    virtual int GetOpenDocumentCount();

    // The file prompt: the filters of pTemplate (or of every template) and "All Files"; the
    // window half's file dialog runs it (AFX_WND_HOOKS::pfnPromptFileName); without one the prompt
    // answers FALSE (cancelled). fileName is the initial name and receives the choice.
    virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags,
                                  BOOL bOpenFileDialog, CDocTemplate* pTemplate);

    // Adds a template's filter ("name", 0, "*" + extension, 0) when it has both a filter name and
    // an extension, counting it in nCustomFilters. The first template to add one while
    // pstrDefaultExt is empty makes its extension (without the dot) the default and its filter the
    // selected one (*pnFilterIndex, 1-based). FALSE when the template has no filter.
    static BOOL PASCAL AppendDocFilter(CString& strFilter, CDocTemplate* pTemplate,
                                       int& nCustomFilters, CString* pstrDefaultExt = NULL,
                                       int* pnFilterIndex = NULL);

    // Shell requests as the shell's DDE sends them: [open("path")]. FALSE when not understood.
    virtual BOOL OnDDECommand(LPTSTR lpszCommand);

    // File New: a new document of the first template (the window half may let the user choose);
    // File Open: prompt, then the application's OpenDocumentFile.
    virtual void OnFileNew();
    virtual void OnFileOpen();

    CPtrList m_templateList;  // CDocTemplate*
};
