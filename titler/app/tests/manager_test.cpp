// The document manager: the special document types, the iterator's filters, file names of a
// type, the keyword lists of document types, and the templates' type rules and file finding.
#include <windows.h>

#include <fstream>

#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/PREFERENCE.h"
#include "app/PRESETS_DOC.h"
#include "app/TARSO_DOC.h"
#include "app_kit.h"
#include "render/KGEN_DOC.h"
#include "scene/KEYBOARD.h"
#include "scene/KEY_HANDLER.h"

namespace {

using Manager = DocsTest;

TEST_F(Manager, SpecialTypesFollowTheActiveDocuments) {
    DOC_MANAGER* manager = GetDocManager();
    auto* presets = New<PRESETS_DOC>(6);
    manager->NoteActiveDoc(presets, FALSE);
    struct Case {
        // The type asked for and the type it resolves to; -1 means that nothing is remembered for
        // it.
        int type, resolved;
    } onlyPresets[] = {{0, 6}, {-2, 6}, {-3, -1}, {-4, 6}};
    for (const Case& c : onlyPresets)
        EXPECT_EQ(manager->ResolveType(c.type), c.resolved) << c.type;
    EXPECT_EQ(manager->FindDoc(-3, 0), nullptr) << "the clipboard has no target";
    EXPECT_EQ(manager->FindDoc(-2, 0), presets);

    // A title: it is not a type that can be saved here, so -4 stays with the presets.
    auto* title = New<KGEN_DOC>(1);
    auto* macro = New<TARSO_DOC>(2);
    manager->NoteActiveDoc(title, FALSE);
    manager->NoteActiveDoc(macro, FALSE);
    // Type 0 follows the latest document, the macro. A macro does not move -2, which stays with
    // the title, while -3 and -4 go to the macro.
    const Case later[] = {{0, 2}, {-2, 1}, {-3, 2}, {-4, 2}};
    for (const Case& c : later)
        EXPECT_EQ(manager->ResolveType(c.type), c.resolved) << c.type;
    EXPECT_EQ(manager->FindDoc(-2, 0), title);
    // keep: the document becomes its template's own without moving the remembered types.
    auto* second = New<TARSO_DOC>(2);
    manager->NoteActiveDoc(second, TRUE);
    // Type 0 still resolves to 2, as the first macro left it. The second macro is found because it
    // is now the one its template answers with.
    EXPECT_EQ(manager->FindDoc(0, 0), second);
    // Closing forgets the type it was remembered for.
    manager->ForgetDoc(second);
    // The first macro is still there, yet 0 and -3 fall back neither to it nor to the title. Only
    // -2, remembered for the title, is unaffected.
    EXPECT_EQ(manager->ResolveType(0), -1);
    EXPECT_EQ(manager->ResolveType(-3), -1);
    EXPECT_EQ(manager->ResolveType(-2), 1);
}

TEST_F(Manager, TheIteratorFindsTheProgramAndThePreviewOfAChannel) {
    auto* program = New<KGEN_DOC>(1);
    auto* preview = New<KGEN_DOC>(1);
    // The 0 leaves the number to be assigned, and the first free one on channel B is 1.
    auto* other = New<KGEN_DOC>(1, 0, CHANNEL_B);
    EXPECT_EQ(program->m_number, 1);
    EXPECT_EQ(preview->m_number, 2);
    EXPECT_EQ(other->m_number, 1) << "numbers count per channel";
    // Both were created as type 1. Number 1 of a channel reports itself as -6 and number 2 as -5.
    EXPECT_EQ(program->GetDocType(), -6);
    EXPECT_EQ(preview->GetDocType(), -5);
    EXPECT_EQ(DOC_ITERATOR(-6, 0, CHANNEL_A, TRUE, "").Next(), program);
    EXPECT_EQ(DOC_ITERATOR(-5, 0, CHANNEL_A, TRUE, "").Next(), preview);
    EXPECT_EQ(DOC_ITERATOR(-6, 0, CHANNEL_B, TRUE, "").Next(), other);
    // Here the number selects: only the preview is number 2, as channel B has just a number 1. A 0
    // in this place accepts whatever number comes.
    EXPECT_EQ(DOC_ITERATOR(1, 2, CHANNEL_ANY, TRUE, "").Next(), preview);
    EXPECT_EQ(GetDocManager()->FindDoc(-6, 0), program);
    EXPECT_EQ(GetDocManager()->FindDoc(-5, 0), preview);

    // Every type with a path, in type order.
    auto* macro = New<TARSO_DOC>(2);
    auto* style = New<TARSO_DOC>(3);
    // Three spellings of one path, set in another order than the iterator returns them, to show
    // that case is ignored and that type decides the order.
    macro->SetFileName("C:\\same.txt");
    style->SetFileName("C:\\SAME.TXT");
    program->SetFileName("c:\\same.txt");
    DOC_ITERATOR named(-1, 0, CHANNEL_ANY, FALSE, "C:\\Same.txt");
    EXPECT_EQ(named.Next(), program);
    EXPECT_EQ(named.Next(), macro);
    EXPECT_EQ(named.Next(), style);
    EXPECT_EQ(named.Next(), nullptr);
    // A plain type counts its documents on both channels, so there are 3 titles. Channel B has no
    // second title, so just one document is a preview.
    EXPECT_EQ(GetDocManager()->CountDocs(1), 3);
    EXPECT_EQ(GetDocManager()->CountDocs(-5), 1);
}

TEST_F(Manager, FileNamesTakeTheTypesExtensionWhenTheyHaveNone) {
    DOC_MANAGER* manager = GetDocManager();
    EXPECT_EQ(manager->GetFilterExt(1), ".vxt");
    EXPECT_EQ(manager->GetFilterExt(2), ".mcr");
    // The folder is added only to a name without one, and the extension only to a name without
    // one. Type -1 has no extension to give.
    EXPECT_EQ(manager->MakeFileName("intro", "C:\\titles", 1), "C:\\titles\\intro.vxt");
    EXPECT_EQ(manager->MakeFileName("intro.tga", "C:\\titles", 1), "C:\\titles\\intro.tga");
    EXPECT_EQ(manager->MakeFileName("intro", "C:\\titles", -1), "C:\\titles\\intro");
    EXPECT_EQ(manager->MakeFileName("D:\\x\\intro", "C:\\titles", 2), "D:\\x\\intro.mcr");
}

TEST_F(Manager, KeywordListsOfDocumentTypes) {
    std::vector<std::string> names;
    // The end is marked by a flag on the last valid row, not by an empty row after it, so the row
    // is taken before the flag is tested.
    for (const CHOICE_DESC* row = doc_type_keywords;; row++) {
        names.push_back(std::string(row->name) + "=" + std::to_string(row->value));
        if (row->flags & CHOICE_LAST)
            break;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"program=-6", "preview=-5", "title=1", "macro=2", "style=3",
                                               "presets=6"}));
    // Rows 0 and 1 are the two channel documents and the templates follow by type, so title is row
    // 2 and macro row 3.
    EXPECT_STREQ(doc_type_keywords[3].help, "Macro");
    EXPECT_EQ(GetDocManager()->GetTypeName(3), "style");
    EXPECT_EQ(channel_doc_keywords[1].flags, static_cast<uint32_t>(CHOICE_LAST));
    // A manager without templates leaves only the two channel documents.
    SetDocManager(new DOC_MANAGER);
    // The same table now reflects the new manager: preview, row 1, carries the end flag, and the
    // row that held title has lost its name.
    EXPECT_EQ(doc_type_keywords[1].flags, static_cast<uint32_t>(CHOICE_LAST));
    EXPECT_EQ(doc_type_keywords[2].name, nullptr);
}

class Templates : public DocsTest {
protected:
    // The temporary CFile is closed at the end of the statement, so the file can be opened as soon
    // as this returns. A path that cannot be created throws.
    static void Touch(const char* path) { CFile(path, CFile::modeCreate | CFile::modeWrite).Write("x", 1); }
};

TEST_F(Templates, TypeRulesRefuseSomeTypesAndASecondShaderDocument) {
    auto* shaders = new DOC_TEMPLATE(500, RUNTIME_CLASS(TARSO_DOC), nullptr, nullptr, 8, 0, 0, "\nShader\nShader\n");
    auto* motion = new DOC_TEMPLATE(500, RUNTIME_CLASS(TARSO_DOC), nullptr, nullptr, 16, 0, 0, "\nMotion\nMotion\n");
    CString message;
    // Creates the one document that type 8 allows. The direct creation below is refused because of
    // it, while a further GetOrCreateDocument returns it.
    EXPECT_TRUE(shaders->GetOrCreateDocument(&message));
    EXPECT_TRUE(shaders->CreateDocument(TRUE, CHANNEL_A, 0) == nullptr);
    EXPECT_EQ(Traces().back(), "Attempted creation of 2nd SHADER document\n");
    EXPECT_TRUE(shaders->GetOrCreateDocument(&message)) << "the open one";
    // Filled beforehand, so that the empty string below shows the refusal clearing the message and
    // not merely leaving it alone.
    message = "x";
    EXPECT_EQ(motion->GetOrCreateDocument(&message), nullptr);
    EXPECT_EQ(message, "");
}

TEST_F(Templates, PathsAreCompletedAndTextFilesTakenOnlyAsMacros) {
    CreateDirectoryA("C:\\resolve", nullptr);
    Touch("C:\\resolve\\intro.mcr");
    DOC_TEMPLATE* macro = GetDocManager()->GetTemplate(2);
    DOC_TEMPLATE* style = GetDocManager()->GetTemplate(3);
    CString path = "C:\\resolve\\intro";
    EXPECT_TRUE(macro->ResolvePath(path));
    EXPECT_EQ(path, "C:\\resolve\\intro.mcr");
    // Adding .mcr is not enough: the completed name must exist, and there is no absent.mcr.
    path = "C:\\resolve\\absent";
    EXPECT_FALSE(macro->ResolvePath(path));
    // This file was not created. A path that already has an extension is judged by that alone,
    // without regard to case, so the macro template takes it and the style template does not.
    path = "C:\\resolve\\notes.TXT";
    EXPECT_TRUE(macro->ResolvePath(path));
    EXPECT_FALSE(style->ResolvePath(path));
    path = "C:\\resolve\\a.STY";
    EXPECT_TRUE(style->ResolvePath(path));
}

TEST_F(Templates, TheSearchPathIsTriedInTheOrderWritten) {
    for (const char* folder : {"C:\\one", "C:\\two", "C:\\three", "C:\\home"})
        CreateDirectoryA(folder, nullptr);
    Touch("C:\\two\\logo.sty");
    Touch("C:\\three\\logo.sty");
    Touch("C:\\three\\only.sty");
    PREFERENCE* preference = GetPreference();
    preference->SetDocDirectory(3, "C:\\home");
    // Both a semicolon and a space separate folders here. Folder one has no logo.sty, so the
    // search moves on and stops at two before it reaches three.
    preference->SetDocPath(3, "C:\\one;C:\\two C:\\three");
    DOC_TEMPLATE* style = GetDocManager()->GetTemplate(3);
    CString found;
    EXPECT_TRUE(style->FindFile("logo.sty", found));
    EXPECT_EQ(found, "C:\\two\\logo.sty");
    // The folder given does not exist here. SearchFile looks for the bare file name along the
    // search path and finds it in three.
    EXPECT_TRUE(style->SearchFile("D:\\elsewhere\\only.sty", found));
    EXPECT_EQ(found, "C:\\three\\only.sty");
    EXPECT_FALSE(style->FindFile("none.sty", found));
    Touch("C:\\home\\logo.sty");
    EXPECT_TRUE(style->FindFile("logo.sty", found));
    EXPECT_EQ(found, "C:\\home\\logo.sty") << "the type's own folder first";
    EXPECT_TRUE(style->IsOnSearchPath("C:\\two"));
    EXPECT_TRUE(style->IsOnSearchPath("C:\\three"));
    // Folders are compared whole, so a mere beginning of C:\two does not count.
    EXPECT_FALSE(style->IsOnSearchPath("C:\\tw"));
    preference->SetDocDirectory(3, "");
    preference->SetDocPath(3, "");
}

}  // namespace

// The key handler's stepping through the current type's files.
TEST_F(Manager, TheKeyHandlerStepsThroughTheFilesOfTheCurrentType) {
    const CString folder = GetPreference()->GetDocDirectory(1);
    CreateDirectoryA(folder, nullptr);
    for (const char* name : {"a.vxt", "b.vxt", "c.vxt"}) {
        CFile file(folder + "\\" + name, CFile::modeCreate | CFile::modeWrite);
    }
    // Makes title the current type without opening a document; the handler steps through the files
    // of that type.
    GetDocManager()->m_lastActive = 1;
    CreateKeyboard();
    KEYBOARD* keyboard = GetKeyboard();
    keyboard->m_enabled = 1;
    KEY_HANDLER* handler = keyboard->GetHandler();
    handler->m_name = "a.vxt";
    handler->NextFile();
    EXPECT_EQ(handler->GetName(), "b.vxt");
    handler->PreviousFile();
    EXPECT_EQ(handler->GetName(), "a.vxt");
    // With no current name, stepping back starts from the end of the list, so c.vxt is next.
    handler->m_name.Empty();
    handler->PreviousFile();
    EXPECT_EQ(handler->GetName(), "c.vxt");
    CString out;
    handler->m_name = "c.sty";
    handler->GetFileName(out, 1, FALSE);
    // The extension is replaced by the one of the type asked for, so c.sty becomes c.vxt for type
    // 1.
    EXPECT_EQ(out, "c.vxt");
    handler->m_name = "";
    handler->GetFileName(out, 1, TRUE);
    // An empty name stays empty and does not turn into a bare ".vxt".
    EXPECT_EQ(out, "");
    DestroyKeyboard();
}
