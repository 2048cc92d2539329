// Frame-buffer boxes and the screen conversions, through K text.
#include <gtest/gtest.h>

#include <string>

#include "app/TARSO_EXCEPTION.h"
#include "imaging/FBOX.h"
#include "lang/ACTION.h"
#include "lang/KBOX.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KVAL.h"
#include "lang/UNDOER.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"
#include "render/RESOLUTION_LISTENER.h"

namespace {

// Runs K command text against a canvas and raster of known size, so that each expected coordinate
// can be worked out by hand. SetUp() fixes both sizes, Eval() returns a command's value, Error()
// its error text, and Fbox() takes the box out of a value. The tests go from single coordinates to
// whole boxes, then to a change of resolution and to undo step names. DoubleRects at the end needs
// none of this and calls the rectangle functions directly.
class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        // -360..360 across and 243..-243 down, shown on 720 x 486 pixels.
        saved_ = CANVAS::Current();
        savedRaster_ = RASTER::Current();
        CANVAS::Current().Set(486, 720.0 / 486.0);
        RASTER::Current().SetSize(720, 486, 4.0 / 3.0);
    }
    // The canvas and raster are reached through Current() and outlive a test, so both are put
    // back. Without this the doubled resolution of one test would shift the coordinates expected
    // by the next.
    void TearDown() override {
        CANVAS::Current() = saved_;
        RASTER::Current() = savedRaster_;
        k_unwind_frames(3);
    }
    static KVAL Eval(const std::string& text) {
        KVAL result;
        kval_copy(eval_command_text(text.c_str()), &result);
        return result;
    }
    // The text of the K error the command raises; empty when it succeeds.
    static std::string Error(const std::string& text) {
        try {
            eval_command_text(text.c_str());
        } catch (TARSO_EXCEPTION* e) {
            // The text is copied before Delete(), because the message belongs to the exception
            // object.
            std::string message = static_cast<LPCSTR>(e->m_text);
            e->Delete();
            return message;
        }
        return "";
    }
    static FBOX* Fbox(const KVAL& v) { return dynamic_cast<FBOX*>(v.Object()); }

    CANVAS saved_;
    RASTER savedRaster_;
};

TEST_F(Screen, ConversionsBothWaysAtTheEdges) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"world2dot 0", 360},      {"world2dot -360", 0},    {"world2dot 359.5", 719},
        {"world2dot 360", 720},    {"world2line 243", 0},    {"world2line -243", 486},
        {"world2line 0", 243},     {"dot2world 360", 0.0},   {"dot2world 720", 360.0},
        {"dot2world 1", -359.0},   {"line2world 1", 242.0},  {"line2world 486", -243.0},
    };
    for (const Case& c : cases) {
        KVAL v = Eval(c.text);
        ASSERT_TRUE(v.type == KV_INT || v.type == KV_DOUBLE) << c.text;
        // A result may come as an integer or a double, and only the payload member that matches
        // the type may be read.
        EXPECT_DOUBLE_EQ(v.type == KV_INT ? v.payload.i : v.payload.d, c.value) << c.text;
    }
    // Dots and lines count from 1; world values stay on the canvas.
    for (const char* bad : {"dot2world 0", "line2world 0", "dot2world 721", "line2world 487",
                            "world2dot 361", "world2dot -361", "world2line 243.5"})
        EXPECT_FALSE(Error(bad).empty()) << bad;
    // The commands that failed above must not leave a frame behind either.
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST_F(Screen, FboxMakesBoxesAndRefusesInvertedEdges) {
    KVAL wholeValue = Eval("fbox");  // held: the box is compared after later commands
    FBOX* whole = Fbox(wholeValue);
    ASSERT_TRUE(whole);
    EXPECT_DOUBLE_EQ(whole->m_box.left, -360);
    EXPECT_DOUBLE_EQ(whole->m_box.top, 243);
    EXPECT_DOUBLE_EQ(whole->m_box.right, 360);
    EXPECT_DOUBLE_EQ(whole->m_box.bottom, -243);

    FBOX* flat = Fbox(Eval("fbox 10 10"));
    ASSERT_TRUE(flat);
    EXPECT_DOUBLE_EQ(flat->m_box.top, 10);
    EXPECT_DOUBLE_EQ(flat->m_box.bottom, 10);
    // Positional arguments run top, bottom, left, right. Equal edges were accepted above; here top
    // 9 lies under bottom 10 and is refused.
    std::string e = Error("fbox 9 10");
    EXPECT_NE(e.find("top must be greater than bottom"), std::string::npos) << e;
    EXPECT_NE(e.find("top"), std::string::npos);
    e = Error("fbox left=5 right=1");
    EXPECT_NE(e.find("right must be greater than left"), std::string::npos) << e;
    EXPECT_EQ(kframe_current(), kframe_base());

    KVAL screen = Eval("@screenfbox");
    ASSERT_TRUE(Fbox(screen));
    EXPECT_TRUE(Fbox(screen)->IsEqual(whole));

    // Pixels to world units and back.
    FBOX* f = Fbox(Eval("box2fbox (box 0 243 0 360)"));
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(f->m_box.left, -360);
    EXPECT_DOUBLE_EQ(f->m_box.top, 243);
    EXPECT_DOUBLE_EQ(f->m_box.right, 0);
    EXPECT_DOUBLE_EQ(f->m_box.bottom, 0);
    auto* b = dynamic_cast<KBOX*>(Eval("fbox2box (fbox 100 -20 -50 30)").Object());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->m_left, 310);
    EXPECT_EQ(b->m_top, 143);
    EXPECT_EQ(b->m_right, 390);
    EXPECT_EQ(b->m_bottom, 263);
}

TEST_F(Screen, BoxesFollowTheResolutionAndRecreateThemselves) {
    KPTR<FBOX> f = Fbox(Eval("fbox 3 -1 -2 4"));
    ASSERT_TRUE(f);
    const int serial = f->GetSerial();
    // Doubling the canvas height scales the existing box in place by 2: top 3 becomes 6 and left
    // -2 becomes -4. Its serial number changes with it.
    ASSERT_EQ(SetResolution(CANVAS::Current().Height() * 2), 1);
    EXPECT_DOUBLE_EQ(f->m_box.top, 6);
    EXPECT_DOUBLE_EQ(f->m_box.left, -4);
    EXPECT_NE(f->GetSerial(), serial);

    // The action is made after the scaling, so its text must carry the doubled edges to give an
    // equal box when it is run again.
    KPTR<ACTION> action = f->MakeAction();
    ASSERT_TRUE(action);
    KPTR<FBOX> again = Fbox(Eval(static_cast<LPCSTR>(action_text(action, 0))));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsEqual(f));
    KPTR<FBOX> copy = FBOX::Clone(f);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), f.Get());
    EXPECT_TRUE(copy->IsEqual(f));
    EXPECT_EQ(FBOX::Clone(nullptr), nullptr);
}

// A command text run from a menu or tool opens a step named after the command.
TEST_F(Screen, CommandTextIsAnUndoStep) {
    UNDOER* undoer = get_undoer();
    ASSERT_EQ(undoer->Enable(), 0);
    execute_command_text("fbox 10 0");
    EXPECT_EQ(std::string(undoer->GetLastName()), "fbox");
    execute_command_text("world2dot 5");
    EXPECT_EQ(std::string(undoer->GetLastName()), "world2dot");
    // The name checks do not stop the test, so recording is switched off again even when one of
    // them fails.
    undoer->Disable();
}

TEST(DoubleRects, UnionIntersectContain) {
    double a[4] = {0, 0, 10, 10}, b[4] = {20, 20, 30, 30}, d[4];
    EXPECT_FALSE(drect_set_intersection(d, a, b));
    // Rectangles that do not meet give false and a result with no width or no height.
    EXPECT_TRUE(d[2] == d[0] || d[3] == d[1]);
    EXPECT_TRUE(drect_set_union(d, a, b));
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[3], 30);
    double empty[4] = {5, 5, 5, 5};
    // An empty rectangle adds nothing to a union. If its corner counted, the left edge would be 5
    // and not 20.
    EXPECT_TRUE(drect_set_union(d, empty, b));
    EXPECT_EQ(d[0], 20);
    // The low edges belong to the rectangle and the high ones do not: (0, 0) is inside, while x =
    // 10 is already outside.
    EXPECT_TRUE(drect_contains(a, 0, 0));
    EXPECT_FALSE(drect_contains(a, 10, 5));
    // Inflating changes the array itself, by 1 across and 2 down on both sides, so it comes after
    // the checks that use the old edges.
    drect_inflate(a, 1, 2);
    EXPECT_EQ(a[1], -2);
    EXPECT_EQ(a[2], 11);
}

}  // namespace
