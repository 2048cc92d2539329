// The title document: its body by file and by memory copy, legacy and schema-2 bodies and one too
// new to read, the background rules and the modified marks, copying one title into another, the
// automatic title, text files and pasted text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "letter_field_kit.h"
#include "plat/IniFile.h"
#include "plat/Root.h"
#include "plat/Shared.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_EXCEPTION.h"
#include "lang/ARCHIVE.h"
#include "lang/KEDIT_DOC.h"
#include "render/KCOLOR.h"
#include "render/RAMP.h"
#include "render/TEXTURE.h"
#include "scene/DETAIL.h"
#include "scene/LAYER.h"
#include "scene/ROOT.h"
#include "scene/MacroRecording.h"

namespace {

class TitleDoc : public LetterField {
protected:
    void TearDown() override {
        for (const std::string& path : files)
            if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
                CFile::Remove(path.c_str());
        LetterField::TearDown();
    }
    // The document's header followed by a body the test writes itself.
    std::string WriteFile(const char* name, const std::function<void(CArchive&)>& body, BOOL legacy = FALSE) {
        const std::string path = std::string("C:\\") + name;
        files.push_back(path);
        {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            ThroughDocArchive(doc, &file, CArchive::store, [&](CArchive& ar) {
                doc->TARSO_DOC::Serialize(ar);
                body(ar);
            });
        }
        if (legacy)
            PatchBuild(path);
        return path;
    }
    // The build number after the version text set to 0: a file of the first releases.
    static void PatchBuild(const std::string& path) {
        CFile file(path.c_str(), CFile::modeReadWrite);
        std::vector<char> bytes(static_cast<size_t>(file.GetLength()));
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        const CString version = GetVersionText();
        const std::string text(static_cast<LPCSTR>(version));
        auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
        ASSERT_NE(at, bytes.end());
        const size_t build = static_cast<size_t>(at - bytes.begin()) + text.size();
        const int32_t zero = 0;
        file.Seek(static_cast<LONGLONG>(build), CFile::begin);
        file.Write(&zero, 4);
    }
    static void Load(KGEN_DOC* into, const std::string& path) {
        CFile file(path.c_str(), CFile::modeRead);
        ThroughDocArchive(into, &file, CArchive::load, [&](CArchive& ar) { into->Serialize(ar); });
    }
    std::vector<std::string> files;
};

TEST_F(TitleDoc, LegacySchemaTwoAndTooNewBodies) {
    Eval("rectangle (fbox 2 -1 -3 1) (look (face (rgb 100 0 0)))");
    KPTR<ROOT> root = doc->GetRoot();
    auto body = [&](WORD schema) {
        return [&, schema](CArchive& ar) {
            if (schema)
                ar << schema;
            if (schema >= 2) {
                ROLLINFO roll;
                roll.Serialize(ar);
            }
            ar << int32_t(0) << BYTE(1);
            if (schema >= 3)
                ar << int32_t(7) << BYTE(1) << BYTE(1) << BYTE(1);
            // Objects of the first releases have bodies of their own: the legacy file holds none,
            // and its missing root and background are replaced.
            KPTR<ROOT> noRoot;
            (schema ? root : noRoot).Serialize(ar);
            KPTR<SHADER> background(schema ? new KCOLOR(RGBA{0, 200, 0, 255}) : nullptr);
            background.Serialize(ar);
        };
    };
    struct Case {
        const char* name;
        WORD schema;
        BOOL legacy;
        int options;
    } cases[] = {{"legacy.vxa", 0, TRUE, 0}, {"schema2.vxa", 2, FALSE, 0}, {"schema3.vxa", 3, FALSE, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile(c.name, body(c.schema), c.legacy);
        KGEN_DOC loaded;
        Load(&loaded, path);
        EXPECT_EQ(loaded.m_ready, 1);
        EXPECT_EQ(loaded.m_backgroundMode, 0);
        EXPECT_TRUE(loaded.IsVerticalScroll());
        EXPECT_EQ(loaded.m_storedOptions, c.options);
        EXPECT_EQ(loaded.m_optionByte1, c.schema >= 3 ? 1 : 0);
        EXPECT_EQ(CountLayers(&loaded), c.schema ? 1 : 0);
        ASSERT_TRUE(loaded.PeekRoot());
        auto* colour = dynamic_cast<KCOLOR*>(loaded.GetBackgroundShader());
        ASSERT_TRUE(colour);
        EXPECT_EQ(colour->GetRgba().green, c.schema ? 200 : 64);
    }

    // A body written by a later program is refused, and the title keeps what it held.
    const std::string newer = WriteFile("newer.vxa", body(4));
    KGEN_DOC kept;
    kept.OnNewDocument();
    KGEN_DOC::SetBackgroundShader(&kept, new KCOLOR(RGBA{9, 9, 9, 255}), 0);
    const RASTER before = kept.m_raster;
    kept.m_raster.SetSize(640, 480, 4.0 / 3.0);
    ROOT* keptRoot = kept.GetRoot();
    bool refused = false;
    try {
        Load(&kept, newer);
    } catch (TARSO_EXCEPTION* e) {
        refused = true;
        e->Delete();
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(kept.GetRoot(), keptRoot);
    EXPECT_EQ(kept.m_backgroundMode, 0);
    EXPECT_EQ(kept.m_raster.Width(), 640);
    EXPECT_EQ(kept.m_ready, 1);
    (void)before;
}

TEST_F(TitleDoc, MemoryCopiesKeepTheCurrentObjectAndCursorAndFilesNeither) {
    FIELD* field = Field();
    Put(field, u"ab");
    field->m_cursorOffset[0] = 0.25;
    doc->SetCurrentObject(field);
    MEMFILE memory;
    ASSERT_TRUE(doc->WriteArchive(&memory));
    memory.SeekToBegin();
    KGEN_DOC copy;
    ThroughDocArchive(&copy, &memory, CArchive::load, [&](CArchive& ar) { copy.Serialize(ar); });
    auto* current = dynamic_cast<FIELD*>(copy.GetCurrentObject());
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->IsSelected());
    EXPECT_DOUBLE_EQ(current->m_cursorOffset[0], 0.25);

    // A background of mode 1 is not written: the loaded title keeps its grey default.
    const std::string path = "C:\\title_doc_file.vxa";
    files.push_back(path);
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        ThroughDocArchive(doc, &file, CArchive::store, [&](CArchive& ar) { doc->Serialize(ar); });
    }
    KGEN_DOC fromFile;
    Load(&fromFile, path);
    EXPECT_FALSE(fromFile.GetCurrentObject() && fromFile.GetCurrentObject()->IsKindOf(RUNTIME_CLASS(FIELD)) &&
                 static_cast<FIELD*>(fromFile.GetCurrentObject())->m_cursorOffset[0] != 0);
    EXPECT_EQ(fromFile.m_backgroundMode, 1);
    auto* grey = dynamic_cast<KCOLOR*>(fromFile.GetBackgroundShader());
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->GetRgba().Value(), (RGBA{64, 64, 64, 255}.Value()));
}

TEST_F(TitleDoc, BackgroundRulesAndTheModifiedMarks) {
    KGEN_DOC title;
    title.OnNewDocument();
    EXPECT_EQ(title.m_backgroundMode, 1);
    ASSERT_TRUE(dynamic_cast<KCOLOR*>(title.GetBackgroundShader()));
    // An empty, unnamed title without a shown background is never modified.
    title.SetModified(TRUE);
    EXPECT_FALSE(title.IsModified());
    KGEN_DOC::SetBackgroundShader(&title, nullptr, 0);
    EXPECT_FALSE(title.IsModified());

    // Showing a background counts, and marks the background changed.
    KPTR<KCOLOR> red = new KCOLOR(RGBA{0, 0, 200, 255});
    KGEN_DOC::SetBackgroundShader(&title, red, 0);
    EXPECT_TRUE(title.IsModified());
    EXPECT_EQ(title.m_backgroundModified, 1);
    EXPECT_EQ(title.GetBackgroundColor(), red->GetRgba().Value());
    // An equal shader changes nothing.
    title.SetModified(FALSE);
    KGEN_DOC::SetBackgroundShader(&title, new KCOLOR(RGBA{0, 0, 200, 255}), 0);
    EXPECT_EQ(title.GetBackgroundShader(), red.Get());
    EXPECT_FALSE(title.IsModified());
    // A ramp spans the canvas.
    KPTR<RAMP> ramp = dynamic_cast<RAMP*>(Eval("ramp top_left=@white bottom_left=@black").Get());
    KGEN_DOC::SetBackgroundShader(&title, ramp, 0);
    WRECT spans;
    ramp->GetFrame().GetBounds(spans);
    EXPECT_TRUE(spans.IsEqual(CANVAS::Current()));
    // Mode 1 hides it again; the colour query then answers the window colour.
    title.ShowBackground();
    EXPECT_EQ(title.m_backgroundMode, 1);
    EXPECT_EQ(title.GetBackgroundColor(), GetPreference()->GetWindowColor());

    // With layers, edits count; the marks follow and a reset clears them.
    SetCurrentKgenDoc(&title);
    Eval("rectangle (fbox 2 -1 -3 1) (look)");
    SetCurrentKgenDoc(doc);
    ASSERT_EQ(CountLayers(&title), 1);
    title.SetModified(TRUE);
    EXPECT_TRUE(title.IsModified());
    EXPECT_EQ(title.m_layersModified, 1);
    title.SetModified(FALSE);
    EXPECT_EQ(title.m_layersModified, 0);
    EXPECT_EQ(title.m_backgroundModified, 0);
    title.SetModified(TRUE);
    title.DeleteContents();
    EXPECT_EQ(title.m_layersModified, 0);
    EXPECT_EQ(title.m_ready, 0);
    // Renewing keeps the background.
    KGEN_DOC::SetBackgroundShader(&title, red, 0);
    title.Renew();
    EXPECT_EQ(title.GetBackgroundShader(), red.Get());
    EXPECT_EQ(title.m_backgroundMode, 0);
    EXPECT_EQ(CountLayers(&title), 0);
}

// A node that cannot be read back.
class BROKEN_NODE : public DNODE {
    DECLARE_SERIAL(BROKEN_NODE)
public:
    void Serialize(CArchive& ar) override {
        DNODE::Serialize(ar);
        if (ar.IsLoading())
            AfxThrowArchiveException(CArchiveException::badSchema);
    }
};
IMPLEMENT_SERIAL(BROKEN_NODE, DNODE, 1)

TEST_F(TitleDoc, CopyingOneTitleIntoAnother) {
    Eval("rectangle (fbox 2 -1 -3 1) (look (face (rgb 100 0 0)))");
    Eval("ellipse (fbox 1 -2 -1 3) (look (face (rgb 0 100 0)))");
    KGEN_DOC::SetBackgroundShader(doc, new KCOLOR(RGBA{0, 0, 200, 255}), 0);
    KGEN_DOC target;
    target.OnNewDocument();
    KGEN_DOC::CopyDocument(&target, doc, FALSE);
    EXPECT_EQ(CountLayers(&target), 2);
    EXPECT_EQ(target.m_backgroundMode, 0);
    EXPECT_EQ(target.m_redrawLevel, 0);
    EXPECT_EQ(target.GetChangedArea().IsEmpty(), TRUE);
    // The same unmodified file on both sides copies nothing.
    KGEN_DOC other;
    other.OnNewDocument();
    doc->SetPathName("C:\\same.vxa", FALSE);
    other.SetPathName("C:\\same.vxa", FALSE);
    doc->SetModified(FALSE);
    other.SetModified(FALSE);
    KGEN_DOC::CopyDocument(&other, doc, FALSE);
    EXPECT_EQ(CountLayers(&other), 0);

    // A copy that cannot be read back leaves the target as it was.
    doc->SetModified(TRUE);
    doc->GetRoot()->AttachChild(new BROKEN_NODE, 'e');
    ROOT* kept = target.GetRoot();
    KGEN_DOC::CopyDocument(&target, doc, FALSE);
    EXPECT_EQ(target.GetRoot(), kept);
    EXPECT_EQ(CountLayers(&target), 2);
    EXPECT_EQ(target.m_ready, 1);
}

TEST_F(TitleDoc, TheAutomaticTitle) {
    CString text;
    doc->GetAutoTitle(text);
    EXPECT_EQ(text, "");
    for (int i = 0; i < 7; i++)
        Eval("rectangle (fbox 2 -1 -3 1) (look)");
    doc->GetAutoTitle(text);
    // Six names make it longer than 50 characters, and it stops there.
    EXPECT_EQ(std::string(text), "rectangle rectangle rectangle rectangle rectangle rectangle ");
}

TEST_F(TitleDoc, TextFilesAndPastedText) {
    FIELD* field = Field();
    auto text = [&] {
        std::u16string s;
        for (LETTER* l : Letters(field))
            s += static_cast<char16_t>(l->GetCode());
        return s;
    };
    auto write = [&](const char* name, const std::string& bytes) {
        const std::string path = std::string("C:\\") + name;
        files.push_back(path);
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return path;
    };
    // CR LF lines give one newline letter each and no CR letters.
    EXPECT_TRUE(doc->InsertTextFile(write("lines.txt", "one\r\ntwo\r\n\tx").c_str()));
    EXPECT_EQ(text(), u"one\ntwo\n\tx");
    // UTF-16 text; an odd trailing byte is left out.
    EXPECT_TRUE(doc->InsertTextFile(write("wide.txt", std::string("\xFF\xFE" "A\0\xE9\0\x42", 7)).c_str()));
    EXPECT_EQ(text(), u"A\u00E9");
    // Nothing for an empty, missing or oversized file; the field keeps its text.
    EXPECT_FALSE(doc->InsertTextFile(write("empty.txt", "").c_str()));
    EXPECT_FALSE(doc->InsertTextFile("C:\\no_such_text.txt"));
    EXPECT_FALSE(doc->InsertTextFile(write("huge.txt", std::string(KGEN_DOC::kMaxTextFile + 1, 'a')).c_str()));
    EXPECT_EQ(text(), u"A\u00E9");

    // Pasted ANSI text becomes one letter per character, before the cursor, without CR.
    EXPECT_EQ(doc->GetCurrentFieldText(), CString("A\xE9"));
    field->SetCursorLetter(field->GetLastLetter(FALSE));
    plat::SetAnsiCodePage(1255);
    EXPECT_TRUE(doc->PasteText("x\r\n\xE0"));
    EXPECT_EQ(text(), u"Ax\n\u05D0\u00E9");
}

}  // namespace

namespace {

TEST_F(TitleDoc, ReplacingTheBackgroundAndATexture) {
    // A missing picture is refused with the message, and nothing changes.
    EXPECT_EQ(eval_command_text("replace_background \"C:\\\\no_such_picture.tga\"")->Int(), 0);
    EXPECT_FALSE(dynamic_cast<TEXTURE*>(doc->GetBackgroundShader()));
    // A picture that exists becomes the background texture, the mode kept.
    const std::string path = "C:\\title_doc_back.tga";
    files.push_back(path);
    {
        std::vector<uint8_t> b(18, 0);
        b[2] = 2, b[12] = 4, b[14] = 4, b[16] = 32, b[17] = 0x28;
        b.resize(18 + 64, 0x80);
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write(b.data(), static_cast<UINT>(b.size()));
    }
    EXPECT_TRUE(doc->ReplaceBackground(path.c_str()));
    auto* texture = dynamic_cast<TEXTURE*>(doc->GetBackgroundShader());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->m_opacity, 100.0);
    EXPECT_EQ(doc->m_backgroundMode, 1);

    // The first replaceable texture of the tree takes the new picture.
    KPTR<LOOK> look = static_cast<LOOK*>(Eval("look (face (texture a.tga)) (edge (texture b.tga -replaceable))").Get());
    Eval("rectangle (fbox 2 -1 -3 1) (look)");
    GetLayerByNumber(doc, 1)->AssignLook(look);
    doc->SetModified(FALSE);
    Exec("replace_texture \"C:\\c.tga\"");
    EXPECT_NE(static_cast<TEXTURE*>(look->GetDetail(0)->GetShader())->m_name, CString("C:\\c.tga"));
    EXPECT_EQ(static_cast<TEXTURE*>(look->GetDetail(1)->GetShader())->m_name, CString("C:\\c.tga"));
    EXPECT_TRUE(doc->IsModified());

    // Both refuse a picture name that is empty or blank: nothing changes.
    doc->SetModified(FALSE);
    for (const char* refused : {"replace_texture \"\"", "replace_texture \"  \"", "replace_background \"\""}) {
        EXPECT_NE(RunFailure(refused).find("No file name supplied"), std::string::npos) << refused;
        EXPECT_EQ(static_cast<TEXTURE*>(look->GetDetail(1)->GetShader())->m_name, CString("C:\\c.tga"));
        EXPECT_FALSE(doc->IsModified()) << refused;
        EXPECT_EQ(doc->GetBackgroundShader(), texture) << refused;
    }

    // A picture on a network drive is kept by its network name.
    {
        const std::string machine = plat::MachineRoot() + "/machine.ini";
        std::string text;
        plat::ReadWholeFile(machine, &text);
        plat::IniFile ini = plat::IniFile::Parse(text);
        ini.Set("Connections", "N", "\\\\fileserver\\Media");
        plat::WriteFileAtomically(machine, ini.Text());
    }
    std::filesystem::create_directories(plat::MachineRoot() + "/unc/fileserver/Media");
    Exec("replace_texture \"N:\\pictures\\d.tga\"");
    EXPECT_EQ(static_cast<TEXTURE*>(look->GetDetail(1)->GetShader())->m_name,
              CString("\\\\fileserver\\Media\\pictures\\d.tga"));
}

}  // namespace

namespace {

// Copies in a format into memory and pastes them back, as the clipboard does.
struct Clip {
    MEMFILE memory;
    CString text;
    BOOL Copy(KGEN_DOC* doc, int format, BOOL cut = FALSE) {
        BOOL done = FALSE;
        ThroughDocArchive(doc, &memory, CArchive::store,
                          [&](CArchive& ar) { done = doc->CopyToArchive(format, cut, ar, text); });
        return done;
    }
    BOOL Paste(KGEN_DOC* doc, int format) {
        memory.SeekToBegin();
        BOOL done = FALSE;
        ThroughDocArchive(doc, &memory, CArchive::load, [&](CArchive& ar) { done = doc->PasteFromArchive(format, ar); });
        return done;
    }
};

TEST_F(TitleDoc, TheClipboardFormats) {
    EXPECT_EQ(doc->GetCopyFormat(), 0);
    EXPECT_FALSE(doc->CanCopy(2));
    EXPECT_TRUE(doc->CanCopy(5));
    EXPECT_TRUE(doc->CanPaste(1));
    EXPECT_FALSE(doc->CanPaste(7));
    Clip nothing;
    EXPECT_FALSE(nothing.Copy(doc, 2));

    // A selected field goes with its letters; its letters' text comes along.
    FIELD* field = Field();
    Put(field, u"ab\tc");
    for (LETTER* l : Letters(field))
        l->m_selected = TRUE;
    doc->RecountSelected();
    EXPECT_EQ(doc->GetCopyFormat(), 2);
    Clip letters;
    ASSERT_TRUE(letters.Copy(doc, 2));
    EXPECT_EQ(std::string(letters.text).substr(0, 4), "ab\tc");
    // Pasted, the letters go before the cursor of the current field.
    doc->SelectAll(FALSE);
    FIELD* second = Field();
    ASSERT_TRUE(letters.Paste(doc, 2));
    std::u16string pasted;
    for (LETTER* l : Letters(second))
        pasted += static_cast<char16_t>(l->GetCode());
    EXPECT_EQ(pasted.substr(0, 4), u"ab\tc");

    // A selected layer is pasted after the current layer; cut takes it away.
    doc->SelectAll(FALSE);
    Eval("rectangle (fbox 2 -1 -3 1) (look (face (rgb 100 0 0)))");
    LAYER* rect = GetLayerByNumber(doc, 3);
    ASSERT_TRUE(rect);
    rect->m_selected = TRUE;
    doc->RecountSelected();
    Clip layer;
    ASSERT_TRUE(layer.Copy(doc, 2, TRUE));
    EXPECT_EQ(CountLayers(doc), 2);
    ASSERT_TRUE(layer.Paste(doc, 2));
    EXPECT_EQ(CountLayers(doc), 3);

    // A tab list moves between fields; a look goes to the selection.
    auto* tabs = new TABLIST;
    tabs->m_stops = {{TAB_LEFT, 10}};
    field->SetTablist(tabs);
    doc->SetCurrentObject(field);
    Clip tabList;
    ASSERT_TRUE(tabList.Copy(doc, 6, TRUE));
    EXPECT_FALSE(field->GetTablist());
    doc->SetCurrentObject(second);
    ASSERT_TRUE(tabList.Paste(doc, 6));
    ASSERT_TRUE(second->GetTablist());
    EXPECT_EQ(second->GetTablist()->GetCount(), 1);
    Clip look;
    if (!GetStyleDoc(0)) {
        EXPECT_FALSE(look.Copy(doc, 5));
        GetDocManager()->CreateDoc(3, 0, CHANNEL_A, TRUE);
    }
    ASSERT_TRUE(GetStyleDoc(0));
    ASSERT_TRUE(look.Copy(doc, 5));
    EXPECT_NE(std::string(look.text).find("look"), std::string::npos);
    EXPECT_TRUE(look.Paste(doc, 5));
}

TEST_F(TitleDoc, LearningATitleAsCommands) {
    std::vector<std::string> lines;
    static std::vector<std::string>* sink = nullptr;
    sink = &lines;
    set_macro_recorder(TRUE, [](const char* text) { sink->push_back(text); });
    doc->LearnToMacro(FALSE);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "clear");
    lines.clear();
    KGEN_DOC::SetBackgroundShader(doc, new KCOLOR(RGBA{0, 0, 200, 255}), 0);
    doc->m_scrollFlags = 1;
    doc->LearnToMacro(FALSE);
    set_macro_recorder(FALSE, nullptr);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("background_shader", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "scroll 2 1");
}

// A title learned as commands and run again comes back equal: layers, their tab lists (an empty one
// stays empty whatever tab list is current) and every letter, the closing newline once.
TEST_F(TitleDoc, ALearnedTitleRunsBackIntoAnEqualTitle) {
    GetDocManager()->CreateDoc(3, 0, CHANNEL_A, TRUE);
    ASSERT_TRUE(GetStyleDoc(0));
    Exec("$stops = tablist 2 3");
    Exec("field (fbox 1 -1 -2 2) tablist=$stops");
    doc->SetCurrentObject(doc->GetField(1));
    Exec("type \"ab\"");
    Exec("letter c");
    Exec("$none = tablist");
    Exec("field (fbox 2 1 -2 2) tablist=$none horizontal=center");
    Exec("rectangle (fbox 2 -1 -3 1)");
    ASSERT_EQ(GetCurrentTablist()->GetCount(), 2);
    clear_reference_list();  // as idle time does

    std::vector<std::string> lines;
    static std::vector<std::string>* sink = nullptr;
    sink = &lines;
    set_macro_recorder(TRUE, [](const char* text) { sink->push_back(text); });
    try {
        doc->LearnToMacro(FALSE);
    } catch (CException* e) {
        ADD_FAILURE() << k_message_buffer();
        e->Delete();
    }
    set_macro_recorder(FALSE, nullptr);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    SCOPED_TRACE(text);
    // Held from here on, for the comparison after the text has cleared the title.
    std::vector<KPTR<KNODE>> before;
    for (KNODE* n = doc->GetRoot()->GetFirstChild(); n; n = n->GetNext())
        before.emplace_back(n);
    ASSERT_EQ(before.size(), 3u);
    // The current field is held only by the title and its document: nothing in the text needs a
    // name for it.
    EXPECT_EQ(text.find("$FIELD"), std::string::npos);
    ASSERT_NO_THROW(Exec(text));

    std::vector<KNODE*> after;
    for (KNODE* n = doc->GetRoot()->GetFirstChild(); n; n = n->GetNext())
        after.push_back(n);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); i++) {
        EXPECT_NE(after[i], before[i].Get());
        EXPECT_TRUE(after[i]->IsEqual(before[i])) << i;
        auto* was = dynamic_cast<FIELD*>(before[i].Get());
        auto* now = dynamic_cast<FIELD*>(after[i]);
        if (!was)
            continue;
        ASSERT_TRUE(now);
        EXPECT_EQ(now->GetTablist()->GetCount(), was->GetTablist()->GetCount()) << i;
        std::vector<LETTER*> wasLetters = Letters(was), nowLetters = Letters(now);
        ASSERT_EQ(nowLetters.size(), wasLetters.size()) << i;
        for (size_t k = 0; k < nowLetters.size(); k++) {
            EXPECT_EQ(nowLetters[k]->GetCode(), wasLetters[k]->GetCode()) << k;
            EXPECT_TRUE(nowLetters[k]->GetFont()->IsEqual(wasLetters[k]->GetFont())) << k;
            EXPECT_TRUE(nowLetters[k]->GetLook()->IsEqual(wasLetters[k]->GetLook())) << k;
            EXPECT_EQ(nowLetters[k]->m_tx, wasLetters[k]->m_tx) << k;
        }
    }
    EXPECT_EQ(Letters(static_cast<FIELD*>(after[0])).size(), 4u);  // a, b, c and the closing newline
}

// Recorded text is never lost for want of an open macro editor: one is made for it. An empty
// text is never inserted, and a held-back recorder takes nothing the user runs.
TEST_F(TitleDoc, RecordedTextMakesTheMacroEditorWhenNoneIsOpen) {
    ASSERT_EQ(get_macro_doc(0), nullptr);
    RecordCommandText("", FALSE, TRUE);
    EXPECT_EQ(get_macro_doc(0), nullptr);
    Exec("learn @white");
    EXPECT_TRUE(get_macro_doc(0));

    std::vector<std::string> lines;
    static std::vector<std::string>* sink = nullptr;
    sink = &lines;
    set_macro_recorder(TRUE, [](const char* text) { sink->push_back(text); });
    RecordCommandText("", TRUE, TRUE);
    RecordCommandText("", FALSE, TRUE);
    const BOOL before = SuspendRecording(TRUE);
    Exec("rectangle (fbox 2 -1 -3 1) (look)");
    EXPECT_TRUE(lines.empty());
    SuspendRecording(before);
    Exec("rectangle (fbox 2 -1 -3 1) (look)");
    set_macro_recorder(FALSE, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("rectangle", 0), 0u) << lines[0];
}

}  // namespace
