// Document templates and the document manager: document strings, New and Open by the best
// template, the one-document form reusing its document, save-all and close-all, the file prompt's
// filters, and the frame hooks of the window half.
#include <gtest/gtest.h>

#include "doc_kit.h"
#include "kavlo/TempRoot.h"

namespace {

// Sends requests through the application's document manager and checks which template, document
// and message box they end in. CPicDoc adds only a runtime class of its own, which lets a test see
// which template made a document. Tests register templates built from newline-separated strings,
// then open, save or close, with input files written by the document's own storing code. Tests of
// the file prompt and of frames install hooks for a scope; these are plain functions, so they
// leave what they saw in the globals g_prompt and g_frames.
class CPicDoc : public CNoteDoc {
    DECLARE_DYNCREATE(CPicDoc)
};
IMPLEMENT_DYNCREATE(CPicDoc, CNoteDoc)

constexpr char kNoteStrings[] = "\nNote\nNote\nNote Files (*.not)\n.not\nKavlo.Note\nKavlo Note";
// Seven fields split at newlines, in this order: window title, document name, name for new files,
// filter name, filter extension, registered type id and type name. Here the first and the last two
// are empty.
constexpr char kPicStrings[] = "\nPic\nPicture\nPictures (*.pic)\n.pic\n\n";

template <class T>
T* MakeTemplate(CRuntimeClass* pDocClass, const char* strings, CRuntimeClass* pFrame = NULL) {
    // The strings are assigned after construction instead of coming from a resource. With pFrame
    // left NULL the template makes documents without asking for a frame.
    T* pTemplate = new T(0, pDocClass, pFrame, NULL);
    pTemplate->m_strDocStrings = strings;
    return pTemplate;
}

class DocManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CreateDirectoryA("C:\\Docs", NULL));
        app.SetRegistryKey("Velmora Systems");
        app.LoadStdProfileSettings(4);
    }
    // Runs before the members are destroyed, so the open documents close while the root, the
    // application and the message box script still exist.
    void TearDown() override { app.CloseAllDocuments(FALSE); }
    void AddNoteAndPic() {
        app.AddDocTemplate(
            notes = MakeTemplate<CMultiDocTemplate>(RUNTIME_CLASS(CNoteDoc), kNoteStrings));
        app.AddDocTemplate(
            pics = MakeTemplate<CMultiDocTemplate>(RUNTIME_CLASS(CPicDoc), kPicStrings));
    }
    static void SaveNote(LPCTSTR path, LPCTSTR text) {
        CNoteDoc doc;
        // The document lives on the stack, so nothing in the framework may delete it.
        doc.m_bAutoDelete = FALSE;
        doc.m_text = text;
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }

    // Members are built in this order and destroyed in reverse: the temporary root is there before
    // the application and outlasts it, and the script puts the old message box handler back first.
    kavlo::test::TempRoot root;
    CTestApp app;
    MessageBoxScript boxes;
    CMultiDocTemplate* notes = nullptr;
    CMultiDocTemplate* pics = nullptr;
};

TEST_F(DocManagerTest, DocumentStringsAreTheFieldsOfTheTemplatesText) {
    AddNoteAndPic();
    struct Field {
        CDocTemplate::DocStringIndex index;
        const char* text;
    } fields[] = {
        {CDocTemplate::windowTitle, ""},       {CDocTemplate::docName, "Note"},
        {CDocTemplate::fileNewName, "Note"},   {CDocTemplate::filterName, "Note Files (*.not)"},
        {CDocTemplate::filterExt, ".not"},     {CDocTemplate::regFileTypeId, "Kavlo.Note"},
        {CDocTemplate::regFileTypeName, "Kavlo Note"},
    };
    for (const Field& f : fields) {
        // The "x" proves that the text is overwritten. The window title is present but empty, so
        // it returns TRUE with an empty string.
        CString text = "x";
        EXPECT_TRUE(notes->GetDocString(text, f.index));
        EXPECT_EQ(text, f.text);
    }
    CString text;
    int nFilters = 0;
    CMultiDocTemplate shortStrings(0, RUNTIME_CLASS(CNoteDoc), NULL, NULL);
    // Two fields only, so the filter extension is absent rather than empty: GetDocString returns
    // FALSE and clears the text, and AppendDocFilter leaves the count at 0.
    shortStrings.m_strDocStrings = "\nOnly";
    EXPECT_FALSE(CDocManager::AppendDocFilter(text, &shortStrings, nFilters));
    EXPECT_EQ(nFilters, 0);
    EXPECT_FALSE(shortStrings.GetDocString(text, CDocTemplate::filterExt));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(DocManagerTest, NewDocumentsAreNumberedAndOpenGoesToTheBestTemplate) {
    AddNoteAndPic();
    app.OnFileNew();  // several templates and no chooser: the first
    app.OnFileNew();
    ASSERT_EQ(app.GetOpenDocumentCount(), 2);
    POSITION pos = notes->GetFirstDocPosition();
    EXPECT_EQ(notes->GetNextDoc(pos)->GetTitle(), "Note1");
    EXPECT_EQ(notes->GetNextDoc(pos)->GetTitle(), "Note2");

    SaveNote("C:\\Docs\\beach.pic", "sand");
    SaveNote("C:\\Docs\\plain.txt", "text");
    CDocument* pPic = app.OpenDocumentFile("C:\\Docs\\beach.pic");
    ASSERT_NE(pPic, nullptr);
    EXPECT_TRUE(pPic->IsKindOf(RUNTIME_CLASS(CPicDoc)));
    EXPECT_EQ(pPic->GetDocTemplate(), pics);
    EXPECT_EQ(static_cast<CNoteDoc*>(pPic)->m_text, "sand");
    EXPECT_EQ(pPic->GetTitle(), "beach.pic");
    EXPECT_EQ((*app.m_pRecentFileList)[0], "C:\\Docs\\beach.pic");
    // The same file again, in other letters: the open document.
    EXPECT_EQ(app.OpenDocumentFile("c:\\docs\\BEACH.PIC"), pPic);
    // No template claims ".txt": the first one tries.
    CDocument* pText = app.OpenDocumentFile("\"C:\\Docs\\plain.txt\"");
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(pText->GetDocTemplate(), notes);
    // Two new notes, beach.pic and plain.txt make four; asking again for beach.pic in other
    // letters added none.
    EXPECT_EQ(app.GetOpenDocumentCount(), 4);

    // A file that cannot be read makes no document.
    EXPECT_EQ(app.OpenDocumentFile("C:\\Docs\\missing.not"), nullptr);
    EXPECT_EQ(app.GetOpenDocumentCount(), 4);
    // Only the failed open showed a box. The script had no answer ready, so it took the default
    // button.
    EXPECT_EQ(boxes.boxes.size(), 1u);

    app.CloseAllDocuments(FALSE);
    EXPECT_EQ(app.GetOpenDocumentCount(), 0);
}

TEST_F(DocManagerTest, SaveAllModifiedStopsAtARefusal) {
    AddNoteAndPic();
    app.OnFileNew();
    POSITION pos = notes->GetFirstDocPosition();
    CDocument* pDoc = notes->GetNextDoc(pos);
    // An unmodified document is not asked about, so this call shows no box and the count below is
    // two, not three.
    EXPECT_TRUE(app.SaveAllModified());
    pDoc->SetModifiedFlag();
    // The cancel ends the first pass with FALSE; the no lets the second pass go on without saving.
    boxes.answers = {IDCANCEL, IDNO};
    EXPECT_FALSE(app.SaveAllModified());
    EXPECT_TRUE(app.SaveAllModified());
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Save changes to Note1?");
}

TEST_F(DocManagerTest, TheSingleDocumentIsReused) {
    auto* single = MakeTemplate<CSingleDocTemplate>(
        RUNTIME_CLASS(CNoteDoc), "Kavlo\nMovie\nMovie\nMovies (*.mov)\n.mov\n\n");
    app.AddDocTemplate(single);
    CNoteDoc* pDoc = static_cast<CNoteDoc*>(single->OpenDocumentFile(NULL));
    ASSERT_NE(pDoc, nullptr);
    // The one-document form uses the bare name, without the running number that the multiple form
    // adds.
    EXPECT_EQ(pDoc->GetTitle(), "Movie");

    SaveNote("C:\\Docs\\trip.mov", "trip");
    // A stored string starts with its length. Here the first byte promises 0x30 = 48 characters
    // and five follow, so loading runs out of data after the file was opened and the old contents
    // were dropped.
    WriteFileText("C:\\Docs\\broken.mov", "\x30" "short");
    EXPECT_EQ(app.OpenDocumentFile("C:\\Docs\\trip.mov"), pDoc);
    EXPECT_EQ(pDoc->m_text, "trip");
    EXPECT_EQ(pDoc->GetTitle(), "trip.mov");

    // A file that cannot be opened leaves the document as it was.
    pDoc->SetModifiedFlag();
    // This answers the save question, which comes before the file is tried. The error box that
    // follows finds the script empty and takes its default.
    boxes.answers = {IDNO};
    EXPECT_EQ(app.OpenDocumentFile("C:\\Docs\\none.mov"), nullptr);
    EXPECT_EQ(pDoc->m_text, "trip");
    EXPECT_TRUE(pDoc->IsModified());
    // One that was partly read makes it a new document.
    boxes.answers = {IDNO};
    EXPECT_EQ(app.OpenDocumentFile("C:\\Docs\\broken.mov"), nullptr);
    EXPECT_TRUE(pDoc->m_text.IsEmpty());
    EXPECT_EQ(pDoc->GetTitle(), "Movie");
    EXPECT_FALSE(pDoc->IsModified());
    // Cancel at the save question keeps everything.
    pDoc->m_text = "work";
    pDoc->SetModifiedFlag();
    boxes.answers = {IDCANCEL};
    EXPECT_EQ(app.OpenDocumentFile("C:\\Docs\\trip.mov"), nullptr);
    EXPECT_EQ(pDoc->m_text, "work");
    // The same document served every open, failed or not, so the count never grew.
    EXPECT_EQ(app.GetOpenDocumentCount(), 1);
}

// The arguments of the last file prompt. The hook is a plain function pointer and cannot carry
// state, hence the global below.
struct PromptCall {
    CString title;
    DWORD flags = 0;
    BOOL open = FALSE;
    std::string filter;
    CString defExt;
    int filterIndex = -1;
};
PromptCall g_prompt;

BOOL RecordPrompt(CString& fileName, LPCTSTR lpszTitle, DWORD lFlags, BOOL bOpen,
                  const CString& strFilter, LPCTSTR lpszDefExt, int nFilterIndex) {
    g_prompt.title = lpszTitle;
    g_prompt.flags = lFlags;
    g_prompt.open = bOpen;
    // The filter holds NUL characters between its parts. A copy as a C string would stop after
    // "Note Files (*.not)", so the length is passed along.
    g_prompt.filter.assign(static_cast<LPCTSTR>(strFilter), strFilter.GetLength());
    g_prompt.defExt = lpszDefExt ? lpszDefExt : "";
    g_prompt.filterIndex = nFilterIndex;
    // Answers as a user who picked this file would; the test must have saved it beforehand for the
    // open to succeed.
    fileName = "C:\\Docs\\picked.not";
    return TRUE;
}

TEST_F(DocManagerTest, FileOpenPromptsWithEveryTemplatesFilterThenAllFiles) {
    // A template without a filter contributes nothing; the first that does gives the default.
    auto* plain =
        MakeTemplate<CMultiDocTemplate>(RUNTIME_CLASS(CNoteDoc), "\nPlain\nPlain\n\n\n\n");
    app.AddDocTemplate(plain);
    AddNoteAndPic();
    SaveNote("C:\\Docs\\picked.not", "chosen");
    AFX_WND_HOOKS hooks = {};
    hooks.pfnPromptFileName = &RecordPrompt;
    {
        ScopedWndHooks prompt(hooks);
        app.OnFileOpen();
    }

    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs in the expected value. Each name and each pattern ends
    // with its own NUL, including the last one.
    EXPECT_EQ(g_prompt.filter,
              "Note Files (*.not)\0*.not\0Pictures (*.pic)\0*.pic\0All Files (*.*)\0*.*\0"s);
    // The extension comes from the first template that has a filter and loses its dot: ".not"
    // becomes "not". The index counts from one.
    EXPECT_EQ(g_prompt.defExt, "not");
    EXPECT_EQ(g_prompt.filterIndex, 1);
    EXPECT_EQ(g_prompt.title, "Open");
    EXPECT_TRUE(g_prompt.open);
    EXPECT_EQ(g_prompt.flags & (OFN_HIDEREADONLY | OFN_FILEMUSTEXIST),
              static_cast<DWORD>(OFN_HIDEREADONLY | OFN_FILEMUSTEXIST));
    ASSERT_EQ(app.GetOpenDocumentCount(), 1);
    POSITION pos = notes->GetFirstDocPosition();
    EXPECT_EQ(static_cast<CNoteDoc*>(notes->GetNextDoc(pos))->m_text, "chosen");

    // Without a file dialog the prompt is cancelled.
    ScopedWndHooks none(AFX_WND_HOOKS{});
    CString name = "x";
    EXPECT_FALSE(app.DoPromptFileName(name, AFX_IDS_OPENFILE, 0, TRUE, NULL));
}

TEST_F(DocManagerTest, ShellDdeOpenRequests) {
    AddNoteAndPic();
    SaveNote("C:\\Docs\\dde.not", "by dde");
    // The path in an open request must be in quotes. The bare form is refused and opens nothing,
    // so one document is open at the end.
    char good[] = "[open(\"C:\\Docs\\dde.not\")]";
    char bad[] = "[open(C:\\Docs\\dde.not)]";
    EXPECT_FALSE(app.OnDDECommand(bad));
    EXPECT_TRUE(app.OnDDECommand(good));
    EXPECT_EQ(app.GetOpenDocumentCount(), 1);
}

// ---- the frame hooks ----------------------------------------------------------------------------

struct FrameLog {
    std::vector<std::string> calls;
    // An invented address that the hooks only hand out and compare; it must never be dereferenced.
    CFrameWnd* frame = reinterpret_cast<CFrameWnd*>(0x1000);
    bool failFrame = false;
};
FrameLog g_frames;

TEST_F(DocManagerTest, TemplatesWithAFrameClassAskTheWindowHalfForFrames) {
    // Any class that is not NULL makes the template ask for a frame. CObject will do because the
    // create hook ignores it and returns the invented pointer.
    auto* single = MakeTemplate<CSingleDocTemplate>(RUNTIME_CLASS(CNoteDoc), kNoteStrings,
                                                    RUNTIME_CLASS(CObject));
    app.AddDocTemplate(single);
    // Without the window half there is no frame, so no document.
    EXPECT_EQ(single->OpenDocumentFile(NULL), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].help, static_cast<UINT>(AFX_IDP_FAILED_TO_CREATE_DOC));

    g_frames.calls.clear();
    AFX_WND_HOOKS hooks = {};
    hooks.pfnCreateNewFrame = [](CDocTemplate*, CDocument*, CFrameWnd*) -> CFrameWnd* {
        g_frames.calls.push_back("create");
        return g_frames.failFrame ? nullptr : g_frames.frame;
    };
    hooks.pfnInitialUpdateFrame = [](CDocTemplate*, CFrameWnd* pFrame, CDocument* pDoc,
                                     BOOL bVisible) {
        g_frames.calls.push_back(
            std::string("update ") + (pFrame == g_frames.frame ? "frame " : "none ") +
            static_cast<LPCTSTR>(pDoc->GetTitle()) + (bVisible ? " shown" : " hidden"));
    };
    hooks.pfnSetMainFrame = [](CWinThread*, CFrameWnd*) { g_frames.calls.push_back("main"); };
    CDocument* pDoc = nullptr;
    {
        ScopedWndHooks frames(hooks);
        // FALSE asks for an invisible document, which shows up both as m_bEmbedded and as "hidden"
        // in the log.
        pDoc = single->OpenDocumentFile(NULL, FALSE);
    }
    ASSERT_NE(pDoc, nullptr);
    EXPECT_TRUE(pDoc->m_bEmbedded);  // made invisibly
    // The order matters: the frame is created, becomes the main frame, and only then gets its
    // initial update, by which time the document already has its title.
    EXPECT_EQ(g_frames.calls,
              (std::vector<std::string>{"create", "main", "update frame Note hidden"}));
}

}  // namespace
