// The container document: the stored form of its item section (golden bytes), items round trip
// through an archive and a file, hostile sections, the document's dispatch interface under its
// interface-map id, and the template server that makes documents for automation clients.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxole.h"
#include "doc_kit.h"
#include "kavlo/TempRoot.h"

// The editor's own item class is stored with schema 0.
class CTestCntrItem : public COleClientItem {
    DECLARE_SERIAL(CTestCntrItem)
public:
    // The default argument doubles as the parameterless constructor that the archive needs to
    // create an item before reading it.
    explicit CTestCntrItem(COleDocument* pDoc = NULL) : COleClientItem(pDoc) {}
};
// The schema 0 appears in the stored bytes as the two zeros that follow the 0xFF, 0xFF of a new
// class.
IMPLEMENT_SERIAL(CTestCntrItem, COleClientItem, 0)

namespace {

using Bytes = std::vector<BYTE>;

DEFINE_GUID(IID_ITestMovieDispatch, 0xF32D15C3, 0x830F, 0x11CF, 0xA9, 0xD1, 0x44, 0x45, 0x53, 0x54,
            0x00, 0x00);
// In registry text form this is {D4184DC1-B734-11D1-BA20-0020AFEDAB52}, the key the template
// server test reads back.
DEFINE_GUID(CLSID_TestMovie, 0xD4184DC1, 0xB734, 0x11D1, 0xBA, 0x20, 0x00, 0x20, 0xAF, 0xED, 0xAB,
            0x52);

class CContainerDoc : public COleDocument {
    DECLARE_DYNCREATE(CContainerDoc)
};
IMPLEMENT_DYNCREATE(CContainerDoc, COleDocument)

// A container document as the editor's movie is one: automation, an application lock, one
// interface-map entry for its dispatch interface, an empty dispatch map.
class CMovieLikeDoc : public COleDocument {
    DECLARE_DYNCREATE(CMovieLikeDoc)
public:
    // Takes one application lock and one count in s_live. The destructor gives both back, so a
    // test can tell from either figure that the document is gone.
    CMovieLikeDoc() {
        EnableAutomation();
        AfxOleLockApp();
        ++s_live;
    }
    ~CMovieLikeDoc() override {
        AfxOleUnlockApp();
        --s_live;
    }
    static int s_live;
    // Archived low byte first as 7A 64 72 20, so a saved file starts with these letters in reading
    // order.
    DWORD m_magic = 0x2072647A;  // "zdr "
    // Puts the four magic bytes ahead of the base class's section, so the item count starts at
    // offset 4. Loading has to keep this order, or the magic would be read as the count.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_magic;
        } else {
            ar >> m_magic;
        }
        COleDocument::Serialize(ar);
    }
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};
int CMovieLikeDoc::s_live = 0;
IMPLEMENT_DYNCREATE(CMovieLikeDoc, COleDocument)

BEGIN_DISPATCH_MAP(CMovieLikeDoc, COleDocument)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CMovieLikeDoc, COleDocument)
    INTERFACE_PART(CMovieLikeDoc, IID_ITestMovieDispatch, Dispatch)
END_INTERFACE_MAP()

Bytes StoreSection(COleDocument& doc) {
    CMemFile file;
    {
        // The archive buffers its output, so it is closed and out of scope before the file's
        // length is taken; otherwise the last bytes could be absent.
        CArchive ar(&file, CArchive::store);
        ar.m_pDocument = &doc;
        // The qualified call bypasses virtual dispatch, so a derived Serialize adds no bytes of
        // its own to the section.
        doc.COleDocument::Serialize(ar);
        ar.Close();
    }
    Bytes bytes(file.GetLength());
    // Storing left the position at the end, where a read would return nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The cause of the archive exception a load raised, -1 for none.
int LoadSection(COleDocument& doc, Bytes bytes) {
    // The file reads straight from the by-value copy, which outlives it. Without a growth size its
    // length is the block's size at once, so reading past the given bytes hits the end of the
    // file.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = &doc;
    try {
        doc.COleDocument::Serialize(ar);
    } catch (CArchiveException* e) {
        // The cause is copied out first because Delete frees the exception.
        int cause = e->m_cause;
        e->Delete();
        // Abort gives up the archive without throwing, which Close may do.
        ar.Abort();
        return cause;
    }
    ar.Close();
    return -1;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Gives the characters without a terminator. The callers write the length in front by hand, as 13,
// 0 for the 13 letters of CTestCntrItem.
Bytes OleDocumentText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The constructor adds the item to the document, which owns it from then on, so nothing is deleted
// here.
void AddItem(COleDocument& doc, Bytes data) {
    auto* pItem = new CTestCntrItem(&doc);
    pItem->SetObjectData(data.data(), static_cast<UINT>(data.size()));
}

// ---- the stored form ----------------------------------------------------------------------------

TEST(OleDocument, ContainerSectionIsACountThenTheItemsAsArchivedObjects) {
    CContainerDoc doc;
    // The document lives on the stack, so closing it must not delete it.
    doc.m_bAutoDelete = FALSE;
    EXPECT_EQ(StoreSection(doc), (Bytes{0, 0, 0, 0}));

    AddItem(doc, {1, 2, 3});
    AddItem(doc, {0xAA});
    // The archive numbers what it writes: the class becomes 1 and the first item 2. The second
    // item therefore names its class as 1 with the high bit set, 0x8001, stored as 01 80. Each
    // data block has a two-byte count in front of it.
    Bytes expected = Concat({
        {2, 0, 0, 0},                                     // two items
        {0xFF, 0xFF, 0, 0, 13, 0}, OleDocumentText("CTestCntrItem"),  // new class, schema 0
        {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},            // item 1, content aspect, embedded
        {3, 0, 1, 2, 3},                                  // object data
        {0x01, 0x80},                                     // the same class again
        {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
        {1, 0, 0xAA},
    });
    EXPECT_EQ(StoreSection(doc), expected);
}

// Stores a document, loads it into a second one and stores that again. Equal bytes at the end
// cover the stored fields that are not compared one by one.
TEST(OleDocument, ItemsRoundTripThroughAnArchive) {
    CContainerDoc doc;
    doc.m_bAutoDelete = FALSE;
    AddItem(doc, {1, 2, 3});
    AddItem(doc, Bytes(300, 0x5A));  // the count form grows past one byte
    new CTestCntrItem(&doc);         // an empty item is not stored
    EXPECT_TRUE(doc.HasBlankItems());
    Bytes stored = StoreSection(doc);

    CContainerDoc copy;
    copy.m_bAutoDelete = FALSE;
    ASSERT_EQ(LoadSection(copy, stored), -1);
    // GetNextClientItem takes the position by reference and moves it on. The null from the third
    // call proves that only two of the three items were stored.
    POSITION pos = copy.GetStartPosition();
    COleClientItem* pFirst = copy.GetNextClientItem(pos);
    COleClientItem* pSecond = copy.GetNextClientItem(pos);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(copy.GetNextClientItem(pos), nullptr);
    EXPECT_TRUE(pFirst->IsKindOf(RUNTIME_CLASS(CTestCntrItem)));
    EXPECT_EQ(pFirst->GetDocument(), &copy);
    EXPECT_EQ(pFirst->m_dwItemNumber, 1u);
    EXPECT_EQ(pSecond->m_dwItemNumber, 2u);
    EXPECT_EQ(pSecond->GetObjectData().GetSize(), 300);
    EXPECT_EQ(pFirst->GetType(), OT_EMBEDDED);
    EXPECT_FALSE(copy.HasBlankItems());
    EXPECT_EQ(StoreSection(copy), stored);

    // New numbers continue after the loaded ones.
    auto* pThird = new CTestCntrItem(&copy);
    EXPECT_EQ(pThird->m_dwItemNumber, 3u);
    EXPECT_EQ(copy.GetInPlaceActiveItem(NULL), nullptr);
}

// Every case must report its cause and also leave the document without items. In the case of the
// repeated item, a complete item has already been read when the failure comes, so it has to be
// taken out again.
TEST(OleDocument, HostileSectionsAddNothing) {
    // A complete item numbered 1 with the single data byte 9. Without its last two bytes it ends
    // in the middle of the two-byte data count.
    Bytes item = Concat({{0xFF, 0xFF, 0, 0, 13, 0}, OleDocumentText("CTestCntrItem"),
                         {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 9}});
    // In the repeated case the class is archive entry 1 and the item entry 2, so the closing 2, 0
    // refers back to the item just read. In the oversized data case the short count 0xFFFF
    // announces a 32-bit one, 0x7FFFFFFF, far more than the bytes that follow.
    struct Case {
        const char* name;
        Bytes bytes;
        int cause;
    } cases[] = {
        {"count beyond the bytes", Concat({{5, 0, 0, 0}, {0, 0, 0, 0}}),
         CArchiveException::endOfFile},
        {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, CArchiveException::endOfFile},
        {"the same item twice", Concat({{2, 0, 0, 0}, item, {2, 0}}), CArchiveException::badIndex},
        {"truncated item", Concat({{1, 0, 0, 0}, Bytes(item.begin(), item.end() - 2)}),
         CArchiveException::endOfFile},
        {"data beyond the bytes",
         Concat({{1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 13, 0},
                 OleDocumentText("CTestCntrItem"),
                 {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}),
         CArchiveException::endOfFile},
        {"unknown object type",
         Concat({{1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 13, 0},
                 OleDocumentText("CTestCntrItem"),
                 {1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0}}),
         CArchiveException::generic},
        {"not an item", Concat({{1, 0, 0, 0, 0xFF, 0xFF, 1, 0, 8, 0}, OleDocumentText("CNoteDoc")}),
         CArchiveException::badClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CContainerDoc doc;
        doc.m_bAutoDelete = FALSE;
        EXPECT_EQ(LoadSection(doc, c.bytes), c.cause);
        EXPECT_EQ(doc.GetStartPosition(), nullptr);
    }
}

// ---- files, identity, the template server -------------------------------------------------------

class OleFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(::CreateDirectoryA("C:\\Movies", NULL)); }
    // Declared first, so it is built before the application object and destroyed after it.
    kavlo::test::TempRoot root;
    CTestApp app;
    MessageBoxScript boxes;
};

TEST_F(OleFileTest, AContainerWithItemsSavesAndOpensWithoutLoss) {
    CMovieLikeDoc doc;
    doc.m_bAutoDelete = FALSE;
    AddItem(doc, {7, 8, 9});
    ASSERT_TRUE(doc.OnSaveDocument("C:\\Movies\\items.mov"));
    std::string file = ReadFileText("C:\\Movies\\items.mov");
    ASSERT_GE(file.size(), 8u);
    // The magic is followed by the item count 1, low byte first. The explicit length 8 keeps the
    // zero bytes in the expected string.
    EXPECT_EQ(file.substr(0, 8), std::string("zdr \x01\0\0\0", 8));

    CMovieLikeDoc other;
    other.m_bAutoDelete = FALSE;
    AddItem(other, {1});  // replaced by the file's items
    ASSERT_TRUE(other.OnOpenDocument("C:\\Movies\\items.mov"));
    POSITION pos = other.GetStartPosition();
    COleClientItem* pItem = other.GetNextClientItem(pos);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->GetObjectData().GetSize(), 3);
    EXPECT_EQ(pItem->GetObjectData()[2], 9);
    EXPECT_EQ(other.GetNextClientItem(pos), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(OleFileTest, TheDocumentAnswersItsDispatchInterfaceAndHoldsTheApplication) {
    // The checks compare with this starting value, so locks already held do not disturb them.
    LONG locks = AfxOleGetLockCount();
    // Created on the heap with auto-delete left on: the last release destroys it, and pDoc must
    // not be used after that.
    auto* pDoc = new CMovieLikeDoc;
    EXPECT_EQ(AfxOleGetLockCount(), locks + 1);
    IUnknown* pUnk = pDoc->GetControllingUnknown();
    void* pv = nullptr;
    ASSERT_EQ(pUnk->QueryInterface(IID_ITestMovieDispatch, &pv), S_OK);
    // With FALSE, GetIDispatch adds no reference, so the comparison leaves nothing to release.
    EXPECT_EQ(pv, static_cast<void*>(pDoc->GetIDispatch(FALSE)));
    // The dispatch map is empty: no names.
    DISPID id = 0;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(u"Anything")};
    EXPECT_EQ(static_cast<IDispatch*>(pv)->GetIDsOfNames(IID_NULL, names, 1, 0, &id),
              DISP_E_UNKNOWNNAME);
    // Gives back the reference from QueryInterface. The one the document was created with remains
    // for ExternalRelease.
    static_cast<IUnknown*>(pv)->Release();
    // The last reference closes the document.
    pDoc->ExternalRelease();
    EXPECT_EQ(CMovieLikeDoc::s_live, 0);
    EXPECT_EQ(AfxOleGetLockCount(), locks);
}

// Follows a server's start in order: connect the template, initialize OLE, register the factories,
// and only then create a document by class id as a client would.
TEST_F(OleFileTest, TheTemplateServerMakesDocumentsForClientsAndRegistersTheClass) {
    auto* pTemplate = new CSingleDocTemplate(0, RUNTIME_CLASS(CMovieLikeDoc), NULL, NULL);
    // The fields are separated by newlines. The sixth, Kavlo.Movie, and the seventh, Kavlo Movie,
    // are the program id and the type name that the registry checks at the end look for.
    pTemplate->m_strDocStrings =
        "Kavlo\nMovie\nMovie\nMovies (*.mov)\n.mov\nKavlo.Movie\nKavlo Movie";
    app.AddDocTemplate(pTemplate);
    COleTemplateServer server;
    server.ConnectTemplate(CLSID_TestMovie, pTemplate, TRUE);
    EXPECT_EQ(pTemplate->m_pAttachedFactory, &server);

    ASSERT_TRUE(AfxOleInit());
    ASSERT_TRUE(COleObjectFactory::RegisterAll());
    EXPECT_TRUE(server.IsRegistered());
    IDispatch* pDisp = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestMovie, NULL, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&pDisp)),
              S_OK);
    ASSERT_EQ(app.GetOpenDocumentCount(), 1);
    POSITION pos = pTemplate->GetFirstDocPosition();
    CDocument* pDoc = pTemplate->GetNextDoc(pos);
    // Maps the interface pointer back to its C++ object, which shows that the client holds the
    // very document the template lists.
    EXPECT_EQ(CCmdTarget::FromIDispatch(pDisp), pDoc);
    EXPECT_TRUE(pDoc->IsModified());
    pDisp->Release();  // the client lets go: the document closes
    EXPECT_EQ(app.GetOpenDocumentCount(), 0);

    server.UpdateRegistry(OAT_DISPATCH_OBJECT);
    char value[MAX_PATH] = "";
    LONG size = sizeof value;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Kavlo.Movie\\CLSID", value, &size), ERROR_SUCCESS);
    EXPECT_STREQ(value, "{D4184DC1-B734-11D1-BA20-0020AFEDAB52}");
    // The previous query replaced size with the length of its value, so the full buffer size is
    // set again before each call.
    size = sizeof value;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT,
                             "CLSID\\{D4184DC1-B734-11D1-BA20-0020AFEDAB52}\\LocalServer32", value,
                             &size),
              ERROR_SUCCESS);
    // The program's path in front differs from run to run, so only the switch is searched for.
    EXPECT_NE(std::string(value).find(" /Automation"), std::string::npos) << value;
    size = sizeof value;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{D4184DC1-B734-11D1-BA20-0020AFEDAB52}",
                             value, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(value, "Kavlo Movie");
    // Ending OLE also revokes the factory while the local server object still exists.
    AfxOleTerm();
    EXPECT_FALSE(server.IsRegistered());
}

}  // namespace
