// DOC_TEMPLATE: the title designer's document template. Beyond the framework's job (documents,
// frames, views) it carries the type's behaviour flags, creates documents under the type rules
// (some types are never created, the shader document only once), places new frames, keeps the
// framework's own File Open from opening anything, and finds files of its type: in the type's
// directory, along its search path and in a sorted listing of the directory.
#pragma once
#include <afxdoc.h>

#include <memory>

class FILE_LIST;
class TARSO_DOC;

// Flag bits.
#define DOCT_KEEP_LAST 0x02     // closing the window of the last document hides it
#define DOCT_NO_PROMPT 0x04     // no save prompt on close (prompt_if_closing not asked)
#define DOCT_NAME_NO_EXT 0x08   // the window title shows the file name without extension
#define DOCT_NOT_SAVED 0x10     // left out of type -4; CanSave answers FALSE

class DOC_TEMPLATE : public CMultiDocTemplate {
    DECLARE_DYNAMIC(DOC_TEMPLATE)
public:
    DOC_TEMPLATE(UINT resource, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass,
                 int type, DWORD frameStyle, DWORD flags);
    // The same with the document strings given instead of loaded.
    DOC_TEMPLATE(UINT resource, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass,
                 int type, DWORD frameStyle, DWORD flags, const char* docStrings);
    ~DOC_TEMPLATE() override;

    // The document strings: the resource's text holds those of several types, each block
    // beginning with its type and '='; a template takes its own block (or the whole text when
    // it has no blocks).
    void LoadTemplate() override;
    // The frame from the frame class, loaded with the resource id and the frame style, placed at
    // the document's frame rectangle, hidden and not activated; none without a frame class.
    CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other) override;
    void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL visible = TRUE) override;
    BOOL SaveAllModified() override;
    void CloseAllDocuments(BOOL endSession) override;
    // The framework's File Open never opens documents here: none.
    CDocument* OpenDocumentFile(LPCTSTR path, BOOL visible = TRUE) override;

    // The type's directory preference.
    virtual void SetDocDirectory(const char* text);
    virtual void GetDocDirectory(CString& text);
    // A new sorted listing of the type's directory.
    virtual std::unique_ptr<FILE_LIST> MakeFileList();

    // A new document under the type rules (none for a refused type): untitled, on the channel
    // (filters 2 and 3 give channel 0), numbered (the wanted number, 0 after the highest).
    TARSO_DOC* CreateDocument(BOOL visible, int channel, int wanted);
    // The first open document of the type, else a new hidden one on channel 0; the refusal
    // message of the type rules goes to message.
    TARSO_DOC* GetOrCreateDocument(CString* message);
    // The document last noted active, else the first open one (then remembered).
    TARSO_DOC* GetCachedDocument();
    void SetCachedDocument(TARSO_DOC* doc) { m_cached = doc; }
    TARSO_DOC* PeekCachedDocument() const { return m_cached; }
    // The first open document whose path equals the name completed against that path.
    TARSO_DOC* FindOpenDoc(const char* name);
    // Whether a file name is one of the type's: its extension is one of the filter's (its
    // patterns "*.ext" separated by ';'), case ignored.
    BOOL MatchFileName(const char* name) const;
    // A path without extension is completed with the type's when that file exists; another
    // extension is taken by the title template for pictures and by the macro template for .txt.
    BOOL ResolvePath(CString& path);
    // The name itself when it exists, else its file name in the type's directory, then along
    // the search path.
    BOOL SearchFile(const char* name, CString& path);
    BOOL FindFile(const char* name, CString& path);
    BOOL FindInDirectory(const char* name, CString& path);
    // Each entry of the search path (split at ";" and blanks) in the order written.
    BOOL FindOnSearchPath(const char* name, CString& path);
    BOOL IsOnSearchPath(const char* directory);
    FILE_LIST* GetFileList();
    void SetCurrentFile(const char* path);
    void SetSavedPath(const char* path);
    const CString& GetCurrentFile() const { return m_currentFile; }
    const CString& GetSavedPath() const { return m_savedPath; }

    int GetType() const { return m_type; }
    DWORD GetFlags() const { return m_flags; }
    DWORD GetFrameStyle() const { return m_frameStyle; }
    // Document string 1 (the document name), 2 (the file-new name), 4 (the filter extension).
    CString GetDocName() const;
    CString GetFileNewName() const;
    CString GetFilterExtension() const;

private:
    // The type rules: FALSE for a type that is never created; the refusal text to message.
    BOOL MayCreate(CString* message);
    // The type's search path from the preferences.
    CString SearchPathText() const;

    int m_type;
    TARSO_DOC* m_cached = nullptr;
    DWORD m_frameStyle;
    DWORD m_flags;
    CString m_currentFile;
    CString m_savedPath;
    std::unique_ptr<FILE_LIST> m_fileList;
};

// The same behaviour, with a runtime class of its own (the style document's template).
class STYLE_DOC_TEMPLATE : public DOC_TEMPLATE {
    DECLARE_DYNAMIC(STYLE_DOC_TEMPLATE)
public:
    using DOC_TEMPLATE::DOC_TEMPLATE;
};
