// Markers, the marker set of a view and selection handles, drawn on a 32-bit DIB section with a
// recorder on its context: placement, equality, hit tests, each kind's lines, the set's erase
// from the frame buffer and redraw, and the handle's grips, hit codes, cursors, drags and XOR.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/DEBUG_OPTIONS.h"
#include "app/DOC_MANAGER.h"
#include "app/TARSO_APP.h"
#include "app/PREFERENCE.h"
#include "app/STYLE_DOC.h"
#include "imaging/FBUF.h"
#include "lang/KPTR.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang/UNDOER.h"
#include "scene/FIELD.h"
#include "scene/ROOT.h"
#include "scene/MARKER_SET.h"
#include "scene/MARKER_VIEW.h"
#include "scene/MA_BASELINE.h"
#include "scene/MA_FIELD.h"
#include "scene/MA_HANDLE.h"
#include "scene/MA_IBEAM.h"
#include "scene/MA_MARKED.h"
#include "scene/MA_NEWLINE.h"
#include "scene/MA_QUAD.h"
#include "scene/MA_SAFE.h"
#include "scene/MA_TAB.h"
#include "scene/MA_TABLIST.h"
#include "scene/LETTER.h"
#include "scene/TABLIST.h"

namespace {

constexpr uint32_t kPicture = 0x00203040;  // the rendered picture under the markers

// A 200 x 150 view of the 8 x 6 canvas: 25 pixels a unit, y down, the canvas centred.
class TEST_VIEW : public MARKER_VIEW {
public:
    TEST_VIEW() {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = kW;
        bi.bmiHeader.biHeight = -kH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bitmap);
        SetBkMode(dc, TRANSPARENT);  // as the view prepares its contexts: dotted lines keep their gaps
        std::fill(bits, bits + kW * kH, kPicture);
        fbuf = new FBUF(kW, kH);
        fbuf->Fill(kPicture | 0xFF000000u);
        view.m00 = 25;
        view.m11 = -25;
        view.m30 = 100;
        view.m31 = 75;
        pixel.m00 = 0.04;
        pixel.m11 = -0.04;
        pixel.m30 = -4;
        pixel.m31 = 3;
    }
    ~TEST_VIEW() override {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    const D4MATRIX& GetViewMatrix() const override { return view; }
    const D4MATRIX& GetPixelMatrix() const override { return pixel; }
    RECT GetVisibleRect() const override { return RECT{0, 0, kW, kH}; }
    int GetDisplayMode() const override { return mode; }
    FBUF* ViewFbuf() override { return fbuf; }
    KGEN_DOC* GetDocument() override { return doc; }
    BOOL IsPlaying() const override { return playing; }
    HDC OpenClientDC() override { return dc; }
    void CloseClientDC(HDC) override {}

    std::vector<uint32_t> Pixels() const { return std::vector<uint32_t>(bits, bits + kW * kH); }
    uint32_t At(int x, int y) const { return bits[y * kW + x] & 0xFFFFFF; }
    int Changed() const {
        return static_cast<int>(std::count_if(bits, bits + kW * kH, [](uint32_t v) { return (v & 0xFFFFFF) != kPicture; }));
    }

    static constexpr int kW = 200, kH = 150;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    uint32_t* bits = nullptr;
    KPTR<FBUF> fbuf;
    D4MATRIX view, pixel;
    int mode = 0;
    KGEN_DOC* doc = nullptr;
    BOOL playing = FALSE;
};

WRECT Box(double l, double t, double r, double b) {
    WRECT w;
    w.Set(l, t, r, b);
    return w;
}

D4MATRIX Identity() { return D4MATRIX(); }

D4MATRIX Rotated(double degrees) {
    D4MATRIX m;
    m.SetRotationZ(degrees);
    return m;
}

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class Markers : public ::testing::Test {
protected:
    void SetUp() override {
        savedCanvas = CANVAS::Current();
        CANVAS::Current().Set(6, 4.0 / 3);
    }
    void TearDown() override { static_cast<WRECT&>(CANVAS::Current()) = savedCanvas; CANVAS::Current().aspect = savedCanvas.aspect; }
    CANVAS savedCanvas;
    TEST_VIEW view;
};

TEST_F(Markers, PlacingTurnsTheBoxIntoPixelCornersAndEqualityFollowsBoxSelectionAndMatrix) {
    KPTR<MA_FIELD> frame(new MA_FIELD(Box(-2, 1, 2, -1), Identity(), 0));
    EXPECT_TRUE(frame->Place(view.GetViewMatrix()));
    const IQUAD& q = frame->m_quad;
    EXPECT_EQ(q.p0.x, 50);  // (left, bottom)
    EXPECT_EQ(q.p0.y, 100);
    EXPECT_EQ(q.p2.x, 150);  // (right, top)
    EXPECT_EQ(q.p2.y, 50);
    EXPECT_EQ(frame->m_bounds.left, 50);
    EXPECT_EQ(frame->m_bounds.bottom, 100);

    KPTR<MA_FIELD> same(new MA_FIELD(Box(-2, 1, 2, -1), Identity(), 0));
    KPTR<MA_FIELD> chosen(new MA_FIELD(Box(-2, 1, 2, -1), Identity(), 1));
    KPTR<MA_FIELD> turned(new MA_FIELD(Box(-2, 1, 2, -1), Rotated(30), 0));
    KPTR<MA_QUAD> quad(new MA_QUAD(Box(-2, 1, 2, -1), Identity(), 0));
    EXPECT_TRUE(frame->IsEqual(same));
    EXPECT_FALSE(frame->IsEqual(chosen));
    EXPECT_FALSE(frame->IsEqual(turned));
    EXPECT_FALSE(frame->IsEqual(quad));
    EXPECT_FALSE(frame->IsEqual(nullptr));
    EXPECT_EQ(frame->Dup(), nullptr);
    EXPECT_FALSE(turned->Place(view.GetViewMatrix()));
}

TEST_F(Markers, AnUprightFrameIsHitOnlyNearItsEdgesARotatedOneAnywhereInside) {
    KPTR<MA_FIELD> frame(new MA_FIELD(Box(-2, 1, 2, -1), Identity(), 0));
    frame->Place(view.GetViewMatrix());  // bounds 50, 50, 150, 100
    struct Case {
        RECT r;
        bool hit;
    };
    const Case cases[] = {
        {{90, 70, 100, 80}, false},   // inside
        {{40, 70, 51, 71}, true},     // across the left edge
        {{151, 70, 152, 71}, true},   // the pixel beyond the right edge
        {{153, 70, 160, 71}, false},  // further right
        {{90, 101, 91, 102}, true},   // the pixel below the bottom edge
        {{90, 103, 91, 104}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame->HitTest(c.r) != 0, c.hit) << c.r.left << "," << c.r.top;
    KPTR<MA_FIELD> turned(new MA_FIELD(Box(-2, 1, 2, -1), Rotated(30), 0));
    turned->Place(view.GetViewMatrix());
    EXPECT_TRUE(turned->HitTest(RECT{99, 74, 101, 76}));
}

TEST_F(Markers, EachKindDrawsItsLines) {
    const RECT visible = view.GetVisibleRect();
    {
        // Hatch lines of a marked box from y 5 to y 30 lie at 12 and 24.
        KPTR<MA_MARKED> marked(new MA_MARKED(Box(-4, 2.8, -3, 1.8), Identity(), 1));
        marked->Place(view.GetViewMatrix());
        ASSERT_EQ(marked->m_bounds.top, 5);
        ASSERT_EQ(marked->m_bounds.bottom, 30);
        MARKER_RECORDER rec(view.dc);
        marked->Draw(view.dc, visible);
        const std::vector<std::string> want = {"pen hatch", "line 0,12-25,12", "line 0,24-25,24"};
        EXPECT_EQ(rec.calls, want);
        marked->m_selected = 0;
        rec.calls.clear();
        marked->Draw(view.dc, visible);
        EXPECT_TRUE(rec.calls.empty());
    }
    {
        // Newline symbols point the way their letter reads.
        KPTR<MA_NEWLINE> ltr(new MA_NEWLINE(Box(0, 0.8, 0.8, 0), Identity(), 0, 0));
        KPTR<MA_NEWLINE> rtl(new MA_NEWLINE(Box(0, 0.8, 0.8, 0), Identity(), 0, 1));
        ltr->Place(view.GetViewMatrix());
        rtl->Place(view.GetViewMatrix());
        MARKER_RECORDER rec(view.dc);
        ltr->Draw(view.dc, visible);
        EXPECT_EQ(rec.calls[1], "line 100,65-115,72");  // tip at the left middle
        rec.calls.clear();
        rtl->Draw(view.dc, visible);
        EXPECT_EQ(rec.calls[1], "line 120,65-105,72");  // tip at the right middle
    }
    {
        // A decimal tab has no top edge and a mid stroke; a left tab its left edge.
        KPTR<MA_TAB> decimal(new MA_TAB(Box(0, 0.8, 0.8, 0), Identity(), 0, 3));
        KPTR<MA_TAB> left(new MA_TAB(Box(0, 0.8, 0.8, 0), Identity(), 0, 11));
        decimal->Place(view.GetViewMatrix());
        left->Place(view.GetViewMatrix());
        MARKER_RECORDER rec(view.dc);
        decimal->Draw(view.dc, visible);
        EXPECT_FALSE(Has(rec.calls, "line 100,55-120,55"));
        EXPECT_EQ(rec.calls[1], "line 100,75-120,75");  // the bottom edge first
        EXPECT_TRUE(Has(rec.calls, "line 110,55-110,70"));  // from the top middle down to a-b
        rec.calls.clear();
        left->Draw(view.dc, visible);
        EXPECT_TRUE(Has(rec.calls, "line 100,55-120,55"));
        EXPECT_TRUE(Has(rec.calls, "line 100,75-100,55"));
    }
    {
        KPTR<MA_IBEAM> beam(new MA_IBEAM(Box(-0.1, 0.8, 0.1, 0), Identity(), 0));
        beam->Place(view.GetViewMatrix());
        MARKER_RECORDER rec(view.dc);
        beam->Draw(view.dc, visible);
        // Half pixels round away from zero.
        const std::vector<std::string> want = {"pen white", "line 98,75-103,75", "line 98,55-103,55",
                                               "line 100,75-100,55"};
        EXPECT_EQ(rec.calls, want);
    }
}

TEST_F(Markers, ABaselineFollowsItsCurveAndDiffersWhenTheCurveDoes) {
    KPTR<CURVE> straight(new CURVE(-2, 0, 2, 0.0001, 0));
    KPTR<CURVE> round(new CURVE(-2, -1, 2, 1, 1));
    KPTR<MA_BASELINE> line(new MA_BASELINE(Box(-2, 1, 2, -1), Identity(), 0, straight));
    KPTR<MA_BASELINE> same(new MA_BASELINE(Box(-2, 1, 2, -1), Identity(), 0, straight));
    KPTR<MA_BASELINE> bent(new MA_BASELINE(Box(-2, 1, 2, -1), Identity(), 0, round));
    EXPECT_TRUE(line->IsEqual(same));
    EXPECT_FALSE(line->IsEqual(bent));
    bent->Place(view.GetViewMatrix());
    // The bounds are the curve's in pixels, not the box's.
    EXPECT_NEAR(bent->m_bounds.left, 50, 1);
    EXPECT_NEAR(bent->m_bounds.top, 50, 1);
    EXPECT_NEAR(bent->m_bounds.bottom, 100, 1);
    MARKER_RECORDER rec(view.dc);
    bent->Draw(view.dc, view.GetVisibleRect());
    EXPECT_EQ(rec.calls.front(), "pen dotted");
    EXPECT_NE(view.At(50, 75), kPicture);
}

TEST_F(Markers, TheSafeGuidesCrossTheWholeViewInRed) {
    MARKER_SET set(&view);
    KPTR<MA_SAFE> safe(new MA_SAFE(nullptr));
    ASSERT_EQ(set.Add(safe), safe.Get());
    MARKER_RECORDER rec(view.dc);
    set.InvalidateMarkers(nullptr);
    // The safe box is the inner four fifths: x from 20 to 180, y from 15 to 135.
    EXPECT_TRUE(Has(rec.calls, "pen red dotted"));
    EXPECT_TRUE(Has(rec.calls, "line 20,150-20,0"));
    EXPECT_TRUE(Has(rec.calls, "line 180,150-180,0"));
    EXPECT_TRUE(Has(rec.calls, "line 0,135-200,135"));
    EXPECT_TRUE(Has(rec.calls, "line 0,15-200,15"));
    // Red dots with the picture showing between them.
    int red = 0;
    for (int y = 0; y < TEST_VIEW::kH; y++)
        red += view.At(20, y) == 0xFF0000;
    EXPECT_GT(red, TEST_VIEW::kH / 4);
    EXPECT_LT(red, TEST_VIEW::kH);
    // Hit on the guides only.
    EXPECT_TRUE(safe->HitTest(RECT{20, 60, 21, 61}));
    EXPECT_TRUE(safe->HitTest(RECT{60, 136, 61, 137}));  // the pixel below the bottom guide
    EXPECT_FALSE(safe->HitTest(RECT{100, 60, 101, 61}));
}

TEST_F(Markers, TheSetKeepsEqualMarkersAndRepaintsWhatLeftFromTheFrameBuffer) {
    MARKER_SET set(&view);
    KPTR<MA_FIELD> frame(new MA_FIELD(Box(-2, 1, 2, -1), Identity(), 0));
    ASSERT_EQ(set.Add(frame), frame.Get());
    set.InvalidateMarkers(nullptr);
    EXPECT_EQ(frame->m_drawn, 1);
    const int drawn = view.Changed();
    EXPECT_GT(drawn, 0);

    // Rebuilt unchanged: the marker on the screen stays, with a new serial id, and is not drawn
    // again.
    set.ClearCurrent();
    const uint32_t serial = frame->GetSerial();
    KPTR<MA_FIELD> again(new MA_FIELD(Box(-2, 1, 2, -1), Identity(), 0));
    EXPECT_EQ(set.Add(again), frame.Get());
    EXPECT_GT(frame->GetSerial(), serial);
    EXPECT_EQ(set.Count(), 1);
    {
        MARKER_RECORDER rec(view.dc);
        set.Draw(nullptr);
        set.InvalidateMarkers(nullptr);
        EXPECT_TRUE(rec.calls.empty());
    }

    // Not rebuilt: erased at the next paint from the frame buffer, but not inside the clip.
    set.ClearCurrent();
    set.ComputeStaleRect();
    EXPECT_EQ(set.GetStaleRect().right, 151);
    const RECT clip{0, 0, 100, 150};
    set.Draw(&clip);
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(frame->m_owner, nullptr);
    EXPECT_GT(view.Changed(), 0);
    EXPECT_EQ(view.At(150, 75), kPicture);  // the right edge came back from the picture
    EXPECT_NE(view.At(50, 75), kPicture);   // the left edge lies inside the clip

    // Switched off: nothing is accepted and no handle is active.
    GetDebugOptions()->markers = 0;
    KPTR<MA_HANDLE> handle(new MA_HANDLE(Box(-1, 1, 1, -1), Identity(), XFORM_DATA{}, Identity(), 1));
    EXPECT_EQ(set.Add(handle), nullptr);
    EXPECT_EQ(set.GetActiveHandle(), nullptr);
    GetDebugOptions()->markers = 1;
    EXPECT_EQ(set.Add(handle), handle.Get());
    EXPECT_EQ(set.GetActiveHandle(), handle.Get());
}

TEST_F(Markers, HandlesAreDrawnLastAndTheSafeGuidesRedrawEverything) {
    MARKER_SET set(&view);
    KPTR<MA_HANDLE> handle(new MA_HANDLE(Box(-1, 1, 1, -1), Identity(), XFORM_DATA{}, Identity(), 1));
    KPTR<MA_FIELD> frame(new MA_FIELD(Box(-2, 1, 2, -1), Identity(), 0));
    set.Add(handle);
    set.Add(frame);
    MARKER_RECORDER rec(view.dc);
    set.InvalidateMarkers(nullptr);
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.front(), "pen dotted");  // the frame
    EXPECT_TRUE(Has(rec.calls, "rop 7"));
    // The handle's grips and outline came after the frame.
    const auto firstInvert = std::find_if(rec.calls.begin(), rec.calls.end(),
                                          [](const std::string& s) { return s.rfind("invert", 0) == 0; });
    const auto lastFrameLine = std::find(rec.calls.begin(), rec.calls.end(), "line 50,50-50,100");
    EXPECT_LT(lastFrameLine - rec.calls.begin(), firstInvert - rec.calls.begin());

    // With the safe guides to redraw, a frame still on the screen is drawn again.
    KPTR<MA_SAFE> safe(new MA_SAFE(nullptr));
    set.Add(safe);
    rec.calls.clear();
    set.InvalidateMarkers(nullptr);
    EXPECT_TRUE(Has(rec.calls, "line 50,50-50,100"));
}

// Two fields under a document's root, A current; the view shows the document.
class MarkerRebuild : public Markers {
protected:
    void SetUp() override {
        Markers::SetUp();
        for (KPTR<FIELD>* f : {&a, &b}) {
            *f = new FIELD;
            (*f)->SetBox(new FBOX(0, 1, 2, 0));
            doc.GetRoot()->AddLastChild(*f);
        }
        doc.SetCurrentObject(a);
        view.doc = &doc;
    }
    KGEN_DOC doc;
    KPTR<FIELD> a, b;
};

TEST_F(MarkerRebuild, TheTreeWalkBuildsEachNodesMarkersAndKeepsThemWhileUnchanged) {
    GetPreference()->m_safeTitle = 1;
    a->m_selected = b->m_selected = TRUE;
    doc.SetLayoutPending();
    MARKER_SET set(&view);
    set.Rebuild();
    EXPECT_FALSE(doc.IsLayoutPending());
    MA_HANDLE* handle = set.GetActiveHandle();
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetNode(), a.Get());
    EXPECT_DOUBLE_EQ(handle->m_box.right, 2);
    EXPECT_DOUBLE_EQ(handle->m_box.top, 1);
    EXPECT_EQ(handle->m_selected, 1);
    EXPECT_TRUE(handle->m_initial.IsEqual(XFORM_DATA{}));
    ASSERT_EQ(set.Count(), 3);  // the safe guides at the head, the handle and b's hatching after
    EXPECT_TRUE(dynamic_cast<MA_SAFE*>(set.GetMarkers()[0].Get()));
    EXPECT_TRUE(dynamic_cast<MA_MARKED*>(b->m_marker.Get()));
    set.InvalidateMarkers(nullptr);

    // Unchanged, the same markers stay current.
    set.Rebuild();
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(set.GetActiveHandle(), handle);
    EXPECT_TRUE(std::all_of(set.GetMarkers().begin(), set.GetMarkers().end(),
                            [](const KPTR<MARKER>& m) { return m->m_current == 1; }));

    // While the player plays nothing changes.
    b->m_selected = FALSE;
    view.playing = TRUE;
    set.Rebuild();
    EXPECT_EQ(set.Count(), 3);
    view.playing = FALSE;

    // B no longer selected: its hatching is stale, and leaves at the next paint.
    set.Rebuild();
    EXPECT_EQ(set.Count(), 3);
    EXPECT_FALSE(IsRectEmpty(&set.GetStaleRect()));
    set.Draw(nullptr);
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(set.GetActiveHandle(), handle);
}

// ---- handles ------------------------------------------------------------------------------------

class Handles : public Markers {
protected:
    // A handle of the box (-1, 1, 1, -1) placed in the view.
    KPTR<MA_HANDLE> Make(int mode, const WRECT& box = Box(-1, 1, 1, -1), int selected = 1) {
        view.mode = mode;
        KPTR<MA_HANDLE> h(new MA_HANDLE(box, Identity(), XFORM_DATA{}, Identity(), selected));
        h->m_view = &view;
        h->Place(view.GetViewMatrix());
        h->m_mode = mode;
        return h;
    }
};

TEST_F(Handles, GripsStandApartEvenAroundATinyBox) {
    KPTR<MA_HANDLE> h = Make(0, Box(0, 0.02, 0.02, 0));
    // u is 5 pixels: the grips lie at least 3u (15 pixels) from the centre (100, 75).
    EXPECT_EQ(h->m_grips[MA_HANDLE::kTopLeft].left, 100 - 15 - 4);
    EXPECT_EQ(h->m_grips[MA_HANDLE::kTopLeft].top, 75 - 15 - 4 - 1);
    EXPECT_EQ(h->m_grips[MA_HANDLE::kBottomRight].right, 100 + 15 + 4);
    for (const RECT& g : h->m_grips) {
        EXPECT_EQ(g.right - g.left, 8);
        EXPECT_EQ(g.bottom - g.top, 8);
    }
    // A larger box: the grips sit one u outside its corners.
    KPTR<MA_HANDLE> big = Make(0);
    EXPECT_EQ(big->m_grips[MA_HANDLE::kTopRight].left, 125 + 5 - 4);
    EXPECT_EQ(big->m_grips[MA_HANDLE::kTopRight].top, 50 - 5 - 4);
    EXPECT_EQ(big->m_bounds.left, 75 - 4 - 2);
}

TEST_F(Handles, HitCodesFollowTheDisplayMode) {
    struct Case {
        int mode;
        POINT p;
        int hit;
        int cursor;
    };
    // Box pixels 75..125 x 50..100; grips at 70 / 100 / 130 and 45 / 75 / 105.
    const Case cases[] = {
        {0, {130, 45}, 6, 2010},  {0, {70, 45}, 5, 2009},   {0, {70, 105}, 8, 2010},
        {0, {130, 105}, 7, 2009}, {0, {100, 45}, 9, 2008},  {0, {100, 105}, 10, 2008},
        {0, {70, 75}, 12, 2007},  {0, {130, 75}, 11, 2007}, {0, {100, 75}, 13, 2004},
        {0, {76, 90}, 1, 2004},   {0, {124, 90}, 4, 2004},  {0, {200, 0}, 0, 0},
        {2, {130, 45}, 6, 2012},  {2, {70, 45}, 0, 0},     {2, {100, 51}, 2, 2006},
        {2, {100, 75}, 13, 2006}, {3, {130, 45}, 0, 0},     {3, {100, 45}, 9, 2003},
        {3, {70, 75}, 12, 2002},  {3, {100, 75}, 0, 0},     {1, {100, 105}, 10, 2008},
    };
    for (const Case& c : cases) {
        KPTR<MA_HANDLE> h = Make(c.mode);
        EXPECT_EQ(h->HitTest(c.p), c.hit) << "mode " << c.mode << " at " << c.p.x << "," << c.p.y;
        EXPECT_EQ(h->m_hit, c.hit);
        EXPECT_EQ(h->GetHandleCursor(FALSE), c.cursor) << "mode " << c.mode << " hit " << c.hit;
    }
    KPTR<MA_HANDLE> h = Make(0);
    h->HitTest(POINT{200, 0});
    EXPECT_EQ(h->GetHandleCursor(TRUE), 2015);
    h->m_mode = 4;
    h->m_hit = 13;
    EXPECT_EQ(h->GetHandleCursor(FALSE), 0);
}

TEST_F(Handles, DrawingTwiceLeavesNothingInEveryMode) {
    for (int mode = 0; mode < 4; mode++) {
        for (int selected = 0; selected < 2; selected++) {
            const std::vector<uint32_t> before = view.Pixels();
            KPTR<MA_HANDLE> h = Make(mode, Box(-1, 1, 1, -1), selected);
            h->Draw(view.dc, view.GetVisibleRect());
            EXPECT_EQ(h->m_gripsDrawn, 1);
            EXPECT_EQ(h->m_drawn, 1);
            EXPECT_GT(view.Changed(), 0) << mode;
            h->DrawXor(&view);
            EXPECT_EQ(h->m_gripsDrawn, 0);
            EXPECT_EQ(h->m_drawn, 0);
            EXPECT_TRUE(view.Pixels() == before) << "mode " << mode << " selected " << selected;
        }
    }
    // A drag's outline goes the same way: erased, what is left is the picture.
    KPTR<MA_HANDLE> h = Make(0);
    h->Draw(view.dc, view.GetVisibleRect());
    h->HitTest(POINT{100, 75});
    h->MoveTo(&view, 100, 75, 110, 80, FALSE);
    h->MoveTo(&view, 100, 75, 120, 60, FALSE);
    EXPECT_EQ(h->m_gripsDrawn, 0);
    EXPECT_EQ(h->m_outlineDotted, 1);
    h->DrawXor(&view);
    EXPECT_EQ(view.Changed(), 0);
}

TEST_F(Handles, DragsGiveMovesScalesAndPins) {
    // Holding the control key on the top edge moves only vertically.
    KPTR<MA_HANDLE> h = Make(0);
    ASSERT_EQ(h->HitTest(POINT{85, 51}), 2);
    h->MoveTo(&view, 85, 51, 110, 26, TRUE);
    EXPECT_DOUBLE_EQ(h->m_moveX, 0);
    EXPECT_DOUBLE_EQ(h->m_moveY, 1);
    EXPECT_DOUBLE_EQ(h->m_working.ty, 1);
    h->MoveTo(&view, 85, 51, 110, 26, FALSE);
    EXPECT_DOUBLE_EQ(h->m_moveX, 1);

    // A corner scales about the opposite one, which stays put; control keeps the aspect.
    h = Make(0);
    ASSERT_EQ(h->HitTest(POINT{130, 45}), 6);
    h->MoveTo(&view, 130, 45, 155, 70, FALSE);  // one unit right, one down
    EXPECT_DOUBLE_EQ(h->m_scaleX, 1.5);
    EXPECT_DOUBLE_EQ(h->m_scaleY, 0.5);
    D2POINT sw;
    sw.x = -1;
    sw.y = -1;
    sw.Transform(h->m_working.GetMatrix());
    EXPECT_NEAR(sw.x, -1, 1e-9);
    EXPECT_NEAR(sw.y, -1, 1e-9);
    h->MoveTo(&view, 130, 45, 155, 70, TRUE);
    EXPECT_DOUBLE_EQ(h->m_scaleX, 0.5);
    EXPECT_DOUBLE_EQ(h->m_scaleY, 0.5);
    h->MoveTo(&view, 130, 45, 50, 45, FALSE);  // past the left edge
    EXPECT_DOUBLE_EQ(h->m_scaleX, 0);
    EXPECT_DOUBLE_EQ(h->m_scaleY, 0);

    // The top-middle grip dragged down past the bottom edge clamps the height at 0.
    h = Make(0);
    ASSERT_EQ(h->HitTest(POINT{100, 45}), 9);
    h->MoveTo(&view, 100, 45, 100, 120, FALSE);
    EXPECT_DOUBLE_EQ(h->m_scaleY, 0);
    EXPECT_DOUBLE_EQ(h->m_scaleX, 1);

    // Skew mode reports the displacement along the dragged side as well.
    h = Make(3);
    ASSERT_EQ(h->HitTest(POINT{130, 75}), 11);
    h->MoveTo(&view, 130, 75, 143, 75, FALSE);
    EXPECT_DOUBLE_EQ(h->m_skewAmount, 0.52);
    EXPECT_DOUBLE_EQ(h->m_scaleX, 1.26);
    ASSERT_EQ(h->HitTest(POINT{70, 75}), 12);
    h->MoveTo(&view, 70, 75, 83, 75, FALSE);
    EXPECT_DOUBLE_EQ(h->m_skewAmount, -0.52);
    EXPECT_DOUBLE_EQ(h->m_scaleX, 0.74);

    h->ResetHandles();
    EXPECT_DOUBLE_EQ(h->m_scaleX, 1);
    EXPECT_DOUBLE_EQ(h->m_skewAmount, 0);
}

TEST_F(Handles, RotationIsTheAngleAboutTheOriginInHundredths) {
    KPTR<MA_HANDLE> h = Make(2);
    ASSERT_EQ(h->HitTest(POINT{100, 75}), 13);
    // From (1, 0) to (cos a, sin a) about the origin.
    const double a = 12.346 * 3.14159265358979323846 / 180;
    const int x1 = 100 + static_cast<int>(std::lround(2000 * std::cos(a)));
    const int y1 = 75 - static_cast<int>(std::lround(2000 * std::sin(a)));
    h->MoveTo(&view, 2100, 75, x1, y1, FALSE);
    EXPECT_DOUBLE_EQ(std::fabs(h->m_rotation), 12.35);
    h->MoveTo(&view, 2100, 75, x1, 150 - y1, FALSE);
    EXPECT_DOUBLE_EQ(std::fabs(h->m_rotation), 12.35);
    // The outline turns the way the mouse went: the corner (1, 0) follows it.
    h->MoveTo(&view, 2100, 75, x1, y1, FALSE);
    D2POINT p;
    p.x = 1;
    p.y = 0;
    p.Transform(h->m_working.GetMatrix());
    EXPECT_GT(h->m_rotation, 0);
    EXPECT_GT(p.y, 0);

    // The top-right grip slants the box: dragged to the right, its top edge follows.
    h = Make(2);
    ASSERT_EQ(h->HitTest(POINT{130, 45}), 6);
    h->MoveTo(&view, 130, 45, 155, 45, FALSE);
    D2POINT corners[2];
    corners[0].x = 1, corners[0].y = 1;    // top right
    corners[1].x = -1, corners[1].y = -1;  // bottom left
    for (D2POINT& c : corners)
        c.Transform(h->m_working.GetMatrix());
    EXPECT_NEAR(std::fabs(h->m_cornerSkew), 26.57, 0.01);
    EXPECT_GT(corners[0].x, 1.5);
    // The bottom-left corner stays where it was.
    EXPECT_NEAR(corners[1].x, -1, 1e-9);
    EXPECT_NEAR(corners[1].y, -1, 1e-9);
}

}  // namespace

// ---- markers of letters and fields --------------------------------------------------------------

TEST_F(Markers, TabStopsSitAlongTheRulerInPerMille) {
    KPTR<TABLIST> list(new TABLIST);
    list->m_stops = {{TAB_LEFT, 0}, {TAB_RIGHT, 100}, {TAB_LEFT, 33.36}};
    // The ruler from x 0 to 1000 pixels along a straight bottom edge: per mille is a pixel.
    D4MATRIX wide;
    wide.m00 = 1000;
    wide.m11 = -1000;
    wide.m31 = 500;
    KPTR<MA_TABLIST> ruler(new MA_TABLIST(Box(0, 0.02, 1, 0), Identity(), 0, list));
    ruler->Place(wide);
    ASSERT_EQ(ruler->m_quad.p0.x, 0);
    ASSERT_EQ(ruler->m_quad.p1.x, 1000);
    MARKER_RECORDER rec(view.dc);
    ruler->Draw(view.dc, view.GetVisibleRect());
    // Left stops: up from the bottom, then half the height to the right; right stops to the left.
    const std::vector<std::string> want = {"pen white",           "line 0,500-0,480",     "line 0,480-10,480",
                                           "line 1000,500-1000,480", "line 990,480-1000,480", "line 334,500-334,480",
                                           "line 334,480-344,480"};
    EXPECT_EQ(rec.calls, want);

    // Without stops nothing is drawn.
    rec.calls.clear();
    KPTR<MA_TABLIST> none(new MA_TABLIST(Box(0, 0.02, 1, 0), Identity(), 0, new TABLIST));
    none->Place(wide);
    none->Draw(view.dc, view.GetVisibleRect());
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Markers, TabStopKindsDrawTheirOwnBrackets) {
    KPTR<TABLIST> list(new TABLIST);
    list->m_stops = {{TAB_CENTER, 50}};
    D4MATRIX wide;
    wide.m00 = 1000;
    wide.m11 = -1000;
    wide.m31 = 500;
    KPTR<MA_TABLIST> ruler(new MA_TABLIST(Box(0, 0.02, 1, 0), Identity(), 0, list));
    ruler->Place(wide);
    MARKER_RECORDER rec(view.dc);
    ruler->Draw(view.dc, view.GetVisibleRect());
    const std::vector<std::string> centre = {"pen white", "line 495,480-495,500", "line 505,480-505,500",
                                             "line 495,480-505,480"};
    EXPECT_EQ(rec.calls, centre);
    list->m_stops = {{TAB_DECIMAL, 50}};
    KPTR<MA_TABLIST> decimal(new MA_TABLIST(Box(0, 0.02, 1, 0), Identity(), 0, list));
    decimal->Place(wide);
    rec.calls.clear();
    decimal->Draw(view.dc, view.GetVisibleRect());
    const std::vector<std::string> point = {"pen white", "line 495,490-495,500", "line 500,480-500,490",
                                            "line 505,490-505,500", "line 495,490-505,490"};
    EXPECT_EQ(rec.calls, point);
}

TEST_F(Markers, ATabRulerDiffersOnceItsListGainedAStop) {
    KPTR<TABLIST> list(new TABLIST);
    list->m_stops = {{TAB_LEFT, 25}};
    KPTR<MA_TABLIST> before(new MA_TABLIST(Box(0, 0.1, 4, 0), Identity(), 0, list));
    KPTR<MA_TABLIST> same(new MA_TABLIST(Box(0, 0.1, 4, 0), Identity(), 0, list));
    EXPECT_TRUE(before->IsEqual(same));
    // The marker holds its own copy: the field's list changing does not change it.
    list->m_stops.push_back({TAB_RIGHT, 75});
    EXPECT_EQ(before->m_tablist->GetCount(), 1);
    KPTR<MA_TABLIST> after(new MA_TABLIST(Box(0, 0.1, 4, 0), Identity(), 0, list));
    EXPECT_FALSE(before->IsEqual(after));
    // Another kind with the same box and matrix is never equal.
    KPTR<MA_FIELD> frame(new MA_FIELD(Box(0, 0.1, 4, 0), Identity(), 0));
    EXPECT_FALSE(before->IsEqual(frame));
}

// A current field of the box (-4, 3, 4, -3) in a title document, in a mono-spaced test font.
class TextMarkers : public Markers {
protected:
    void SetUp() override {
        Markers::SetUp();
        undoer = get_undoer();
        ASSERT_EQ(undoer->Enable(), 0);
        SetDocManager(new DOC_MANAGER);
        TARSO_APP::RegisterDocTemplates();
        doc = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(-6, 1, CHANNEL_A, TRUE));
        SetCurrentKgenDoc(doc);
        ASSERT_EQ(GetCurrentKgenDoc(), doc);
        KVAL result;
        kval_copy(eval_command_text("font typeface=\"DejaVu Sans Mono\" size=2"), &result);
        font = dynamic_cast<FONT*>(result.Object());
        ASSERT_TRUE(font);
        ASSERT_GT(font->GetTypefaceSpaceWidth(), 0) << "the test face is missing";
        if (STYLE_DOC* style = GetStyleDoc())
            style->SetStyle(font, style->GetLook());
        field = cmd_field(new FBOX(-4, 3, 4, -3), nullptr, nullptr, font, nullptr, nullptr, JUST_OFF, JUST_OFF,
                          4.0, 1, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        doc->SetCurrentObject(field);
        view.doc = doc;
        saved = *GetPreference();
        savedTablist = GetCurrentTablist();
    }
    void TearDown() override {
        // Selecting a field made its tab list the current one: the next test starts from the old.
        SetCurrentTablist(savedTablist);
        savedTablist = nullptr;
        PREFERENCE* p = GetPreference();
        p->m_ibeam = saved.m_ibeam;
        p->m_textCursor = saved.m_textCursor;
        p->m_fieldBox = saved.m_fieldBox;
        p->m_tabStops = saved.m_tabStops;
        p->m_hardReturn = saved.m_hardReturn;
        view.doc = nullptr;
        undoer->Disable();
        SetDocManager(nullptr);
        k_unwind_frames(3);
        Markers::TearDown();
    }
    std::vector<LETTER*> Letters() {
        field->UpdateLayout();
        std::vector<LETTER*> out;
        for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next())
            out.push_back(l);
        return out;
    }
    D4MATRIX WorldOf(DNODE* node) {
        D4MATRIX m;
        node->GetWorldMatrix(m);
        if (auto* letter = dynamic_cast<LETTER*>(node)) {
            D4MATRIX world;
            letter->GetMatrix().Product(world, m);
            return world;
        }
        return m;
    }
    struct SAVED_PREFERENCES {
        int m_ibeam, m_textCursor, m_fieldBox, m_tabStops, m_hardReturn;
        SAVED_PREFERENCES& operator=(const PREFERENCE& p) {
            m_ibeam = p.m_ibeam, m_textCursor = p.m_textCursor, m_fieldBox = p.m_fieldBox;
            m_tabStops = p.m_tabStops, m_hardReturn = p.m_hardReturn;
            return *this;
        }
    } saved{};
    KPTR<TABLIST> savedTablist;
    UNDOER* undoer = nullptr;
    KGEN_DOC* doc = nullptr;
    KPTR<FONT> font;
    FIELD* field = nullptr;
};

TEST_F(TextMarkers, LetterMarkersTakeTheLettersCellAndTheTypefacesHeights) {
    field->SetText("ab\n");
    const std::vector<LETTER*> letters = Letters();
    ASSERT_EQ(letters.size(), 3u);
    LETTER* a = letters[0];
    ASSERT_GT(a->m_advance, 0);

    // The outline of the letter: its advance (less the centring of a mono-spaced cell), up to the
    // cap height, where the letter is in the world.
    KPTR<MA_QUAD> quad(new MA_QUAD(a));
    EXPECT_DOUBLE_EQ(quad->m_box.left, 0);
    EXPECT_DOUBLE_EQ(quad->m_box.bottom, 0);
    EXPECT_DOUBLE_EQ(quad->m_box.top, font->GetTypefaceCapHeight());
    EXPECT_DOUBLE_EQ(quad->m_box.right, a->m_advance - 2 * a->m_centerOffset);
    EXPECT_TRUE(quad->m_nodeMatrix.IsEqual(WorldOf(a)));
    // The second letter's outline stands one cell to the right of the first's.
    KPTR<MA_QUAD> next(new MA_QUAD(letters[1]));
    quad->Place(view.GetViewMatrix());
    next->Place(view.GetViewMatrix());
    EXPECT_GE(next->m_placedBox.left, quad->m_placedBox.right - 1e-9);
    EXPECT_NEAR(next->m_placedBox.left - quad->m_placedBox.left, letters[1]->m_x - a->m_x, 1e-9);

    // The newline symbol: up to the x-height; left to right.
    KPTR<MA_NEWLINE> newline(new MA_NEWLINE(letters[2]));
    EXPECT_DOUBLE_EQ(newline->m_box.top, font->GetTypefaceXHeight());
    EXPECT_LT(newline->m_box.top, quad->m_box.top);
    EXPECT_EQ(newline->m_rightToLeft, 0);
    EXPECT_EQ(newline->m_reusable, 0);

    // The I-beam: a quarter of the style font's cap height wide, centred on the letter's origin.
    KPTR<MA_IBEAM> beam(new MA_IBEAM(a));
    const double h = font->GetTypefaceCapHeight();
    EXPECT_DOUBLE_EQ(beam->m_box.left, -h / 8);
    EXPECT_DOUBLE_EQ(beam->m_box.right, h / 8);
    EXPECT_DOUBLE_EQ(beam->m_box.top, h);

    // A letter without a font keeps an all-zero box.
    KPTR<LETTER> bare(new LETTER);
    KPTR<MA_QUAD> empty(new MA_QUAD(bare));
    KPTR<MA_NEWLINE> emptyNewline(new MA_NEWLINE(bare));
    for (MARKER* m : {static_cast<MARKER*>(empty), static_cast<MARKER*>(emptyNewline)}) {
        EXPECT_EQ(m->m_box.left, 0);
        EXPECT_EQ(m->m_box.top, 0);
        EXPECT_EQ(m->m_box.right, 0);
        EXPECT_EQ(m->m_box.bottom, 0);
    }
}

TEST_F(TextMarkers, TabSymbolsTakeTheKindOfTheirStopOrOfTheirCode) {
    KPTR<TABLIST> list(new TABLIST);
    list->m_stops = {{TAB_CENTER, 20}, {TAB_RIGHT, 40}, {TAB_DECIMAL, 60}};
    field->SetTablist(list);
    // Three tabs, then the alignment letters centre row (5), right (2), decimal (3) and left (11).
    field->SetText("\ta\tb\tc\x05\x02\x03\x0b");
    std::vector<int> kinds;
    for (LETTER* l : Letters())
        if (l->Is(LF_TABLIKE))
            kinds.push_back(KPTR<MA_TAB>(new MA_TAB(l))->m_tabKind);
    EXPECT_EQ(kinds, (std::vector<int>{TAB_CENTER, TAB_RIGHT, TAB_DECIMAL, TAB_CENTER, TAB_RIGHT, TAB_DECIMAL, TAB_LEFT}));

    // The bracket of a left-to-right tab lies before its start point, an x-height high.
    LETTER* tab = Letters()[0];
    KPTR<MA_TAB> symbol(new MA_TAB(tab));
    const double x = font->GetTypefaceXHeight();
    EXPECT_NEAR(symbol->m_box.right - symbol->m_box.left, 0.25 * x, 1e-9);
    EXPECT_NEAR(symbol->m_box.top - symbol->m_box.bottom, x, 1e-9);
    EXPECT_LT(symbol->m_box.right, 0);
}

TEST_F(TextMarkers, TheRulerOfAFieldIsAThinBandAtTheBottomOfItsBox) {
    KPTR<TABLIST> list(new TABLIST);
    list->m_stops = {{TAB_LEFT, 50}};
    field->SetTablist(list);
    KPTR<MA_TABLIST> ruler(new MA_TABLIST(field));
    const CANVAS& canvas = CANVAS::Current();
    EXPECT_DOUBLE_EQ(ruler->m_box.bottom, -3);
    EXPECT_DOUBLE_EQ(ruler->m_box.top, -3 + (canvas.top - canvas.bottom) / 50);
    EXPECT_DOUBLE_EQ(ruler->m_box.right, 4);
    EXPECT_EQ(ruler->m_tablist->GetCount(), 1);
    EXPECT_NE(ruler->m_tablist.Get(), list.Get());
    EXPECT_TRUE(ruler->IsEqual(KPTR<MA_TABLIST>(new MA_TABLIST(field))));
}

TEST_F(TextMarkers, AHandleFramesTheMarkedLettersOfAField) {
    field->SetText("abcd");
    std::vector<LETTER*> letters = Letters();
    // Without a marked letter the handle frames the field's box.
    {
        std::vector<std::string> traces;
        set_debug_sink([&traces](const char* text) { traces.emplace_back(text); });
        KPTR<MA_HANDLE> handle(new MA_HANDLE(field));
        set_debug_sink(nullptr);
        EXPECT_DOUBLE_EQ(handle->m_box.right, 4);
        EXPECT_DOUBLE_EQ(handle->m_box.top, 3);
        EXPECT_TRUE(std::find(traces.begin(), traces.end(), "MA_HANDLE::MA_HANDLE(): No marked letter\n") != traces.end());
    }
    letters[1]->m_selected = letters[2]->m_selected = TRUE;
    doc->m_selectedCount = 2;
    WRECT marked;
    ASSERT_EQ(field->GetSelectionBounds(&marked), 0);
    KPTR<MA_HANDLE> handle(new MA_HANDLE(field));
    EXPECT_TRUE(handle->m_box.IsEqual(marked));
    EXPECT_GT(handle->m_box.left, letters[0]->m_x);
    EXPECT_LT(handle->m_box.right, letters[3]->m_x + letters[3]->m_advance);
    EXPECT_TRUE(handle->m_frameMatrix.IsEqual(WorldOf(field)));
    // Its origin is the first marked letter's place.
    EXPECT_DOUBLE_EQ(handle->m_initial.ox, letters[1]->m_tx + letters[1]->m_x);
    EXPECT_DOUBLE_EQ(handle->m_initial.oy, letters[1]->m_ty + letters[1]->m_y);

    // Drawn twice in XOR, it leaves nothing, in the rotate mode with its pivot mark too.
    for (int mode : {0, 2}) {
        view.mode = mode;
        KPTR<MA_HANDLE> h(new MA_HANDLE(field));
        h->m_view = &view;
        h->Place(view.GetViewMatrix());
        const std::vector<uint32_t> before = view.Pixels();
        h->Draw(view.dc, view.GetVisibleRect());
        EXPECT_GT(view.Changed(), 0) << mode;
        h->DrawXor(&view);
        EXPECT_TRUE(view.Pixels() == before) << mode;
    }
}

TEST_F(TextMarkers, TheTreeWalkShowsTextMarkersByThePreferencesAndKeepsThemWhileUnchanged) {
    KPTR<TABLIST> list(new TABLIST);
    list->m_stops = {{TAB_LEFT, 50}};
    field->SetTablist(list);
    field->SetText("ab\tc\n");
    std::vector<LETTER*> letters = Letters();
    field->SetCursorLetter(letters[0]);
    auto kinds = [](const MARKER_SET& set) {
        std::vector<std::string> out;
        for (const KPTR<MARKER>& m : set.GetMarkers())
            out.emplace_back(m->GetRuntimeClass()->m_lpszClassName);
        std::sort(out.begin(), out.end());
        return out;
    };
    PREFERENCE* p = GetPreference();
    // By default: the text cursor only.
    p->m_fieldBox = p->m_tabStops = p->m_hardReturn = 0;
    p->m_textCursor = p->m_ibeam = 1;
    {
        MARKER_SET set(&view);
        set.Rebuild();
        EXPECT_EQ(kinds(set), (std::vector<std::string>{"MA_IBEAM", "MA_SAFE"}));
    }
    // Everything on, a letter marked: frame, ruler, cursor, tab and newline symbols, the hatching
    // of the marked letter and the handle over it.
    p->m_fieldBox = p->m_tabStops = p->m_hardReturn = 1;
    letters[1]->m_selected = TRUE;
    doc->m_selectedCount = 1;
    MARKER_SET set(&view);
    set.Rebuild();
    EXPECT_EQ(kinds(set), (std::vector<std::string>{"MA_FIELD", "MA_HANDLE", "MA_IBEAM", "MA_MARKED", "MA_NEWLINE",
                                                     "MA_SAFE", "MA_TAB", "MA_TABLIST"}));
    ASSERT_TRUE(set.GetActiveHandle());
    EXPECT_EQ(set.GetActiveHandle()->GetNode(), field);
    set.InvalidateMarkers(nullptr);
    std::vector<MARKER*> first;
    for (const KPTR<MARKER>& m : set.GetMarkers())
        first.push_back(m);

    // Rebuilt unchanged, every marker stays the same object and nothing is stale.
    set.Rebuild();
    std::vector<MARKER*> again;
    for (const KPTR<MARKER>& m : set.GetMarkers())
        again.push_back(m);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(IsRectEmpty(&set.GetStaleRect()));

    // The quadrilateral stands in for the I-beam when the preference asks for it and nothing is
    // marked.
    letters[1]->m_selected = FALSE;
    doc->m_selectedCount = 0;
    p->m_ibeam = 0;
    set.Rebuild();
    set.Draw(nullptr);
    EXPECT_EQ(kinds(set), (std::vector<std::string>{"MA_FIELD", "MA_NEWLINE", "MA_QUAD", "MA_SAFE", "MA_TAB",
                                                     "MA_TABLIST"}));
}

TEST_F(TextMarkers, ASmallSingleBlockOfMarkedLettersIsShownByTheHandleAlone) {
    field->SetText("abcd");
    std::vector<LETTER*> letters = Letters();
    auto count = [](const MARKER_SET& set, const char* kind) {
        return std::count_if(set.GetMarkers().begin(), set.GetMarkers().end(), [kind](const KPTR<MARKER>& m) {
            return std::string(m->GetRuntimeClass()->m_lpszClassName) == kind;
        });
    };
    struct CASE {
        const char* what;
        double canvasHeight;
        std::vector<int> marked;
        long hatched;
    } cases[] = {
        // Letters of 1.2 by 3 units: a tenth of a 60-unit canvas takes two, not of a 6-unit one.
        {"one block, small", 60, {1, 2}, 0},
        {"one block, large", 6, {1, 2}, 2},
        {"two blocks", 60, {0, 2}, 2},
    };
    for (const CASE& c : cases) {
        CANVAS::Current().Set(c.canvasHeight, 4.0 / 3);
        for (LETTER* l : letters)
            l->m_selected = FALSE;
        for (int i : c.marked)
            letters[static_cast<size_t>(i)]->m_selected = TRUE;
        doc->m_selectedCount = static_cast<int>(c.marked.size());
        MARKER_SET set(&view);
        set.Rebuild();
        EXPECT_EQ(count(set, "MA_MARKED"), c.hatched) << c.what;
        EXPECT_EQ(count(set, "MA_HANDLE"), 1) << c.what;
    }
}
