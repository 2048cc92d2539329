// The look editor's pages on screen: a page that can edit shows its colour buttons, sliders and
// edits; one that cannot shows only its static text. A screenshot of each page.
#include <afxwin.h>
#include <afxcmn.h>
#include <afxpriv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <kavlo/TempRoot.h>

#include "controls_kit.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "lang/KVAL.h"
#include "imaging/FBUF.h"
#include "render/CANVAS.h"
#include "render/KCOLOR.h"
#include "scene/FONT.h"
#include "render/LOOK.h"
#include "render/LOOKEDIT_PROP_SHEET.h"
#include "render/RAMP.h"
#include "render/VIDEO_SHDR.h"
#include "scene/EDGE.h"
#include "scene/FACE.h"
#include "scene/SHADOW.h"

namespace {

class LookEditorUi : public ControlsTest {};

KPTR<LOOK> LookOf(int edges) {
    KPTR<LOOK> look = new LOOK;
    look->AddDetail(new FACE(new KCOLOR(KCOLOR_RGB, 90, 80, 10, 100), 0, 0, 10, 1));
    for (int i = 0; i < edges; i++)
        look->AddDetail(new EDGE(new KCOLOR(KCOLOR_RGB, 0, 0, 60, 100), 3, 1, 2, 4, 0, 30, 0, 1));
    look->AddDetail(new SHADOW(new KCOLOR(KCOLOR_RGB, 0, 0, 0, 60), 0, 1, 350, 10, 0, 40, 0, 2));
    return look;
}

// The picture holds one whole letter of a readable size: nothing of it on the picture's border (a
// letter too large for its picture shows as bands across it), and ink over at least a third of its
// height.
void ExpectWholeLetter(FBUF* picture, const char* what) {
    ASSERT_TRUE(picture) << what;
    const int w = picture->Width(), h = picture->Height();
    const uint32_t ground = picture->GetPixel(0, 0);
    int top = h, bottom = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (picture->GetPixel(x, y) != ground) {
                const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                EXPECT_FALSE(border) << what << " ink on the border at " << x << ", " << y;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(bottom - top + 1, h / 3) << what;
}

bool Visible(CWnd* page, int id) {
    CWnd* item = page->GetDlgItem(id);
    return item && item->IsWindowVisible();
}

TEST_F(LookEditorUi, EachPageOnScreen) {
    KPTR<FONT> font(new FONT("DejaVu Sans", 1, 100, 0, 0, 0, 0, 0, 1, 1, 1, "", 0, "", 3, 50, 0, 0, 0, 0, "", 1));
    LOOKEDIT_PROP_SHEET sheet(2517, font, LookOf(1), 0, &host);
    ASSERT_TRUE(sheet.Create(&host, WS_POPUP | WS_CAPTION | WS_VISIBLE));
    const char* names[] = {"face", "edge", "shadow"};
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(sheet.SetActivePage(i));
        // The sample renders in idle slices, which come once the paints are done.
        plat::user::PumpUntilIdle();
        for (int slice = 0; slice < 1000 && sheet.SendMessage(WM_KICKIDLE, 0, 0); slice++)
            plat::user::PumpUntilIdle();
        sheet.m_sample.Invalidate();
        plat::user::PumpUntilIdle();
        // The sample button paints, so its letter is rendered into a picture of its own.
        EXPECT_FALSE(sheet.m_sample.NeedsRender());
        ExpectWholeLetter(sheet.m_sample.GetPicture(), names[i]);
        RECT placed{};
        sheet.GetWindowRect(&placed);
        EXPECT_TRUE(plat::display::SaveScreenshot(
            kavlo::test::ScreenshotPath((std::string("titler_look_editor_") + names[i]).c_str()), &placed));
    }
    // The shadow's 350 degrees selects the 0-degree button; its blur edit and slider agree.
    CWnd* shadow = &sheet.m_shadowPage;
    EXPECT_EQ(shadow->IsDlgButtonChecked(1087), 1u);
    EXPECT_EQ(static_cast<CSliderCtrl*>(shadow->GetDlgItem(1083))->GetPos(), 10);
    // Typing 45 into the blur edit leaves 30 once the edit loses focus.
    shadow->SetDlgItemText(1081, "45");
    shadow->SendMessage(WM_COMMAND, MAKEWPARAM(1081, EN_KILLFOCUS),
                        reinterpret_cast<LPARAM>(shadow->GetDlgItem(1081)->GetSafeHwnd()));
    EXPECT_EQ(shadow->GetDlgItemInt(1081, nullptr, FALSE), 30u);
    EXPECT_EQ(sheet.m_shadowPage.m_blur, 30);
    // No Apply; the sample letter in its frame below the pages.
    EXPECT_FALSE(sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowVisible());
    EXPECT_TRUE(sheet.GetDlgItem(1125)->IsWindowVisible());
    EXPECT_EQ(sheet.m_sample.m_first, 193);
    // 80 on a 480-line canvas: a sixth of the canvas.
    EXPECT_EQ(sheet.GetFont()->m_size, GetDefaultObjectSize());
    sheet.DestroyWindow();
}

TEST(LookEditorSample, ScaleBySreenWidth) {
    const std::pair<int, double> cases[] = {{640, 0.85}, {800, 0.6}, {1024, 0.4}, {1152, 0.3}, {1280, 0.2}};
    for (auto [width, scale] : cases)
        EXPECT_DOUBLE_EQ(LOOKEDIT_PROP_SHEET::SampleScale(width), scale) << width;
}

TEST_F(LookEditorUi, APageThatCannotEditShowsItsText) {
    LOOKEDIT_PROP_SHEET sheet(2517, nullptr, LookOf(2), 1, &host);
    ASSERT_TRUE(sheet.Create(&host, WS_POPUP | WS_CAPTION | WS_VISIBLE));
    ASSERT_TRUE(sheet.SetActivePage(1));
    plat::user::PumpUntilIdle();
    CWnd* edge = &sheet.m_edgePage;
    // The pages that cannot edit carry the icon on their tabs; the face page none.
    for (int i = 0; i < 3; i++) {
        TCITEM item{};
        item.mask = TCIF_IMAGE;
        ASSERT_TRUE(sheet.GetTabControl()->GetItem(i, &item));
        EXPECT_EQ(item.iImage >= 0, i > 0) << i;
    }
    EXPECT_TRUE(Visible(edge, 1118));
    EXPECT_FALSE(Visible(edge, 1102));
    EXPECT_FALSE(Visible(edge, 1117));
    RECT placed{};
    sheet.GetWindowRect(&placed);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_look_editor_edge_disabled"),
                                              &placed));
    sheet.DestroyWindow();
}

// The text of a page that cannot edit says why: the look has none of its detail, the look has
// more than one edge or shadow (the page's own text), or the edge is painted with a shader the
// page does not edit.
TEST_F(LookEditorUi, APageThatCannotEditSaysWhy) {
    KPTR<LOOK> faceOnly = new LOOK;
    faceOnly->AddDetail(new FACE(new KCOLOR(KCOLOR_RGB, 90, 80, 10, 100), 0, 0, 10, 1));
    KPTR<LOOK> videoEdge = new LOOK;
    videoEdge->AddDetail(new FACE(new KCOLOR(KCOLOR_RGB, 90, 80, 10, 100), 0, 0, 10, 1));
    videoEdge->AddDetail(new EDGE(new VIDEO_SHDR, 3, 1, 2, 4, 0, 30, 0, 1));
    const std::string twoOrFrame =
        "The edge of this look cannot be edited here: the look has more than one edge or shadow, or a frame.";
    const std::string noEditableShadow = "This look has no drop shadow that can be edited here.";
    const struct {
        const char* name;
        KPTR<LOOK> look;
        std::string edge, shadow;
    } cases[] = {
        {"face only", faceOnly, "This look has no edge.", "This look has no drop shadow."},
        {"two edges", LookOf(2), twoOrFrame, noEditableShadow},
        {"an edge of video", videoEdge,
         "The edge of this look cannot be edited here: it is painted with neither a color nor a ramp.",
         "This look has no drop shadow."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LOOKEDIT_PROP_SHEET sheet(2517, nullptr, c.look, 1, &host);
        ASSERT_TRUE(sheet.Create(&host, WS_POPUP | WS_CAPTION | WS_VISIBLE));
        ASSERT_TRUE(sheet.SetActivePage(2));
        ASSERT_TRUE(sheet.SetActivePage(1));
        plat::user::PumpUntilIdle();
        CString edge, shadow;
        sheet.m_edgePage.GetDlgItemText(1118, edge);
        sheet.m_shadowPage.GetDlgItemText(1099, shadow);
        EXPECT_EQ(std::string(edge), c.edge);
        EXPECT_EQ(std::string(shadow), c.shadow);
        EXPECT_TRUE(Visible(&sheet.m_edgePage, 1118));
        if (c.look == faceOnly) {
            RECT placed{};
            sheet.GetWindowRect(&placed);
            EXPECT_TRUE(plat::display::SaveScreenshot(
                kavlo::test::ScreenshotPath("titler_look_editor_no_edge"), &placed));
        }
        sheet.DestroyWindow();
    }
}

// The sheet's look follows the pages after every exchange, also when the controls are loaded; a
// ramp the page kept keeps its own values, its group among them.
TEST_F(LookEditorUi, ThePagesRebuildTheLookAndKeepTheRampsValues) {
    KPTR<LOOK> look = LookOf(1);
    auto corner = [] { return new KCOLOR(KCOLOR_RGB, 100, 0, 0, 100); };
    KPTR<RAMP> ramp(new RAMP(corner(), corner(), corner(), corner(), 80, 100, 100, 0, 0, 0, 0, 0, nullptr, 23));
    look->RemoveDetailAt(0);
    look->InsertDetail(new FACE(ramp, 0, 0, 10, 1), 0);
    KPTR<FONT> font(new FONT("DejaVu Sans", 1, 100, 0, 0, 0, 0, 0, 1, 1, 1, "", 0, "", 3, 50, 0, 0, 0, 0, "", 1));
    LOOKEDIT_PROP_SHEET sheet(2517, font, look, 0, &host);
    ASSERT_TRUE(sheet.Create(&host, WS_POPUP | WS_CAPTION | WS_VISIBLE));
    plat::user::PumpUntilIdle();
    sheet.ApplyPages();
    auto* face = dynamic_cast<FACE*>(sheet.GetLook()->GetDetail(0));
    ASSERT_TRUE(face);
    auto* kept = dynamic_cast<RAMP*>(face->GetShader());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetGroup(), 23);
    EXPECT_DOUBLE_EQ(kept->m_opacity, 80);
    // Values put into the controls reach the look at once.
    sheet.m_facePage.m_blur = 7;
    sheet.m_facePage.UpdateData(FALSE);
    face = dynamic_cast<FACE*>(sheet.GetLook()->GetDetail(0));
    ASSERT_TRUE(face);
    EXPECT_DOUBLE_EQ(face->m_blur, 7);
    sheet.DestroyWindow();
}

}  // namespace
