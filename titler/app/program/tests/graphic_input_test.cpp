// Keys and characters injected into the title's view of the running program, with the macro
// recorder's text as the oracle: typed letters, cursor keys, Enter and Delete.
#include "title_screen_kit.h"

#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"

using namespace program_kit;

namespace {

std::vector<std::string> g_graphicInputRecorded;

class GraphicInput : public TitleScreenTest {
protected:
    void SetUp() override {
        StartOnScreen();
        if (IsSkipped() || HasFatalFailure())
            return;
        FindProgramTitle();
        if (HasFatalFailure())
            return;
        doc->GetFrame()->ActivateFrame();
        Pump();
        g_graphicInputRecorded.clear();
        set_macro_recorder(TRUE, [](const char* text) { g_graphicInputRecorded.emplace_back(text); });
    }
    void TearDown() override {
        set_macro_recorder(FALSE, nullptr);
        TitleScreenTest::TearDown();
    }
    std::string Text() {
        FIELD* field = doc->GetCurrentField(0);
        std::string out;
        for (LETTER* l = field ? field->GetFirstLetter(FALSE) : nullptr; l; l = l->Next())
            if (l->Next() || l->GetCode() != '\n')
                out.push_back(l->GetCode() == '\n' ? '|' : static_cast<char>(l->GetCode()));
        return out;
    }
};

TEST_F(GraphicInput, TypedKeysAndCursorKeysBecomeCommands) {
    EXPECT_EQ(Run("field"), "");
    // Characters go into the text only while a field or a letter is current.
    view->SendMessage(WM_CHAR, 'x', 1);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Run("text_cursor direction=end"), "");
    g_graphicInputRecorded.clear();
    KNODE* current = doc->GetCurrentObject();
    ASSERT_TRUE(dynamic_cast<FIELD*>(current) || dynamic_cast<LETTER*>(current));
    for (char c : std::string("Hi"))
        view->SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    EXPECT_EQ(Text(), "Hi") << (g_graphicInputRecorded.empty() ? "" : g_graphicInputRecorded[0]);
    view->SendMessage(WM_KEYDOWN, VK_LEFT, 1);
    view->SendMessage(WM_KEYUP, VK_LEFT, 1);
    view->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    view->SendMessage(WM_KEYDOWN, VK_DELETE, 1);
    Pump();
    EXPECT_EQ(Text(), "H|");
    // The style's font and look are the letter command's defaults: a typed key records its character.
    const std::vector<std::string> expected = {"letter H", "letter i", "text_cursor left", "newline",
                                               "text_delete"};
    std::string all;
    for (const std::string& t : g_graphicInputRecorded)
        all += t + " / ";
    ASSERT_EQ(g_graphicInputRecorded.size(), expected.size()) << all << " current " << doc->GetCurrentObject();
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(g_graphicInputRecorded[i].rfind(expected[i], 0), 0u) << g_graphicInputRecorded[i];
    // A key outside the table changes nothing.
    view->SendMessage(WM_KEYDOWN, VK_F7, 1);
    EXPECT_EQ(Text(), "H|");
}

}  // namespace
