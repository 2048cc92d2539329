// Saving: a document file is written beside its target and replaces it only when whole, so a
// failed save keeps the old file, the path and the modified flag; memory copies retry once with
// shared objects.
#include <afxapp.h>
#include <windows.h>


#include "app/DOC_MANAGER.h"
#include "app/TARSO_DOC.h"
#include "app_kit.h"
#include "lang/ARCHIVE.h"
#include "lang/MEMFILE.h"

namespace {

// A document kind whose body can fail half way, as a full disk fails a write.
class FailingDoc : public TARSO_DOC {
    DECLARE_SERIAL(FailingDoc)
public:
    FailingDoc() { m_docType = 2; }
    void Serialize(CArchive& ar) override {
        TARSO_DOC::Serialize(ar);
        if (ar.IsStoring()) {
            ar << CString(200, 'x');
            if (m_killed) {
                // The process ends here: what it wrote so far stays in its temporary.
                ar.Flush();
                CFile* file = ar.GetFile();
                m_leftAt = file->GetFilePath();
                m_leftBytes.resize(static_cast<size_t>(file->GetLength()));
                file->SeekToBegin();
                file->Read(m_leftBytes.data(), static_cast<UINT>(m_leftBytes.size()));
                file->SeekToEnd();
            }
            if (m_failWrites || m_killed)
                AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, "C:\\kept\\kept.mcr");
        }
    }
    BOOL m_failWrites = FALSE;
    BOOL m_killed = FALSE;
    CString m_leftAt;
    std::vector<uint8_t> m_leftBytes;
};
IMPLEMENT_SERIAL(FailingDoc, TARSO_DOC, 0)

class Saving : public DocsTest {
protected:
    // The names in a folder, to see that nothing half written is left.
    static std::vector<std::string> Folder(const char* folder) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found{};
        HANDLE find = FindFirstFileA((std::string(folder) + "\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, ".."))
                    names.push_back(found.cFileName);
            } while (FindNextFileA(find, &found));
            FindClose(find);
        }
        return names;
    }
    static std::string Contents(const char* path) {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
            return "";
        std::vector<uint8_t> bytes = FileBytes(file);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(Saving, ASaveClearsTheMarkAndMarksAnotherOpenDocumentOfThatFile) {
    CreateDirectoryA("C:\\docs", nullptr);
    auto* first = New<TARSO_DOC>(2);
    auto* second = New<TARSO_DOC>(2);
    auto* style = New<TARSO_DOC>(3);
    second->SetFileName("C:\\DOCS\\Shared.MCR");
    style->SetFileName("C:\\docs\\shared.mcr");
    style->SetModifiedFlag(FALSE);  // a new style counts as changed until it comes from a style file
    first->SetModified(TRUE);
    EXPECT_EQ(first->GetTitle(), "Untitled* - Macro");
    ASSERT_TRUE(first->SaveToFile("C:\\docs\\shared.mcr", FALSE));
    EXPECT_FALSE(first->IsModified());
    EXPECT_EQ(first->GetPathName(), "C:\\docs\\shared.mcr");
    EXPECT_EQ(first->GetTitle(), "shared.mcr - Macro");
    EXPECT_TRUE(second->IsModified()) << "its file changed under it";
    EXPECT_EQ(second->GetTitle(), "Shared.MCR* - Macro.2");
    EXPECT_FALSE(style->IsModified()) << "another type";
    EXPECT_EQ(Contents("C:\\docs\\shared.mcr").substr(0, 4), "vexa");
    EXPECT_EQ(Folder("C:\\docs"), std::vector<std::string>{"shared.mcr"});
}

TEST_F(Saving, AFailedSaveKeepsTheOldFileThePathAndTheMark) {
    CreateDirectoryA("C:\\kept", nullptr);
    auto* doc = New<TARSO_DOC>(2);
    ASSERT_TRUE(doc->SaveToFile("C:\\kept\\kept.mcr", FALSE));
    const std::string old = Contents("C:\\kept\\kept.mcr");
    doc->m_headerText = "changed";
    doc->SetModified(TRUE);

    // A read-only file is not replaced.
    ASSERT_TRUE(SetFileAttributesA("C:\\kept\\kept.mcr", FILE_ATTRIBUTE_READONLY));
    Boxes().clear();
    EXPECT_FALSE(doc->SaveToFile("C:\\kept\\kept.mcr", FALSE));
    EXPECT_EQ(Boxes().size(), 1u);
    SetFileAttributesA("C:\\kept\\kept.mcr", FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Contents("C:\\kept\\kept.mcr"), old);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), "C:\\kept\\kept.mcr");

    // A folder that is not there; quietly, no box.
    Boxes().clear();
    EXPECT_FALSE(doc->SaveToFile("C:\\nowhere\\new.mcr", TRUE));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(doc->GetPathName(), "C:\\kept\\kept.mcr");
    EXPECT_TRUE(doc->m_savingPath.IsEmpty());

    // The disk fills up half way through the body.
    FailingDoc failing;
    failing.SetFileName("C:\\kept\\kept.mcr");
    failing.SetModifiedFlag(TRUE);
    failing.m_failWrites = TRUE;
    EXPECT_FALSE(failing.SaveToFile("", FALSE));
    EXPECT_EQ(Contents("C:\\kept\\kept.mcr"), old);
    EXPECT_TRUE(failing.IsModified());
    EXPECT_EQ(Folder("C:\\kept"), std::vector<std::string>{"kept.mcr"}) << "nothing half written stays";
    failing.m_failWrites = FALSE;
    EXPECT_TRUE(failing.SaveToFile("", FALSE));
    EXPECT_NE(Contents("C:\\kept\\kept.mcr"), old);
}

// Saves killed half way leave their temporary beside the target; the next save of that target
// clears it, so twenty killed saves leave one at most and a whole save none.
TEST_F(Saving, TemporariesOfKilledSavesDoNotPileUp) {
    CreateDirectoryA("C:\\killed", nullptr);
    FailingDoc doc;
    doc.SetFileName("C:\\killed\\title.mcr");
    ASSERT_TRUE(doc.SaveToFile("", TRUE));
    const std::string whole = Contents("C:\\killed\\title.mcr");
    doc.m_killed = TRUE;
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(doc.SaveToFile("", TRUE));
        // What the killed process left behind.
        ASSERT_FALSE(doc.m_leftAt.IsEmpty());
        CFile left(doc.m_leftAt, CFile::modeCreate | CFile::modeWrite);
        left.Write(doc.m_leftBytes.data(), static_cast<UINT>(doc.m_leftBytes.size()));
    }
    EXPECT_EQ(Folder("C:\\killed").size(), 2u) << "the file and one temporary";
    EXPECT_EQ(Contents("C:\\killed\\title.mcr"), whole);
    doc.m_killed = FALSE;
    EXPECT_TRUE(doc.SaveToFile("", TRUE));
    EXPECT_EQ(Folder("C:\\killed"), std::vector<std::string>{"title.mcr"});
}

// An object that runs out of object numbers unless equal objects are shared.
class NumberHungry : public CObject {
public:
    void Serialize(CArchive& ar) override {
        attempts++;
        if (!ARCHIVE::SharesObjects(ar) || failAlways)
            AfxThrowArchiveException(CArchiveException::badIndex);
        ar << static_cast<int32_t>(7);
    }
    int attempts = 0;
    bool failAlways = false;
};

TEST_F(Saving, AMemoryCopyOutOfObjectNumbersIsWrittenOnceMoreWithSharing) {
    auto* doc = New<TARSO_DOC>(2);
    NumberHungry object;
    MEMFILE file;
    ASSERT_EQ(file.GetSharing(), 0);
    EXPECT_TRUE(doc->WriteArchive(&file, &object));
    EXPECT_EQ(object.attempts, 2);
    EXPECT_EQ(file.GetSharing(), 1);
    EXPECT_EQ(file.GetLength(), 4u);

    // The second attempt reports its own failure.
    NumberHungry hopeless;
    hopeless.failAlways = true;
    MEMFILE other;
    Boxes().clear();
    EXPECT_FALSE(doc->WriteArchive(&other, &hopeless));
    EXPECT_EQ(hopeless.attempts, 2);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Trying to save too many objects.");
}

}  // namespace
