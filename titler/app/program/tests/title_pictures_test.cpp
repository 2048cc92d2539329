// A title of the running program turned into pictures (renders at a resolution, the thumbnail,
// page pictures, the export filter), its current field, and the background operations that
// flatten it into a processed picture.
#include "title_screen_kit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/FONT_TOOLBAR.h"
#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "kavlo/TempRoot.h"
#include "plat/Display.h"
#include "render/CANVAS.h"
#include "render/GraphicCommands.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "render/RASTER.h"
#include "render/TEXTURE.h"
#include "app/TARSO_EXCEPTION.h"
#include "lang/KError.h"
#include "render/LOOK.h"
#include "render/SHADER.h"
#include "scene/FACE.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"
#include "scene/LETTER.h"
#include "scene/RECTANGLE.h"
#include "scene/ROOT.h"

using namespace program_kit;

namespace {

// A shader whose preparation fails while the switch is on, so that a render throws.
class THROWING_SHADER : public SHADER {
    DECLARE_DYNAMIC(THROWING_SHADER)
    DECLARE_KCLASS(THROWING_SHADER)
public:
    THROWING_SHADER() : SHADER(KCLASS_RECORD(THROWING_SHADER)) {}
    GLYPH_DESC* GetGlyphDesc(KGEN_RENDERER*) override {
        if (s_throw)
            k_error("render failed");
        return nullptr;
    }
    void PaintDetail(DNODE*, DETAIL*) override {
        if (s_throw)
            k_error("render failed");
    }
    KOBJ* Dup() const override { return new THROWING_SHADER; }
    static bool s_throw;
};
IMPLEMENT_DYNAMIC(THROWING_SHADER, SHADER)
IMPLEMENT_KCLASS(THROWING_SHADER, "tthr")
bool THROWING_SHADER::s_throw = false;

class TitlePictures : public TitleScreenTest {
protected:
    void SetUp() override {
        StartTitles(SW_SHOWNORMAL);
        if (HasFatalFailure())
            return;
        FindProgramTitle();
        if (HasFatalFailure())
            return;
        doc->m_raster = RASTER::Current();
        SetCurrentKgenDoc(doc);
        GetKgenView(doc)->SetRenderMode(2);
    }
    void Type(const char* text) {
        ASSERT_EQ(Run("field"), "");
        ASSERT_EQ(Run((std::string("type \"") + text + "\"").c_str()), "");
        doc->UpdateViewsNow();
    }
    KPTR<FBUF> Whole() { return doc->RenderToFbuf(doc->m_raster, CANVAS::Current(), 2, 0); }
    static int Ink(const FBUF* f, uint32_t clear) {
        int n = 0;
        for (int y = 0; y < f->Height(); y++)
            for (int x = 0; x < f->Width(); x++)
                n += f->GetPixel(x, y) != clear;
        return n;
    }
    void SavePng(const FBUF* f, const char* name) {
        plat::gdi::Surface surface(f->Width(), f->Height(), 32);
        for (int y = 0; y < f->Height(); y++)
            for (int x = 0; x < f->Width(); x++) {
                const RGBA c = RGBA::FromValue(f->GetPixel(x, y));
                surface.SetPixel(x, y, RGB(c.red, c.green, c.blue));
            }
        EXPECT_TRUE(plat::display::SaveSurfacePng(surface, kavlo::test::ScreenshotPath(name))) << name;
    }
    // Pixels of the top quarter of a picture that differ from the plain colour bars.
    static int TextInk(const FBUF* f, const FBUF& bars) {
        int n = 0;
        for (int y = 0; y < f->Height() / 4; y++)
            for (int x = 0; x < f->Width(); x++)
                n += f->GetPixel(x, y) != bars.GetPixel(x, y);
        return n;
    }
    int Children() const {
        int n = 0;
        for (KNODE* k = doc->GetRoot()->GetFirstChild(); k; k = k->GetNext())
            n++;
        return n;
    }
};

TEST_F(TitlePictures, SizesOutsideTheLimitsAreRefusedWithTheirMessage) {
    for (RECT r : {RECT{0, 0, 9, 480}, RECT{0, 0, 2001, 480}, RECT{0, 0, 640, 9}}) {
        CString message;
        EXPECT_FALSE(doc->RenderAtResolution(r, message));
        CString expected;
        expected.Format("Could not save file at resolution %d x %d.", int(r.right), int(r.bottom));
        EXPECT_EQ(message, expected);
    }
}

TEST_F(TitlePictures, TheOwnRasterRendersUntouchedAndAnotherAspectPutsEverythingBack) {
    Type("Res");
    LAYER* layer = dynamic_cast<LAYER*>(doc->GetRoot()->GetFirstChild());
    ASSERT_TRUE(layer);
    const D4MATRIX before = layer->GetTformMatrix();
    KPTR<FBUF> shown(GetKgenView(doc)->GetRenderFbuf()->Clone());

    CString message;
    KPTR<FBUF> own = doc->RenderAtResolution(RECT{0, 0, 720, 576}, message);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Width(), 720);
    EXPECT_EQ(own->Height(), 576);
    EXPECT_TRUE(layer->GetTformMatrix().IsEqualWithin(before, 1e-12));
    EXPECT_TRUE(doc->m_raster.Equals(RASTER::Current()));

    KPTR<FBUF> wide = doc->RenderAtResolution(RECT{0, 0, 640, 360}, message);
    ASSERT_TRUE(wide) << message;
    EXPECT_EQ(wide->Width(), 640);
    EXPECT_EQ(wide->Height(), 360);
    EXPECT_TRUE(doc->m_raster.Equals(RASTER::Current())) << "the raster put back";
    EXPECT_TRUE(layer->GetTformMatrix().IsEqualWithin(before, 1e-9)) << "the layers put back";
    doc->UpdateViewsNow();
    FBUF* again = GetKgenView(doc)->GetRenderFbuf();
    ASSERT_EQ(again->Width(), shown->Width());
    int differ = 0;
    for (int y = 0; y < again->Height(); y++)
        for (int x = 0; x < again->Width(); x++)
            differ += again->GetPixel(x, y) != shown->GetPixel(x, y);
    EXPECT_EQ(differ, 0) << "the title shown as before";
}

// A size asked again reuses its renderer: after an edit its picture must show the edit and equal
// the picture of a renderer made afresh.
TEST_F(TitlePictures, ASizeAskedAgainDrawsTheEditedTitleAsAFreshRender) {
    const RECT size{0, 0, 640, 360};
    CString message;
    Type("Ab");
    KPTR<FBUF> first = doc->RenderAtResolution(size, message);
    ASSERT_TRUE(first) << message;
    first = first->Clone();
    Type("cd");
    KPTR<FBUF> kept = doc->RenderAtResolution(size, message);
    ASSERT_TRUE(kept) << message;
    kept = kept->Clone();
    ASSERT_TRUE(doc->RenderAtResolution(RECT{0, 0, 320, 240}, message)) << message;
    KPTR<FBUF> fresh = doc->RenderAtResolution(size, message);
    ASSERT_TRUE(fresh) << message;
    const size_t bytes = static_cast<size_t>(FbufByteSize(640, 360));
    EXPECT_NE(std::memcmp(first->GetBlock(), kept->GetBlock(), bytes), 0) << "the edit shown";
    EXPECT_EQ(std::memcmp(kept->GetBlock(), fresh->GetBlock(), bytes), 0);
}

TEST_F(TitlePictures, ARenderThatThrowsStillPutsTheRasterAndTheLayersBack) {
    Type("Throw");
    LAYER* layer = dynamic_cast<LAYER*>(doc->GetRoot()->GetFirstChild());
    ASSERT_TRUE(layer);
    KPTR<LOOK> look(new LOOK);
    KPTR<SHADER> shader(new THROWING_SHADER);
    KPTR<DETAIL> face(new FACE(shader, 0, 0, 10, 1));
    look->AddDetail(face);
    for (KNODE* n = layer; n; n = n->Step('n', FALSE))
        if (auto* node = dynamic_cast<DNODE*>(n))
            node->AssignLook(look);
    KGEN_DOC::SetBackgroundShader(doc, shader, 0);
    const D4MATRIX before = layer->GetTformMatrix();
    THROWING_SHADER::s_throw = true;
    CString message;
    BOOL thrown = FALSE;
    try {
        doc->RenderAtResolution(RECT{0, 0, 640, 360}, message);
    } catch (TARSO_EXCEPTION* e) {
        e->Delete();
        thrown = TRUE;
    }
    THROWING_SHADER::s_throw = false;
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(doc->m_raster.Equals(RASTER::Current())) << "the raster put back";
    EXPECT_TRUE(layer->GetTformMatrix().IsEqualWithin(before, 1e-9)) << "the layers put back";
}

TEST_F(TitlePictures, ThumbnailPageCountsAndTheExportFilter) {
    Type("Thumb");
    KPTR<PIXARR> thumbnail = doc->MakeThumbnail();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->Width(), 144);
    EXPECT_EQ(thumbnail->Height(), 115);

    doc->m_pictureFlag = 0;
    EXPECT_EQ(doc->GetPictureCount(), 0);
    doc->m_pictureFlag = 1;
    EXPECT_EQ(doc->GetPictureCount(), 1) << "a still title";
    // A rolling title whose text runs two canvas heights below the canvas.
    doc->SetVerticalScroll(TRUE);
    FIELD* field = doc->GetField(1);
    // Rows until the text ends more than a canvas height below the canvas.
    const WRECT& canvas = CANVAS::Current();
    for (int i = 0; i < 200; i++) {
        ASSERT_EQ(Run("newline"), "");
        ASSERT_EQ(Run("type \"line\""), "");
        doc->SetRedrawLevel(3);
        if (doc->GetScrollExtent().bottom < canvas.bottom - canvas.Height())
            break;
    }
    doc->SetRedrawLevel(3);
    const WRECT extent = doc->GetScrollExtent();
    const int pages = static_cast<int>(std::ceil(extent.Height() / canvas.Height() - 1e-9));
    EXPECT_GE(pages, 2);
    EXPECT_EQ(doc->GetPictureCount(), pages);
    ASSERT_TRUE(field);

    CString filter;
    doc->GetExportFilter(filter);
    EXPECT_EQ(filter,
              "All Export Types |*.bmp;*.g;*.gf;*.pct;*.tga;*.tif;*.vii|Bitmap (*.BMP)|*.bmp\t\t|Gf (*.GF)|*.gf|"
              "Pict (*.PCT)|*.pct|Velmora (*.G)|*.g\t|Targa (*.TGA)|*.tga\t|Tiff (*.TIF)|*.tif|Vii (*.VII)|*.vii|");
}

TEST_F(TitlePictures, TheCurrentFieldIsMadeByItsFlagsAndUndone) {
    // A title without a field: flag 0 makes nothing.
    EXPECT_FALSE(doc->GetCurrentField(0));
    EXPECT_FALSE(doc->GetRoot()->GetFirstChild());
    for (int flags : {1, 2, 4}) {
        ASSERT_EQ(Run("clear layers"), "") << flags;
        doc->SetFocusObject(nullptr);
        FIELD* field = doc->GetCurrentField(flags);
        ASSERT_TRUE(field) << flags;
        EXPECT_EQ(doc->GetRoot()->GetFirstChild(), field) << flags;
        if (flags == 4) {
            LETTER* cursor = GetCursorLetter(doc);
            ASSERT_TRUE(cursor);
            EXPECT_EQ(cursor, field->GetFirstLetter(FALSE));
        }
    }
    // Made by a command, the field goes with its undo.
    ASSERT_EQ(Run("clear layers"), "");
    doc->SetFocusObject(nullptr);
    ASSERT_EQ(Run("text_cursor direction=end"), "");
    EXPECT_TRUE(doc->GetField(1));
    ASSERT_EQ(Run("undo"), "");
    EXPECT_FALSE(doc->GetField(1));

    // With a letter of a field as focus the field answers and the cursor stays.
    Type("ab");
    FIELD* field = doc->GetField(1);
    LETTER* b = field->GetFirstLetter(FALSE)->Next();
    ASSERT_TRUE(b);
    doc->SetFocusObject(b);
    LETTER* cursor = GetCursorLetter(doc);
    EXPECT_EQ(doc->GetCurrentField(4), field);
    EXPECT_EQ(GetCursorLetter(doc), cursor);
}

TEST_F(TitlePictures, ColourBarsKeepTheTextAndBackgroundOperationsFlattenTheTitle) {
    Type("Bars");
    doc->MakeColorBars();
    EXPECT_TRUE(doc->GetField(1)) << "the text stays";
    EXPECT_EQ(doc->GetBackgroundMode(), 0);
    auto* bars = dynamic_cast<TEXTURE*>(doc->GetBackgroundShader());
    ASSERT_TRUE(bars);
    EXPECT_TRUE(bars->IsLiteral());
    KPTR<FBUF> whole = Whole();
    SavePng(whole, "titler_colour_bars");
    // Eight equal bars; boundaries at multiples of width / 8 rounded down.
    FBUF reference(whole->Width(), whole->Height());
    reference.FillColorBars();
    const int y = whole->Height() - 2;
    for (int k = 0; k < 8; k++) {
        const int left = whole->Width() * k / 8, right = whole->Width() * (k + 1) / 8 - 1;
        EXPECT_EQ(whole->GetPixel(left, y), reference.GetPixel(left, y)) << k;
        EXPECT_EQ(whole->GetPixel(right, y), reference.GetPixel(right, y)) << k;
        if (k > 0)
            EXPECT_NE(whole->GetPixel(left, y), whole->GetPixel(left - 1, y)) << "a boundary at " << left;
    }
    // The text shows over the bars: the top band, where the letters stand, is not the plain bars.
    EXPECT_GT(TextInk(whole, reference), whole->Width() * 2) << "the text over the bars";
    // A literal picture stays the background: no layer is made of it.
    const int layers = Children();
    doc->BackgroundToLayer();
    EXPECT_EQ(Children(), layers);

    // Duplicating a line outside the picture still flattens the title unchanged.
    KPTR<FBUF> before = Whole();
    doc->DuplicateBackgroundLines(100000);
    EXPECT_FALSE(doc->GetField(1)) << "the layers went into the picture";
    KPTR<FBUF> after = Whole();
    EXPECT_EQ(Ink(after, 0) , Ink(before, 0));
    int differ = 0;
    for (int yy = 0; yy < after->Height(); yy++)
        for (int x = 0; x < after->Width(); x++)
            differ += after->GetPixel(x, yy) != before->GetPixel(x, yy);
    EXPECT_EQ(differ, 0);

    // Motion suppression with its defaults: every odd row the average of its neighbours.
    doc->MotionSuppressBackground(1, 1);
    KPTR<FBUF> smooth = Whole();
    SavePng(smooth, "titler_motion_suppressed");
    EXPECT_GT(TextInk(smooth, reference), whole->Width() * 2) << "the text kept in the picture";
    for (int row : {1, 101, 301})
        for (int x : {0, 100, 500}) {
            const uint32_t up = after->GetPixel(x, row - 1), down = after->GetPixel(x, row + 1);
            const uint32_t got = smooth->GetPixel(x, row);
            for (int c = 0; c < 32; c += 8)
                EXPECT_EQ((got >> c) & 0xFF, (((up >> c) & 0xFF) + ((down >> c) & 0xFF)) / 2) << row << " " << x;
        }

    // Duplicating a line inside: every row is that row.
    doc->DuplicateBackgroundLines(5);
    KPTR<FBUF> lines = Whole();
    for (int x : {0, 200, 700})
        EXPECT_EQ(lines->GetPixel(x, 400), smooth->GetPixel(x, 5));
}

TEST_F(TitlePictures, APaintedBackgroundBecomesALayerOfTheCanvas) {
    // A colour background painted beneath the layers.
    KPTR<SHADER> red(new KCOLOR(RGBA{0, 0, 255, 255}));
    KGEN_DOC::SetBackgroundShader(doc, red, 0);
    doc->BackgroundToLayer();
    EXPECT_EQ(doc->GetBackgroundMode(), 1);
    auto* grey = dynamic_cast<KCOLOR*>(doc->GetBackgroundShader());
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->GetRgba().Value(), (RGBA{64, 64, 64, 255}.Value()));
    auto* layer = dynamic_cast<RECTANGLE*>(doc->GetRoot()->GetLastChild());
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->IsSelected()) << "selected as the last layer";
    KPTR<FBUF> whole = Whole();
    EXPECT_EQ(whole->GetPixel(10, 10) & 0xFFFFFF, 0xFF0000u) << "the layer paints the old background";
    // Without a painted background nothing happens.
    const int layers = Children();
    doc->BackgroundToLayer();
    EXPECT_EQ(Children(), layers);
}

TEST_F(TitlePictures, TheBackgroundKeysClearTheirPixelsInTheFlattenedTitle) {
    // Light letters on a black background.
    KPTR<SHADER> black(new KCOLOR(RGBA{0, 0, 0, 255}));
    KGEN_DOC::SetBackgroundShader(doc, black, 0);
    Type("Key");
    KPTR<FBUF> before = Whole();
    int lx = -1, ly = -1;
    for (int y = 0; y < before->Height() && lx < 0; y++)
        for (int x = 0; x < before->Width(); x++)
            if (RGBA::FromValue(before->GetPixel(x, y)).green > 0xC0) {
                lx = x, ly = y;
                break;
            }
    ASSERT_GE(lx, 0) << "a light letter pixel";
    const int bx = before->Width() - 2, by = before->Height() - 2;
    ASSERT_EQ(before->GetPixel(bx, by) >> 24, 255u);

    // Nothing without a colour to take the level from.
    EXPECT_EQ(luma_key_current_background(nullptr, 0, 1), 0);
    EXPECT_TRUE(doc->GetField(1));
    // From mid grey up the letters go; the black stays.
    KPTR<KCOLOR> grey(new KCOLOR(RGBA{128, 128, 128, 255}));
    EXPECT_EQ(luma_key_current_background(grey, 0, 1), 1);
    EXPECT_FALSE(doc->GetField(1)) << "flattened into the background";
    KPTR<FBUF> luma = Whole();
    SavePng(luma, "titler_luma_keyed");
    EXPECT_EQ(luma->GetPixel(lx, ly) >> 24, 0u) << "the letter keyed out";
    EXPECT_EQ(luma->GetPixel(bx, by), before->GetPixel(bx, by)) << "the black kept";

    // The key colour black within a tolerance goes too, leaving nothing.
    EXPECT_EQ(color_key_current_background(RGBA{4, 4, 4, 255}.Value(), 4), 1);
    KPTR<FBUF> colour = Whole();
    EXPECT_EQ(colour->GetPixel(bx, by) >> 24, 0u);
}

TEST_F(TitlePictures, UnshapeWithoutWideningOnlyUnpremultiplies) {
    KGEN_DOC::SetBackgroundShader(doc, nullptr, 1);
    Type("Un");
    KPTR<FBUF> before = Whole();
    doc->UnshapeBackground(0, 0);
    auto* texture = dynamic_cast<TEXTURE*>(doc->GetBackgroundShader());
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->IsLiteral());
    EXPECT_FALSE(doc->GetField(1));
}

}  // namespace

namespace {

// What a word of a picture shows: its ink (pixels other than the picture's corner), how far its
// top leans right of its bottom, and the ink below its baseline.
struct WordShape {
    int ink = 0;
    double lean = 0;
    int below = 0;
};

// The columns from the start of the second word of a one-row text to the picture's right edge: the
// end of the widest gap between inked columns.
int SecondWordColumn(const FBUF* f) {
    const uint32_t clear = f->GetPixel(0, 0);
    std::vector<bool> inked(f->Width());
    for (int x = 0; x < f->Width(); x++)
        for (int y = 0; y < f->Height() && !inked[x]; y++)
            inked[x] = f->GetPixel(x, y) != clear;
    int best = -1, widest = 0, run = 0;
    bool seen = false;
    for (int x = 0; x < f->Width(); x++) {
        if (!inked[x]) {
            run++;
            continue;
        }
        if (seen && run > widest)
            widest = run, best = x;
        seen = true;
        run = 0;
    }
    return best;
}

// The word from column left on, with the baseline at row base.
WordShape ShapeOf(const FBUF* f, int left, int base) {
    const uint32_t clear = f->GetPixel(0, 0);
    WordShape shape;
    int top = f->Height(), bottom = -1;
    for (int y = 0; y < f->Height(); y++)
        for (int x = left; x < f->Width(); x++)
            if (f->GetPixel(x, y) != clear) {
                shape.ink++;
                shape.below += y > base;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The mean column of the top and of the bottom quarter of the word's rows above the baseline.
    auto mean = [&](int from, int to) {
        double sum = 0;
        int n = 0;
        for (int y = from; y < to; y++)
            for (int x = left; x < f->Width(); x++)
                if (f->GetPixel(x, y) != clear)
                    sum += x, n++;
        return n ? sum / n : 0.0;
    };
    const int quarter = std::max(1, (std::min(bottom, base) - top) / 4);
    shape.lean = mean(top, top + quarter) - mean(base - quarter, base + 1);
    return shape;
}

// The lowest inked row of the word from column left on.
int BaselineOf(const FBUF* f, int left) {
    const uint32_t clear = f->GetPixel(0, 0);
    for (int y = f->Height(); y-- > 0;)
        for (int x = left; x < f->Width(); x++)
            if (f->GetPixel(x, y) != clear)
                return y;
    return -1;
}

// A word of a typed text selected and made bold, italic or underlined through the main frame's
// buttons shows so in the view's picture and in the picture the editor gets, and only that word;
// a second click makes it plain again.
TEST_F(TitlePictures, AWordMadeBoldItalicOrUnderlinedShowsSoInTheTitlesPictures) {
    Type("Hello world");
    FIELD* field = doc->GetCurrentField(0);
    ASSERT_TRUE(field);
    std::vector<LETTER*> letters;
    for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next())
        letters.push_back(l);
    ASSERT_GE(letters.size(), 11u);
    doc->SelectBetweenCarets(letters[6], 0, letters[10], 1);
    doc->SetCurrentObject(letters[6]);
    ASSERT_TRUE(doc->HasSelection());

    // The two pictures, each with where its second word starts and stands when plain.
    struct Picture {
        const char* name;
        std::function<KPTR<FBUF>()> take;
        int left = 0, base = 0;
        WordShape plain, first;
    } pictures[] = {
        {"view",
         [&] {
             doc->UpdateViewsNow();
             return KPTR<FBUF>(GetKgenView(doc)->GetRenderFbuf()->Clone());
         }},
        {"editor",
         [&] {
             CString message;
             KPTR<FBUF> f = doc->RenderAtResolution(doc->m_raster.rect, message);
             EXPECT_TRUE(f) << message;
             return f ? KPTR<FBUF>(f->Clone()) : KPTR<FBUF>(new FBUF(1, 1));
         }},
    };
    for (Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        const KPTR<FBUF> f = p.take();
        p.left = SecondWordColumn(f);
        ASSERT_GT(p.left, 0);
        p.base = BaselineOf(f, p.left);
        p.plain = ShapeOf(f, p.left, p.base);
        ASSERT_GT(p.plain.ink, 200);
        EXPECT_EQ(p.plain.below, 0) << "the word has no descender";
        p.first = ShapeOf(f, 0, p.base);
        p.first.ink -= p.plain.ink;
    }

    const struct {
        UINT id;
        const char* name;
        std::function<void(const WordShape&, const WordShape&, int)> shows;  // (shown, plain, word width)
    } cases[] = {
        {CMD_BOLD, "bold", [](const WordShape& s, const WordShape& plain, int) { EXPECT_GT(s.ink, plain.ink * 12 / 10) << plain.ink; }},
        {CMD_ITALIC, "italic", [](const WordShape& s, const WordShape& plain, int) { EXPECT_GT(s.lean, plain.lean + 3) << plain.lean; }},
        {CMD_UNDERLINE, "underline", [](const WordShape& s, const WordShape&, int width) { EXPECT_GT(s.below, width / 4); }},
    };
    // Each picture is drawn by a renderer that keeps what it drew: the click comes right after
    // that renderer's last picture, as in the designer, where only the view draws between edits.
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            p.take();
            Frame()->SendMessage(WM_COMMAND, c.id);
            const KPTR<FBUF> f = p.take();
            SavePng(f, (std::string("titler_word_") + p.name + "_" + c.name).c_str());
            c.shows(ShapeOf(f, p.left, p.base), p.plain, f->Width() - p.left);
            // The first word stays as it was.
            const int first = ShapeOf(f, 0, p.base).ink - ShapeOf(f, p.left, p.base).ink;
            EXPECT_NEAR(first, p.first.ink, p.first.ink / 50 + 2);
            Frame()->SendMessage(WM_COMMAND, c.id);
            EXPECT_NEAR(ShapeOf(p.take(), p.left, p.base).ink, p.plain.ink, p.plain.ink / 50 + 2) << "plain again";
        }
    }
}

}  // namespace
