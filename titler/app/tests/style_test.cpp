// The style document and its commands run as typed: each one undo step, undone and redone to the
// same bytes; the style's own copies, the detail index rules, locking, the window title, the
// style file body and the variables of the current style.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PRESETS_DOC.h"
#include "app/STYLE_DOC.h"
#include "app_kit.h"
#include "lang/KSysvars.h"
#include "lang/MEMFILE.h"
#include "render/KCOLOR.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/LTR_GLYPH_DESC.h"
#include "scene/DETAIL.h"
#include "scene/tests/letter_field_kit.h"

namespace {

std::vector<BYTE> FileBytesOf(CFile& file) {
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

class StyleCommands : public TypedField {
protected:
    void SetUp() override {
        TypedField::SetUp();
        style = static_cast<STYLE_DOC*>(GetDocManager()->CreateDoc(3, 0, CHANNEL_A, FALSE));
        ASSERT_TRUE(style);
        ASSERT_EQ(GetStyleDoc(0), style);
        // A new style is what the font and look commands make by default.
        ASSERT_TRUE(style->GetFontSlot() && style->GetLookSlot());
        EXPECT_EQ(style->GetFontSlot()->m_typeface, "Arial");
        EXPECT_EQ(LOOK::GetDetailCount(style->GetLookSlot()), 1);
        look = new LOOK;
        for (const char* detail : {"face @yellow", "edge", "shadow"})
            look->AddDetail(dynamic_cast<DETAIL*>(Eval(detail).Get()));
        style->SetStyle(font, look);
        Boxes().clear();
    }
    // The style document as a memory copy holds it.
    std::vector<BYTE> Copy() {
        MEMFILE file;
        EXPECT_TRUE(style->WriteArchive(&file));
        return FileBytesOf(file);
    }
    int Details() { return LOOK::GetDetailCount(style->GetLook()); }
    STYLE_DOC* style = nullptr;
    KPTR<LOOK> look;
};

TEST_F(StyleCommands, EachIsOneStepUndoneAndRedoneToTheSameBytes) {
    KPTR<LOOK> single = new LOOK;
    single->AddDetail(dynamic_cast<DETAIL*>(Eval("face @red").Get()));
    set_sysvar_object("@object", single);
    for (const char* command : {"font_edit size=3 -bold", "detail_edit 2 size=9", "detail_insert (underline) 2",
                                "detail_delete 3", "detail_set 3", "look_replace @object"}) {
        const std::vector<BYTE> before = Copy();
        Exec(command);
        const std::vector<BYTE> after = Copy();
        EXPECT_NE(after, before) << command;
        cmd_undo();
        EXPECT_EQ(Copy(), before) << command << " undone";
        cmd_redo();
        EXPECT_EQ(Copy(), after) << command << " redone";
        cmd_undo();
    }
    set_sysvar_object("@object", nullptr);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(StyleCommands, AStyleLookWithAnEmptyDetailSlotStillTakesAFontEdit) {
    // A look read from damaged bytes (a title file, an undo step) may keep an empty detail slot.
    KPTR<LOOK> holed = new LOOK;
    holed->AddDetail(dynamic_cast<DETAIL*>(Eval("face @red").Get()));
    holed->AddDetail(nullptr);
    style->SetStyle(font, holed);
    Exec("font_edit size=5");
    EXPECT_GT(style->GetFont()->m_size, 4.9);
}

TEST_F(StyleCommands, EditsChangeTheStylesOwnCopyThenTheSelection) {
    FIELD* field = TypedFieldOf("abc");
    std::vector<LETTER*> letters = Letters(field);
    FONT* shared = letters[0]->GetFont();
    ASSERT_EQ(shared, letters[1]->GetFont());
    ASSERT_EQ(shared, style->GetFont()) << "the letters took the style's font";
    const double size = shared->m_size;
    letters[2]->SetCursor(FALSE);
    letters[1]->SetSelected(TRUE);
    Exec("font_edit size=5");
    EXPECT_EQ(shared->m_size, size);
    EXPECT_EQ(letters[0]->GetFont(), shared);
    EXPECT_NE(style->GetFont(), shared);
    EXPECT_GT(style->GetFont()->m_size, 4.9);
    EXPECT_TRUE(letters[1]->GetFont()->IsEqual(style->GetFont()));
    EXPECT_FALSE(style->IsLocked());
    // Without a selection only the style changes, and it stops following the text.
    doc->SelectAll(0);
    Exec("detail_edit 1 -hide");
    EXPECT_TRUE(style->IsLocked());
    EXPECT_EQ(style->GetLook()->GetDetail(0)->m_hide, 1);
    EXPECT_EQ(letters[1]->GetLook()->GetDetail(0)->m_hide, 0);
}

TEST_F(StyleCommands, DetailIndexRules) {
    struct Case {
        const char* command;
        int current;
        int details;
    } cases[] = {
        {"detail_set 2", 1, 3},
        {"detail_set 0", 1, 3},  // index -1 changes nothing
        {"detail_set 9", 2, 3},  // beyond the last: the last
        {"detail_delete 3", 1, 2},  // the last goes: the new last is current
        {"detail_insert (frame) 1", 0, 3},
        {"detail_insert (frame) 40", 3, 4},
        {"detail_delete 1", 0, 3},
    };
    for (const Case& c : cases) {
        Exec(c.command);
        EXPECT_EQ(style->GetCurrentDetailIndex(), c.current) << c.command;
        EXPECT_EQ(Details(), c.details) << c.command;
    }
    CString kind;
    style->GetCurrentDetailKind(kind);
    EXPECT_EQ(kind, "face");
    // On a look without details the index is 0.
    style->SetLook(new LOOK);
    Exec("detail_set 5");
    EXPECT_EQ(style->GetCurrentDetailIndex(), 0);
    EXPECT_FALSE(style->GetCurrentDetail());
    style->GetCurrentDetailKind(kind);
    EXPECT_TRUE(kind.IsEmpty());
    const std::string missing = RunFailure("detail_edit 7 size=1");
    EXPECT_NE(missing.find("No detail at position 7"), std::string::npos) << missing;
    EXPECT_NE(missing.find("index"), std::string::npos) << missing;
}

TEST_F(StyleCommands, ANewShaderForTheCurrentDetailIsOneEdit) {
    Exec("detail_set 2");
    KPTR<KCOLOR> red = dynamic_cast<KCOLOR*>(Eval("rgb 50 0 0").Get());
    style->SetCurrentDetailShader(red);
    SHADER* now = style->GetCurrentDetailShader();
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->IsEqual(red));
    EXPECT_EQ(style->GetCurrentDetailIndex(), 1);
    // The same shader again is no edit.
    const std::vector<BYTE> before = Copy();
    KPTR<SHADER> same = static_cast<SHADER*>(now->Dup());
    style->SetCurrentDetailShader(same);
    EXPECT_EQ(Copy(), before);
    // A kind's shader: found, or added where the kind belongs, and made current.
    style->SetDetailShader(ktag("frm "), red);
    EXPECT_EQ(Details(), 4);
    EXPECT_EQ(style->GetCurrentDetailIndex(), 3);
}

TEST_F(StyleCommands, AStyleIsNeverSavedToAFile) {
    const std::vector<BYTE> before = Copy();
    EXPECT_FALSE(style->SaveToFile("C:\\styles.sty", FALSE));
    EXPECT_EQ(Copy(), before);
    EXPECT_EQ(GetFileAttributesA("C:\\styles.sty"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(style->GetPathName().IsEmpty());
}

TEST_F(StyleCommands, TheWindowTitleNamesTheCurrentLayer) {
    FIELD* field = TypedFieldOf("ab");
    CString title = "kept";
    doc->SetCurrentObject(field);
    style->GetNewDocTitle(title);
    EXPECT_EQ(title, "Text");
    doc->SetCurrentObject(Letters(field)[0]);
    style->GetNewDocTitle(title);
    EXPECT_EQ(title, "Style");
    SetCurrentKgenDoc(nullptr);
    title = "kept";
    style->GetNewDocTitle(title);
    EXPECT_EQ(title, "kept");
}

TEST_F(StyleCommands, TheCurrentStyleAsVariables) {
    KPTR<FONT> big = dynamic_cast<FONT*>(Eval("font size=7").Get());
    set_sysvar_object("@object", big);
    Exec("@font = @object");
    EXPECT_TRUE(style->GetFont()->IsEqual(big));
    EXPECT_EQ(Eval("@font").Get(), style->GetFont());
    EXPECT_EQ(Eval("@look").Get(), style->GetLook());
    // Anything but an object of the variable's class is refused, numbers and texts too.
    for (const char* text : {"@look = @object", "@look = 5", "@font = \"x\"", "@font = (look)"}) {
        const std::string refused = RunFailure(text);
        EXPECT_NE(refused.find("Invalid assignment to"), std::string::npos) << text << ": " << refused;
    }
    EXPECT_TRUE(style->GetFont()->IsEqual(big));
    set_sysvar_object("@object", nullptr);
}

TEST_F(StyleCommands, AStyleFileTakesItsPathAndAMemoryCopyItsDetail) {
    Exec("detail_set 3");
    const std::vector<BYTE> copy = Copy();
    // A style file: the path names the font's style file, and no current detail is kept.
    CFile file;
    ASSERT_TRUE(file.Open("C:\\gold.sty", CFile::modeCreate | CFile::modeReadWrite));
    ThroughDocArchive(style, &file, CArchive::store, [&](CArchive& ar) { style->Serialize(ar); });
    // The memory copy ends with the current detail.
    ASSERT_GE(copy.size(), 4u);
    EXPECT_EQ(copy[copy.size() - 4], 2);
    file.SeekToBegin();
    style->SetPathName("C:\\gold.sty", FALSE);
    ThroughDocArchive(style, &file, CArchive::load, [&](CArchive& ar) { style->Serialize(ar); });
    file.Close();
    EXPECT_EQ(style->GetFont()->m_name, "C:\\gold.sty");
    EXPECT_EQ(style->GetCurrentDetailIndex(), 0);
    EXPECT_EQ(style->m_hasGlyphs, 0);
}

TEST_F(StyleCommands, AStoredGlyphListIsBoundedByTheBytesLeft) {
    MEMFILE file;
    file.SetFullSave(1);
    ASSERT_TRUE(style->WriteArchive(&file));
    std::vector<BYTE> bytes = FileBytesOf(file);
    // The has-glyphs byte ends the body; a list that claims four billion descriptors follows.
    bytes.back() = 1;
    for (BYTE b : {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})
        bytes.push_back(b);
    style->SetPathName("C:\\gold.sty", FALSE);  // the list is read for the style file's font
    const std::vector<BYTE> before = Copy();
    MEMFILE hostile;
    hostile.SetFullSave(1);
    hostile.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    hostile.SeekToBegin();
    Thrown thrown = Catch([&] {
        ThroughDocArchive(style, &hostile, CArchive::load, [&](CArchive& ar) { style->Serialize(ar); });
    });
    EXPECT_TRUE(thrown.tarso || thrown.other);
    EXPECT_EQ(Copy(), before) << "nothing of it was taken";
}

// A memory copy of a style or the presets whose body is cut short is refused, and its header
// (text, raster, picture table, path and modified mark) is not taken either.
TEST_F(StyleCommands, ARefusedBodyLeavesTheHeaderAsItWas) {
    auto* presets = static_cast<PRESETS_DOC*>(GetDocManager()->CreateDoc(6, 0, CHANNEL_A, FALSE));
    ASSERT_TRUE(presets);
    for (TARSO_DOC* doc : {static_cast<TARSO_DOC*>(style), static_cast<TARSO_DOC*>(presets)}) {
        SCOPED_TRACE(doc->GetRuntimeClass()->m_lpszClassName);
        doc->m_headerText = "copied";
        doc->m_raster.Init(720, 576, 4.0 / 3.0);
        doc->m_pictureOffsets = {0, 40, 80};
        doc->m_thumbnailOffset = 12;
        doc->SetPathName("C:\\copied.sty", FALSE);
        doc->SetModifiedFlag(TRUE);
        MEMFILE written;
        ASSERT_TRUE(doc->WriteArchive(&written));
        std::vector<BYTE> bytes = FileBytesOf(written);
        bytes.resize(bytes.size() - 3);

        doc->m_headerText = "before";
        doc->m_raster.Init(720, 486, 4.0 / 3.0);
        doc->m_renderRaster = doc->m_raster;
        doc->m_pictureOffsets = {0};
        doc->m_thumbnailOffset = 0;
        doc->SetPathName("C:\\before.sty", FALSE);
        doc->SetModifiedFlag(FALSE);
        MEMFILE cut;
        cut.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        cut.SeekToBegin();
        Thrown thrown = Catch([&] {
            ThroughDocArchive(doc, &cut, CArchive::load, [&](CArchive& ar) { doc->Serialize(ar); });
        });
        EXPECT_TRUE(thrown.tarso || thrown.other);
        EXPECT_EQ(doc->m_headerText, "before");
        EXPECT_EQ(doc->m_raster.Height(), 486);
        EXPECT_EQ(doc->m_renderRaster.Height(), 486);
        EXPECT_EQ(doc->m_pictureOffsets, std::vector<uint32_t>{0});
        EXPECT_EQ(doc->m_thumbnailOffset, 0);
        EXPECT_EQ(doc->GetPathName(), "C:\\before.sty");
        EXPECT_FALSE(doc->IsModified());
    }
}

TEST_F(StyleCommands, AStyleFileRegistersItsStoredGlyphsAndAMemoryCopyNever) {
    style->SetPathName("C:\\stored.sty", FALSE);
    FONT* font = style->GetFont();
    CFile file;
    ASSERT_TRUE(file.Open("C:\\stored.sty", CFile::modeCreate | CFile::modeReadWrite));
    // The style with has-glyphs 1, then its letters' descriptors, in one archive as a file holds
    // them.
    style->m_hasGlyphs = 1;
    ThroughDocArchive(style, &file, CArchive::store, [&](CArchive& ar) {
        style->Serialize(ar);
        KOBLIST descs;
        for (uint16_t code : {'A', 'B', 'C'})
            descs.AddTail(new LTR_GLYPH_DESC(font, code, code, D4MATRIX(), RASTER::Current(), 2));
        descs.Serialize(ar);
    });
    file.SeekToBegin();
    ThroughDocArchive(style, &file, CArchive::load, [&](CArchive& ar) { style->Serialize(ar); });
    file.Close();
    EXPECT_EQ(style->m_hasGlyphs, 1);
    FONT* read = style->GetFont();
    EXPECT_EQ(read->m_name, "C:\\stored.sty");
    read->m_look = style->GetLook();
    GLYPH_DESC_LIST* entry = GetGlyphMgr()->FindOnDisk(read, 0);
    read->m_look = nullptr;
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->m_standsForFile, 1);
    EXPECT_EQ(entry->m_storedLoaded, 1);
    EXPECT_EQ(entry->CountDescs(), 3);
    EXPECT_TRUE(read->HasStyleGlyphs(style->GetLook()));
    // A memory copy keeps the byte but carries no glyphs, and reading it registers none.
    GetGlyphMgr()->ReleaseFile("C:\\stored.sty");
    MEMFILE copy;
    ASSERT_TRUE(style->WriteArchive(&copy));
    copy.SeekToBegin();
    ThroughDocArchive(style, &copy, CArchive::load, [&](CArchive& ar) { style->Serialize(ar); });
    EXPECT_EQ(style->m_hasGlyphs, 1);
    EXPECT_FALSE(style->GetFont()->HasStyleGlyphs(style->GetLook()));
}

}  // namespace
