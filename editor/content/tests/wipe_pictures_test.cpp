// Wipes taken from pictures: bitmap wipes from files (dark changes first), title files among them,
// and from resources (light changes first), found again in the extra-wipes folder after a move,
// with their display names; shape wipes grown from "emf" resources and metafile files until they cover the frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "content_kit.h"
#include "titler_kit.h"
#include "content/BitmapWipe.h"
#include "content/PatternWipe.h"
#include "model/DibSection.h"
#include "shell/ResourceLibraries.h"
#include "shell/TDialog.h"

using namespace model_kit;
using namespace content_kit;

namespace {

const int W = 160, H = 120;

void WipePicturesPut32(std::vector<BYTE>& out, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// An enhanced metafile on a frame of 1000 by 1000 device pixels: its header, the records, the end.
std::vector<BYTE> Metafile(const std::vector<std::vector<uint32_t>>& records) {
    std::vector<BYTE> body;
    for (const std::vector<uint32_t>& r : records) {
        WipePicturesPut32(body, r[0]);
        WipePicturesPut32(body, static_cast<uint32_t>(4 * (r.size() + 1)));
        for (size_t i = 1; i < r.size(); i++)
            WipePicturesPut32(body, r[i]);
    }
    for (uint32_t v : {uint32_t(EMR_EOF), 20u, 0u, 0u, 20u})
        WipePicturesPut32(body, v);
    std::vector<BYTE> out;
    for (uint32_t v : {1u, 108u, 0u, 0u, 999u, 999u, 0u, 0u, 99999u, 99999u, 0x464D4520u, 0x10000u,
                       static_cast<uint32_t>(108 + body.size()), static_cast<uint32_t>(records.size() + 2), 1u, 0u,
                       0u, 0u, 1000u, 1000u, 1000u, 1000u, 0u, 0u, 0u, 1000000u, 1000000u})
        WipePicturesPut32(out, v);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

class WipePicturesTest : public ContentTest {
protected:
    void WriteFile(const char* path, const std::vector<BYTE>& bytes) {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    void WritePicture(const char* path, COLORREF colour) {
        Dib picture(64, 48, 24);
        picture.Set(colour);
        ASSERT_TRUE(picture.Save(path));
    }
};

TEST_F(WipePicturesTest, AFilesDarkPartsChangeFirstAResourcesLightParts) {
    WritePicture("C:\\white.bmp", RGB(255, 255, 255));
    RefPtr<BitmapWipe> white(BitmapWipe::BitmapWipeOfFile("C:\\white.bmp"));
    EXPECT_EQ(white->GetSoftnessStart(), 0.55);
    EXPECT_EQ(white->GetSoftnessEnd(), 0.7);
    std::vector<BYTE> p = Pixels(*white->GetPatternDib(W, H, 1.0));
    EXPECT_EQ(std::count(p.begin(), p.end(), 0), W * H);
    // The same picture from a resource and from a file: one is the other's negative.
    Dib thumbnail;
    ASSERT_TRUE(thumbnail.LoadResource(6301));
    ASSERT_TRUE(thumbnail.Save("C:\\dissolve.bmp"));
    RefPtr<BitmapWipe> resource(BitmapWipe::BitmapWipeFull(0, 0.5, 0.5, "", 6301));
    RefPtr<BitmapWipe> file(BitmapWipe::BitmapWipeOfFile("C:\\dissolve.bmp"));
    const std::vector<BYTE> a = Pixels(*resource->GetPatternDib(W, H, 1.0)), b = Pixels(*file->GetPatternDib(W, H, 1.0));
    for (size_t i = 0; i < a.size(); i++)
        ASSERT_EQ(a[i], 255 - b[i]) << i;
    EXPECT_LT(a.front(), a[W - 1]);  // the thumbnail brightens to the right
    RefPtr<BitmapWipe> missing(BitmapWipe::BitmapWipeFull(0, 0.5, 0.5, "", 99999));
    missing->GetPatternDib(W, H, 1.0);
    EXPECT_TRUE(Traced("BitmapWipe::Can't load resource 99999\n"));
}

TEST_F(WipePicturesTest, AMovedFileIsFoundAgainInTheExtraWipesFolder) {
    const CString folder = settings->GetQuillboxFolder();
    WritePicture(folder + "Moved.bmp", RGB(0, 0, 0));
    RefPtr<BitmapWipe> moved(BitmapWipe::BitmapWipeOfFile("D:\\Old Place\\Moved.bmp"));
    std::vector<BYTE> p = Pixels(*moved->GetPatternDib(W, H, 1.0));
    EXPECT_EQ(std::count(p.begin(), p.end(), 255), W * H);
    EXPECT_EQ(moved->GetPath(), folder + "Moved.bmp");
    EXPECT_EQ(Traces(), "");
    // A file already in the folder that does not load is given up at once, with one trace.
    WriteFile(folder + "Broken.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    RefPtr<BitmapWipe> broken(BitmapWipe::BitmapWipeOfFile(folder + "Broken.bmp"));
    broken->GetPatternDib(W, H, 1.0);
    const std::string trace = "BitmapWipe::Can't load file " + std::string(folder) + "Broken.bmp\n";
    const std::string traces = Traces();
    EXPECT_EQ(traces.substr(traces.size() - trace.size()), trace);
    EXPECT_EQ(traces.find("BitmapWipe"), traces.size() - trace.size());
    RefPtr<BitmapWipe> gone(BitmapWipe::BitmapWipeOfFile("D:\\Gone.bmp"));
    gone->GetPatternDib(W, H, 1.0);
    EXPECT_EQ(gone->GetPath(), "D:\\Gone.bmp");
}

// A title file that the transition album lists from the extra-wipes folder wipes as the titler
// draws it: its dark ground first, its light text last.
class TitleWipeTest : public titler_kit::TitlerTest {};

TEST_F(TitleWipeTest, ATitleFileIsDrawnByTheTitler) {
    const std::string record = titler_kit::StandInTitle("WIPE");
    ASSERT_TRUE(titler->GetLibrary()->SetPrivateData(record.data(), static_cast<int>(record.size())));
    const CString path = settings->GetQuillboxFolder() + "Letters.vtl";
    ASSERT_TRUE(titler->SaveToFile(path));
    RefPtr<BitmapWipe> title(BitmapWipe::BitmapWipeOfFile(path));
    const std::vector<BYTE> p = Pixels(*title->GetPatternDib(W, H, 1.0));
    EXPECT_EQ(Traces().find("BitmapWipe"), std::string::npos) << Traces();
    EXPECT_EQ(p.front(), 255);
    EXPECT_LT(*std::min_element(p.begin(), p.end()), 64);
}

TEST_F(WipePicturesTest, DisplayNames) {
    auto name = [](Wipe* wipe) {
        RefPtr<Wipe> keep(wipe);
        return std::string(keep->GetDisplayName());
    };
    EXPECT_EQ(name(BitmapWipe::BitmapWipeOfFile("C:\\x\\Stars.bmp")), "Stars");
    EXPECT_EQ(name(BitmapWipe::BitmapWipeOfFile("C:\\x\\012_Stars.bmp")), "Stars");
    EXPECT_EQ(name(BitmapWipe::BitmapWipeOfFile("a_b_c.bmp")), "b_c");
    EXPECT_EQ(name(BitmapWipe::BitmapWipeFull(6342, 0, 0, "a_b.bmp", 0)), "Star");
    EXPECT_EQ(name(PatternWipe::PatternWipeFull(0, 0, 0, "C:\\s\\x_y.emf", 0)), "C:\\s\\x_y.emf");
    EXPECT_EQ(name(PatternWipe::PatternWipeFull(6336, 0, 0, "", 107)), "Heart");
}

TEST_F(WipePicturesTest, AShapeGrowsFromTheCentreUntilItCoversTheFrame) {
    RefPtr<PatternWipe> star(PatternWipe::PatternWipeFull(6342, 0.6, 0.62, "", 103));
    RefPtr<Dib> pattern = star->GetPatternDib(W, H, 1.0);
    EXPECT_EQ(At(*pattern, W / 2, H / 2), 255);
    // Only the full-size shape reaches the corner between the star's points.
    EXPECT_EQ(At(*pattern, 0, 0), 0);
    // Each smaller shape lies inside the larger: along a ray from the centre the levels only fall.
    for (int x = W / 2 + 1; x < W; x++)
        EXPECT_LE(At(*pattern, x, H / 2), At(*pattern, x - 1, H / 2)) << x;
    // The shape's own pen (red, in the resource) never reaches the pattern: it is all grey levels
    // of a single picture, and a metafile file of the same bytes draws the same.
    HINSTANCE module = FindResourceModule(MAKEINTRESOURCE(103), "emf");
    HRSRC found = ::FindResource(module, MAKEINTRESOURCE(103), "emf");
    ASSERT_TRUE(found);
    const BYTE* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
    WriteFile("C:\\star.emf", std::vector<BYTE>(bytes, bytes + ::SizeofResource(module, found)));
    RefPtr<PatternWipe> file(PatternWipe::PatternWipeFull(0, 0.6, 0.62, "C:\\star.emf", 0));
    EXPECT_EQ(Pixels(*file->GetPatternDib(W, H, 1.0)), Pixels(*pattern));
    // A box keeps the shape's proportions: square at aspect 1.
    DibSection section(W, H, 8);
    EXPECT_EQ(star->ScaleBox(section, 1.0), CRect(0, -20, 160, 140));
    EXPECT_EQ(star->ScaleBox(section, 2.0), CRect(-80, -100, 240, 220));
}

TEST_F(WipePicturesTest, TheCoverScaleOfShapesThatNeverCoverOrDrawNothing) {
    DibSection section(W, H, 8);
    section.SetColorRamp(256, 0, 0xFFFFFF);
    RefPtr<PatternWipe> wipe(new PatternWipe);
    // A thin line through the centre never covers: doubling stops at 32 and halving ends between
    // 16 and 32.
    WriteFile("C:\\outline.emf", Metafile({{EMR_POLYLINE, 0, 500, 1000, 500, 2, 0, 500, 1000, 500}}));
    HENHMETAFILE outline = ::GetEnhMetaFile("C:\\outline.emf");
    ASSERT_TRUE(outline);
    const double thin = wipe->FindCoverScale(section, outline);
    EXPECT_GT(thin, 16.0);
    EXPECT_LE(thin, 32.0);
    ::DeleteEnhMetaFile(outline);
    // A shape that draws nothing leaves the pattern black, covered at the first test.
    WriteFile("C:\\empty.emf", Metafile({}));
    HENHMETAFILE empty = ::GetEnhMetaFile("C:\\empty.emf");
    ASSERT_TRUE(empty);
    const double none = wipe->FindCoverScale(section, empty);
    EXPECT_GE(none, 1.0);
    EXPECT_LE(none, 2.0);
    ::DeleteEnhMetaFile(empty);
}

TEST_F(WipePicturesTest, WithoutAShapeThePatternIsNotDrawn) {
    RefPtr<PatternWipe> missing(PatternWipe::PatternWipeFull(0, 0, 0, "", 4242));
    ASSERT_TRUE(missing->GetPatternDib(W, H, 1.0));
    EXPECT_EQ(Traces(), "Can't find emf resource\n");
    // A file that is no metafile draws nothing and says nothing.
    WriteFile("C:\\junk.emf", {1, 2, 3, 4, 5, 6, 7, 8});
    RefPtr<PatternWipe> junk(PatternWipe::PatternWipeFull(0, 0, 0, "C:\\junk.emf", 0));
    ASSERT_TRUE(junk->GetPatternDib(W, H, 1.0));
    RefPtr<PatternWipe> nowhere(PatternWipe::PatternWipeFull(0, 0, 0, "C:\\nowhere.emf", 0));
    ASSERT_TRUE(nowhere->GetPatternDib(W, H, 1.0));
    EXPECT_EQ(Traces(), "Can't find emf resource\n");
}

}  // namespace
