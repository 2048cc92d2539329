// The look editor's pages: which looks they can edit, what they take from a look and what the
// sheet rebuilds from them.
#include <gtest/gtest.h>

#include "lang/KClass.h"

#include "render/KCOLOR.h"
#include "render/LOOK.h"
#include "render/LOOKEDIT_PROP_SHEET.h"
#include "scene/EDGE.h"
#include "scene/FACE.h"
#include "scene/SHADOW.h"

namespace {

constexpr uint32_t kEdge = ktag("edg ");
constexpr uint32_t kLookEditorShadow = ktag("shad");

KCOLOR* Colour(double r) { return new KCOLOR(KCOLOR_RGB, r, 0, 0, 100); }

// Builds a look with one face, the given number of edges and at most one shadow. Edge i gets red
// 20 + i, so a lone edge can be recognised later by Colour(20).
KPTR<LOOK> Look(int edges, double shadowDirection = -1000) {
    KPTR<LOOK> look = new LOOK;
    look->AddDetail(new FACE(Colour(10), 0, 0, 10, 1));
    for (int i = 0; i < edges; i++)
        look->AddDetail(new EDGE(Colour(20 + i), 0, 1, 2, 4, 0, 30, 0, 1));
    // The default of -1000 falls below -360 and so means no shadow, which leaves negative angles
    // down to a full turn usable as directions.
    if (shadowDirection >= -360)
        look->AddDetail(new SHADOW(Colour(40), 0, 1, shadowDirection, 10, 0, 40, 0, 2));
    return look;
}

// Every page's dialog has been set up.
void Initialised(LOOKEDIT_PROP_SHEET& sheet) {
    // State 2 is set by hand so that ApplyPages can run without a dialog being opened.
    sheet.m_facePage.m_state = sheet.m_edgePage.m_state = sheet.m_shadowPage.m_state = 2;
}

TEST(LookEditor, PagesAreDisabledForLooksTheyCannotEdit) {
    // A second edge disables the shadow page as well as the edge page, even though this look has a
    // shadow at 135; the face page stays usable.
    LOOKEDIT_PROP_SHEET twoEdges(2517, nullptr, Look(2, 135), 0, nullptr);
    EXPECT_TRUE(twoEdges.m_facePage.m_enabled);
    EXPECT_FALSE(twoEdges.m_edgePage.m_enabled);
    EXPECT_FALSE(twoEdges.m_shadowPage.m_enabled);

    LOOKEDIT_PROP_SHEET noShadow(2517, nullptr, Look(1), 0, nullptr);
    EXPECT_TRUE(noShadow.m_edgePage.m_enabled);
    EXPECT_FALSE(noShadow.m_shadowPage.m_enabled);
    Initialised(noShadow);
    // A size on a disabled page must be ignored: applying it may not add a shadow to a look that
    // had none.
    noShadow.m_shadowPage.m_size = 12;
    noShadow.ApplyPages();
    EXPECT_EQ(noShadow.GetLook()->CountDetails(kLookEditorShadow), 0);
}

TEST(LookEditor, AnEdgeTurnedOffIsKeptHidden) {
    LOOKEDIT_PROP_SHEET sheet(2517, nullptr, Look(1, 135), 0, nullptr);
    Initialised(sheet);
    ASSERT_EQ(sheet.m_edgePage.m_size, 4);
    // Size 0 hides the edge instead of removing it, so its colour survives for when the size is
    // raised again.
    sheet.m_edgePage.m_size = 0;
    sheet.ApplyPages();
    DETAIL* edge = sheet.GetLook()->FindDetail(kEdge);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->m_hide, 1);
    EXPECT_TRUE(edge->GetShader()->IsEqual(Colour(20)));
    sheet.m_edgePage.m_size = 3;
    sheet.ApplyPages();
    edge = sheet.GetLook()->FindDetail(kEdge);
    EXPECT_EQ(edge->m_hide, 0);
    EXPECT_TRUE(edge->GetShader()->IsEqual(Colour(20)));
    // Hiding and showing again must leave one edge, not add a second beside the hidden one.
    EXPECT_EQ(sheet.GetLook()->CountDetails(kEdge), 1);
}

TEST(LookEditor, ShadowDirectionsRoundToTheButtons) {
    const struct {
        double direction;
        // Eight buttons stand 45 degrees apart and the index wraps: 350 is nearest to 0, and -50
        // equals 310, nearest to 315, index 7. The step from 0 to 1 falls at 22, as 21.9 still
        // gives 0.
        int index;
    } cases[] = {{350, 0}, {100, 2}, {-50, 7}, {22, 1}, {21.9, 0}, {315, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(LOOKEDIT_PAGE::DirectionIndex(c.direction), c.index) << c.direction;
    LOOKEDIT_PROP_SHEET sheet(2517, nullptr, Look(1, 350), 0, nullptr);
    Initialised(sheet);
    // Applying without any edit still writes the button's angle back, so 350 becomes 0.
    sheet.ApplyPages();
    auto* shadow = dynamic_cast<SHADOW*>(sheet.GetLook()->FindDetail(kLookEditorShadow));
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->m_direction, 0);
}

TEST(LookEditor, TypedValuesAreCapped) {
    LOOKEDIT_PROP_SHEET sheet(2517, nullptr, Look(1, 135), 0, nullptr);
    sheet.m_facePage.m_blur = 45;
    sheet.m_edgePage.m_size = 11;
    sheet.m_shadowPage.m_size = -3;
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (LOOKEDIT_PAGE* page : {static_cast<LOOKEDIT_PAGE*>(&sheet.m_facePage),
                                static_cast<LOOKEDIT_PAGE*>(&sheet.m_edgePage),
                                static_cast<LOOKEDIT_PAGE*>(&sheet.m_shadowPage)})
        page->CapValues();
    EXPECT_EQ(sheet.m_facePage.m_blur, 30);
    EXPECT_EQ(sheet.m_edgePage.m_size, 10);
    EXPECT_EQ(sheet.m_shadowPage.m_size, 0);
}

}  // namespace
