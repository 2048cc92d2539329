// Start-up, the second instance and the lock, and exit.
#include "program_kit.h"

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/LAYOUT_LIST.h"
#include "app/PRESETS_DOC.h"
#include "app/TARSO_DOC.h"
#include "render/KGEN_DOC.h"

using namespace program_kit;

namespace {

class Startup : public ProgramTest {};

TEST_F(Startup, ANormalStartMakesTheFrameTheDocumentsAndTheLayout) {
    ASSERT_TRUE(Start());
    TARSO_FRAME* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    char cls[64] = {};
    ::GetClassNameA(frame->m_hWnd, cls, sizeof cls);
    EXPECT_STREQ(cls, "VexaMainClass");
    DOC_MANAGER* docs = GetDocManager();
    for (int type : {1, 2, 3, 6})
        EXPECT_NE(docs->FindDoc(type, 0), nullptr) << type;
    KGEN_DOC* program = GetChannelManager()->GetChannelDoc(-6, 0, FALSE);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->m_number, 1);
    // The program title is shown. The presets wait until the user asks for them the first time
    // (no place of theirs is stored yet); the style and macro windows are not in the layout.
    EXPECT_TRUE(program->GetFrame()->IsWindowVisible());
    EXPECT_FALSE(docs->FindDoc(6, 0)->GetFrame()->IsWindowVisible());
    EXPECT_FALSE(docs->FindDoc(2, 0)->GetFrame()->IsWindowVisible());
    EXPECT_FALSE(docs->FindDoc(3, 0)->GetFrame()->IsWindowVisible());
    EXPECT_EQ(GetPresetsDoc(0)->m_selected, 1);
    EXPECT_EQ(CountBoxes(""), 0) << Boxes()[0].text;
}

}  // namespace
