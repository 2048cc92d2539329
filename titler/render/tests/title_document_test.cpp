// The title document's own operations as the views, the clipboard, the background commands and the
// memory recovery use them: a new current object, pasted text over a selection, the hold-off after
// a new background, learning a title, and the reset after a failed allocation.
#include <gtest/gtest.h>
#include <kavlo/HeldClock.h>

#include <string>
#include <vector>

#include "app/DEBUG_OPTIONS.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/PREFERENCE.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KStrings.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"
#include "scene/DNODE.h"
#include "scene/ROOT.h"
#include "scene/tests/letter_field_kit.h"

namespace {

using TitleDocument = LetterField;

TEST_F(TitleDocument, ANewCurrentObjectAsksTheViewsForARedraw) {
    // Two plain nodes: a field that loses the currency lays itself out again, which asks more.
    DNODE* one = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
    DNODE* other = new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1);
    doc->GetRoot()->AddLastChild(one);
    doc->GetRoot()->AddLastChild(other);
    doc->SetCurrentObject(other);
    struct Case {
        int pending, after;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
    for (const Case& c : cases) {
        doc->m_redrawLevel = c.pending;
        doc->SetCurrentObject(c.pending % 2 ? one : other);
        EXPECT_EQ(doc->m_redrawLevel, c.after) << c.pending;
    }
    doc->m_redrawLevel = 0;
    EXPECT_EQ(doc->SetCurrentObject(nullptr), 0);
    EXPECT_EQ(doc->m_redrawLevel, 0);
}

TEST_F(TitleDocument, PastedTextTakesThePlaceOfTheFirstSelectedLetter) {
    FIELD* field = Field();
    Put(field, u"abcd");
    std::vector<LETTER*> letters = Letters(field);
    letters[1]->m_tx = 0.25;
    letters[1]->m_ty = -0.5;
    letters[2]->m_tx = 0.75;
    letters[1]->SetSelected(TRUE);
    letters[2]->SetSelected(TRUE);
    doc->RecountSelected();
    ASSERT_TRUE(doc->PasteText("xy"));
    std::u16string text;
    for (LETTER* l : Letters(field)) {
        if (l->GetCode() == 'x' || l->GetCode() == 'y') {
            EXPECT_DOUBLE_EQ(l->m_tx, 0.25);
            EXPECT_DOUBLE_EQ(l->m_ty, -0.5);
        } else {
            EXPECT_DOUBLE_EQ(l->m_tx, 0);
        }
        text += static_cast<char16_t>(l->GetCode());
    }
    EXPECT_EQ(text.find(u'b'), std::u16string::npos);
    EXPECT_NE(text.find(u'x'), std::u16string::npos);
    // Without a selection the letters have no offset of their own.
    field->SetCursorLetter(field->GetLastLetter(FALSE));
    ASSERT_TRUE(doc->PasteText("z"));
    for (LETTER* l : Letters(field))
        if (l->GetCode() == 'z')
            EXPECT_DOUBLE_EQ(l->m_tx, 0);
}

TEST_F(TitleDocument, ANewBackgroundHoldsTheWireFrameOffForTheReadTimeout) {
    kavlo::test::HeldClock clock;
    ::CreateDirectoryA("C:\\pictures", nullptr);
    {
        // A 2 x 2 Targa picture.
        std::vector<uint8_t> b(18, 0);
        b[2] = 2, b[12] = 2, b[14] = 2, b[16] = 32, b[17] = 0x28;
        b.resize(18 + 16, 0xFF);
        CFile file("C:\\pictures\\sky.tga", CFile::modeCreate | CFile::modeWrite);
        file.Write(b.data(), static_cast<UINT>(b.size()));
    }
    DEBUG_OPTIONS* options = GetDebugOptions();
    const int32_t saved = options->read_timeout;
    for (int32_t timeout : {1000, 2500, 0}) {
        options->read_timeout = timeout;
        // Reading the held clock moves it on by a tick.
        const DWORD before = GetTickCount();
        ASSERT_TRUE(doc->ReplaceBackground("C:\\pictures\\sky.tga"));
        const DWORD after = GetTickCount();
        EXPECT_GE(doc->m_holdOffTick, before + static_cast<DWORD>(timeout));
        EXPECT_LE(doc->m_holdOffTick, after + static_cast<DWORD>(timeout));
    }
    options->read_timeout = saved;
}

TEST_F(TitleDocument, LearningClearsFirstOnlyWhenTheMacroEditorHoldsText) {
    KEDIT_DOC* macro = static_cast<KEDIT_DOC*>(GetDocManager()->CreateDoc(2, 0, CHANNEL_A, TRUE));
    ASSERT_TRUE(macro);
    ASSERT_EQ(macro->GetTextLength(), 0);
    eval_command_text("rectangle (fbox 2 -1 -3 1) (look)");
    const int before = doc->GetRoot()->ChildCount();
    ASSERT_GT(before, 0);
    std::vector<std::string> lines;
    static std::vector<std::string>* sink = nullptr;
    sink = &lines;
    set_macro_recorder(TRUE, [](const char* text) { sink->push_back(text); });
    try {
        doc->LearnToMacro(TRUE);
    } catch (TARSO_EXCEPTION* e) {
        ADD_FAILURE() << static_cast<LPCSTR>(e->m_text);
        e->Delete();
    } catch (CException* e) {
        ADD_FAILURE() << "exception " << e->GetRuntimeClass()->m_lpszClassName;
        e->Delete();
    }
    set_macro_recorder(FALSE, nullptr);
    // The empty editor is not cleared: the title keeps its layers and its commands are learned.
    EXPECT_EQ(doc->GetRoot()->ChildCount(), before);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "clear");
}

// The document that ran out of memory starts anew, whatever title is current.
TEST_F(TitleDocument, MemoryRecoveryResetsTheDocumentThatRanOut) {
    KGEN_DOC* program = doc;
    auto* preview = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 0, CHANNEL_A, TRUE));
    ASSERT_TRUE(preview);
    ASSERT_EQ(program->GetDocType(), -6);
    ASSERT_EQ(preview->GetDocType(), -5);
    for (KGEN_DOC* title : {program, preview})
        title->GetRoot()->AddLastChild(new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1));
    SetCurrentKgenDoc(program);
    TARSO_APP::RecoverFromMemoryError(preview);
    EXPECT_EQ(preview->GetRoot()->ChildCount(), 0);
    EXPECT_EQ(program->GetRoot()->ChildCount(), 1);
    TARSO_DOC* presets = GetDocManager()->CreateDoc(6, 0, CHANNEL_A, TRUE);
    ASSERT_TRUE(presets);
    TARSO_APP::RecoverFromMemoryError(presets);
    EXPECT_EQ(program->GetRoot()->ChildCount(), 1);
    // Without a document the current title is the one.
    TARSO_APP::RecoverFromMemoryError(nullptr);
    EXPECT_EQ(program->GetRoot()->ChildCount(), 0);
}

// Records the text an update handler sets.
class ShownText : public CCmdUI {
public:
    ShownText() { m_nID = 34130; }
    void Enable(BOOL) override {}
    void SetText(LPCTSTR t) override { text = t; }
    std::string text;
};

// The coordinate pane in pixels: the cursor's pixel rounded to the nearest, and nothing to place
// without a text field.
TEST_F(TitleDocument, TheCoordinatePaneRoundsTheCursorsPixel) {
    PREFERENCE* preference = GetPreference();
    const int unit = preference->m_cursorUnit;
    const RASTER raster = RASTER::Current();
    const CANVAS canvas = CANVAS::Current();
    preference->m_cursorUnit = 1;
    RASTER::Current().SetSize(720, 480, 1.5);
    CANVAS::Current().Set(6, 1.5);  // 80 pixels to the unit both ways
    CString format;
    load_string(format, 2049);
    const auto shown = [&] {
        ShownText item;
        doc->OnUpdateCoordinates(&item);
        return item.text;
    };
    const auto expected = [&](int line, int dot) {
        CString text;
        text.Format(format, line, dot);
        return std::string(text);
    };
    EXPECT_EQ(shown(), expected(0, 0));
    FIELD* field = Field();
    doc->SetCurrentObject(field);
    // 100.75 pixels from the left, 200.5 lines from the top.
    field->m_cursorRect[0] = 100.75 / 80 - 4.5;
    field->m_cursorRect[1] = 3 - 200.5 / 80;
    double x = 0, y = 0;
    doc->GetCursorCoordinates(&x, &y);
    ASSERT_DOUBLE_EQ(x, field->m_cursorRect[0]);
    ASSERT_DOUBLE_EQ(y, field->m_cursorRect[1]);
    EXPECT_EQ(shown(), expected(201, 101));
    preference->m_cursorUnit = unit;
    RASTER::Current() = raster;
    CANVAS::Current() = canvas;
}

}  // namespace
