// Looks as the look command makes them (normalised priorities, the cached flags and the colour
// that stands for the look), the repairs counted while a title loads, equality against alikeness,
// inserting and removing details, the stored count checked against the archive, and the library
// of the 320 built-in looks with its names and finders.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/PREFERENCE.h"
#include "eval_kit.h"
#include "lang/ARCHIVE.h"
#include "render/CLIP_SHDR.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/LOOK.h"
#include "render/LOOK_LIBRARY.h"
#include "render/RAMP.h"
#include "render/TEXTURE.h"
#include "render/VIDEO_SHDR.h"
#include "scene/DETAIL.h"
#include "scene/FACE.h"
#include "scene/MISSING_OBJECTS.h"

namespace {

// The text is a whole command, so "look (face)" goes through the same evaluation as any other
// expression and the look's defaults are those the command gives.
KPTR<LOOK> Look(const char* text) { return EvalAs<LOOK>(text); }

// The values come out in detail order, so comparing with a list checks the order of the details
// and their priorities at once.
std::vector<double> Priorities(const LOOK* look) {
    std::vector<double> out;
    for (int i = 0; i < LOOK::GetDetailCount(look); i++)
        out.push_back(look->GetDetail(i)->m_priority);
    return out;
}

// The window colour is read from the preferences on each call, so an expected colour built here
// follows that setting instead of being written into the test.
RGBA OverWindow(uint32_t packed) {
    RGBA c = RGBA::FromValue(packed);
    c.Over(RGBA::FromValue(GetPreference()->GetWindowColor()));
    return c;
}

TEST(Looks, TheCommandNormalisesPriorities) {
    KPTR<LOOK> plain = Look("look");
    ASSERT_EQ(LOOK::GetDetailCount(plain), 1);
    EXPECT_EQ(plain->GetDetail(0)->GetTag(), ktag("face"));
    EXPECT_EQ(plain->GetSummaryColor().Value(), rgba_white.Value());
    // Priorities must rise strictly along the list. The second face would also have 10, so it is
    // raised to one above its neighbour, 11.
    EXPECT_EQ(Priorities(Look("look (face) (face)")), (std::vector<double>{10, 11}));
    // The order written wins over the numbers: 50 is kept, the edge's 5 is raised to 51 and the
    // shadow's own 40 to 52. Nothing is sorted.
    EXPECT_EQ(Priorities(Look("look (face priority=50.) (edge priority=5.) (shadow)")), (std::vector<double>{50, 51, 52}));
    // The shadow keeps its 40, and the face, which would have 10 if it stood first, becomes 41.
    EXPECT_EQ(Priorities(Look("look (shadow) (face)")), (std::vector<double>{40, 41}));
    EXPECT_EQ(ErrorOf("look 3"), "[look:details]  Object required");
    EXPECT_NE(ErrorOf("look (rgb 1 2 3)").find("Not a detail"), std::string::npos);
    // The details given are copied: the look's are its own.
    KPTR<DETAIL> white = EvalAs<DETAIL>("@whiteface");
    ASSERT_TRUE(white);
    KPTR<LOOK> made = Look("look @whiteface");
    EXPECT_NE(made->GetDetail(0), white.Get());
    EXPECT_TRUE(made->GetDetail(0)->IsEqual(white));
}

TEST(Looks, FlagsAndTheColourThatStandsForTheLook) {
    // The ramp's two colours are the same on purpose: the flag depends on the kind of shader, not
    // on whether the colours differ. The face is partly transparent, so the window colour shows in
    // the result.
    KPTR<LOOK> look = Look("look (face (rgb 80 20 10 50)) (edge (ramp (rgb 0 0 100) (rgb 0 0 100)))");
    EXPECT_EQ(look->GetFlags(), static_cast<uint32_t>(LOOK_HAS_RAMP));
    auto* face = static_cast<KCOLOR*>(look->GetDetail(0)->GetShader());
    // The face comes first and alone decides the colour; the edge's ramp sets a flag but adds
    // nothing here.
    EXPECT_EQ(look->GetSummaryColor().Value(), OverWindow(face->GetPacked()).Value());
    // A ramp first: the mean of its corners (alpha too) over the window colour.
    KPTR<LOOK> ramped = Look("look (face (ramp (rgb 100 0 0) (rgb 100 0 0) (rgb 0 0 100) (rgb 0 0 100 0)))");
    auto* ramp = static_cast<RAMP*>(ramped->GetDetail(0)->GetShader());
    // Sums are kept per byte of the packed colour. Four bytes can add up to 1020, so the sum needs
    // more room than a byte, and the division by 4 drops the remainder.
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++)
            sum[k] += ramp->GetCornerPacked(i) >> (8 * k) & 0xFF;
    const uint32_t mean = sum[0] / 4 | (sum[1] / 4) << 8 | (sum[2] / 4) << 16 | (sum[3] / 4) << 24;
    EXPECT_EQ(ramped->GetSummaryColor().Value(), OverWindow(mean).Value());
    KPTR<LOOK> textured = Look("look (frame -hide) (face (texture a.jpg)) (underline spaces=1)");
    // A hidden frame still sets its flags, and LOOK_FRAME_SPACES is set although the text gives
    // the frame no spaces, while the underline asks for them.
    EXPECT_EQ(textured->GetFlags(),
              static_cast<uint32_t>(LOOK_HAS_TEXTURE | LOOK_HAS_FRAME | LOOK_FRAME_SPACES | LOOK_HAS_UNDERLINE |
                                    LOOK_UNDERLINE_SPACES));
    EXPECT_EQ(textured->GetSummaryColor().Value(), rgba_white.Value());  // the hidden frame does not count
    // Shared ramps and textures are made the look's own.
    KPTR<LOOK> copy = static_cast<LOOK*>(look->Dup());
    EXPECT_NE(copy->GetDetail(1)->GetShader(), look->GetDetail(1)->GetShader());
}

TEST(Looks, ClipAndVideoShadersAreRepairedAndCountedOnLoading) {
    // Building the look by hand with AddDetail leaves the clip and video shaders in place, so
    // there is something to repair when it is read back.
    KPTR<LOOK> look = new LOOK;
    look->AddDetail(new FACE(new CLIP_SHDR, 0, 0, 10, 1));
    look->AddDetail(new FACE(new VIDEO_SHDR, 0, 0, 11, 1));
    look->AddDetail(new FACE(new CLIP_SHDR, 0, 0, 12, 1));
    KGEN_DOC doc;
    CMemFile file;
    {
        // The archive buffers its writes, so it must be closed before the file is rewound. Both
        // archives are given the same document, which is where the repairs are counted.
        ARCHIVE ar(&doc, &file, CArchive::store);
        look.Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    KPTR<LOOK> loaded;
    {
        ARCHIVE ar(&doc, &file, CArchive::load);
        loaded.Serialize(ar);
    }
    ASSERT_EQ(LOOK::GetDetailCount(loaded), 3);
    // A clip shader turns into plain white and a video shader into plain black; counter 1 then
    // holds the two clips and counter 2 the one video.
    EXPECT_EQ(static_cast<KCOLOR*>(loaded->GetDetail(0)->GetShader())->GetPacked(), rgba_white.Value());
    EXPECT_EQ(static_cast<KCOLOR*>(loaded->GetDetail(1)->GetShader())->GetPacked(), rgba_black.Value());
    MISSING_OBJECTS* report = TARSO_DOC::GetMissingObjects(&doc);
    EXPECT_EQ(report->m_counters[1], 2);
    EXPECT_EQ(report->m_counters[2], 1);
    EXPECT_TRUE(report->HasAny());
    // Outside a load the repair answers how many it replaced; every look is legal afterwards.
    EXPECT_EQ(LOOK::MakeLegal(look, nullptr), 3);
    EXPECT_TRUE(look->IsLegal());
}

TEST(Looks, EqualAgainstAlike) {
    KPTR<LOOK> a = Look("look (face) (edge)");
    KPTR<LOOK> swapped = Look("look (edge) (face)");
    EXPECT_FALSE(a->IsEqual(swapped));
    // Alikeness overlooks colours but not the order of the details.
    EXPECT_FALSE(a->Equals(swapped));
    // Other colours: alike, not equal.
    KPTR<LOOK> red = Look("look (face @red) (edge @blue)");
    EXPECT_FALSE(a->IsEqual(red));
    EXPECT_TRUE(a->Equals(red));
    KPTR<LOOK> copy = static_cast<LOOK*>(a->Dup());
    EXPECT_TRUE(a->IsEqual(copy));
}

TEST(Looks, InsertingAndRemovingDetails) {
    KPTR<LOOK> look = Look("look (face) (shadow)");
    // Tags have four characters, so the short ones are padded with a space; "edg" alone would be
    // another text.
    DETAIL* edge = look->InsertDetailOfKind(ktag("edg "));
    ASSERT_TRUE(edge);
    EXPECT_EQ(look->IndexOfDetail(edge), 1);  // before the shadow, by its priority
    EXPECT_EQ(look->CountDetails(ktag("edg ")), 1);
    KPTR<DETAIL> frame = EvalAs<DETAIL>("frame priority=1.");
    look->InsertDetail(frame, 99);  // clamped to the end
    EXPECT_EQ(LOOK::GetDetailCount(look), 4);
    EXPECT_EQ(look->GetDetail(3)->GetTag(), ktag("frm "));
    // The frame asked for 1 but follows the shadow, which still has 40 after the edge went in
    // before it, so it gets 41.
    EXPECT_EQ(look->GetDetail(3)->m_priority, 41);  // raised above the one before
    EXPECT_TRUE(look->GetFlags() & LOOK_HAS_FRAME);
    // With four details the last index is 3; an index past it changes nothing.
    look->RemoveDetailAt(7);
    EXPECT_EQ(LOOK::GetDetailCount(look), 4);
    look->RemoveDetailAt(3);
    // The flags are cached, so a removal has to bring them up to date as well.
    EXPECT_FALSE(look->GetFlags() & LOOK_HAS_FRAME);
    // A shader for a kind: the first such detail takes a copy; none removes the detail.
    KPTR<KCOLOR> green = EvalAs<KCOLOR>("rgb 0 100 0");
    DETAIL* shadow = look->SetDetailShader(ktag("shad"), green);
    ASSERT_TRUE(shadow);
    EXPECT_TRUE(shadow->GetShader()->IsEqual(green));
    EXPECT_NE(shadow->GetShader(), green.Get());
    EXPECT_EQ(look->SetDetailShader(ktag("edg "), nullptr), nullptr);
    EXPECT_EQ(look->CountDetails(ktag("edg ")), 0);
}

TEST(Looks, AStoredCountIsCheckedAgainstTheArchive) {
    for (uint32_t count : {1000u, 2000000u}) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            // Only these six bytes are in the file, so even the smaller count promises details
            // that cannot be read.
            ar << static_cast<WORD>(1) << count;
        }
        file.SeekToBegin();
        KPTR<LOOK> look = new LOOK;
        CArchive ar(&file, CArchive::load);
        bool refused = false;
        // Either family of exception counts as a refusal. Both are thrown as pointers, so the
        // handler that ends them must call Delete.
        try {
            look->Serialize(ar);
        } catch (CException* e) {
            refused = true;
            e->Delete();
        } catch (TARSO_EXCEPTION* e) {
            refused = true;
            e->Delete();
        }
        EXPECT_TRUE(refused) << count;
        // A refused load must leave the look empty, not partly filled.
        EXPECT_EQ(LOOK::GetDetailCount(look), 0);
    }
}

// ---- the library --------------------------------------------------------------------------------

TEST(LookLibrary, EveryRowMakesALookOfItsFamily) {
    LOOK_LIBRARY library;
    ASSERT_EQ(library.GetCount(), 320);
    std::set<std::string> names;
    int textured[8] = {0};
    const char* pictures[8] = {"brick.jpg", "cloud.jpg", "storm.jpg", "light.jpg",
                               "stucco.jpg", "wood.jpg", "marble.jpg", "paint.jpg"};
    for (int i = 0; i < 320; i++) {
        LOOK* look = library.GetCached(i);
        ASSERT_TRUE(look) << i << ": " << LOOK_LIBRARY::GetRowText(i);
        EXPECT_EQ(LOOK_LIBRARY::GetRowNameId(i), 4001 + i);
        const std::string name = static_cast<LPCSTR>(library.GetName(i));
        EXPECT_FALSE(name.empty()) << i;
        names.insert(name);
        const std::string text = LOOK_LIBRARY::GetRowText(i);
        for (int k = 0; k < 8; k++)
            if (text.find(pictures[k]) != std::string::npos)
                textured[k]++;
        // Rows 232 to 303 go through the eight pictures in turn: row 241 gives 9 % 8 = 1,
        // cloud.jpg.
        if (i >= 232 && i < 304)
            EXPECT_NE(text.find(pictures[(i - 232) % 8]), std::string::npos) << i;
        if (i < 32)
            EXPECT_FALSE(look->GetFlags() & (LOOK_HAS_RAMP | LOOK_HAS_TEXTURE)) << i;
    }
    // The set drops duplicates, so 320 entries mean that no two rows share a name.
    EXPECT_EQ(names.size(), 320u);
    // The 72 rows of the cycle name each picture nine times, which leaves two more rows for each.
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(textured[k], 11) << pictures[k];
    EXPECT_EQ(std::string(LOOK_LIBRARY::GetRowText(0)), "look (face (hsv 353.3 99.1 75.)) (edge size=0.) (shadow distance=0.)");
}

TEST(LookLibrary, CopiesNamesAndTheThreeFinders) {
    LOOK_LIBRARY library;
    EXPECT_EQ(library.GetLook(320), nullptr);
    EXPECT_EQ(library.GetLook(-1), nullptr);
    KPTR<LOOK> first = library.GetLook(0);
    KPTR<LOOK> second = library.GetLook(0);
    ASSERT_TRUE(first && second);
    // GetLook hands out a new copy on each call, whereas GetCached keeps returning the library's
    // own object.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_NE(first.Get(), library.GetCached(0));
    EXPECT_EQ(library.GetCached(0), library.GetCached(0));
    EXPECT_TRUE(first->IsEqual(library.GetCached(0)));

    const CString name = library.GetName(104);
    KPTR<LOOK> byName = library.FindByName(name);
    ASSERT_TRUE(byName);
    EXPECT_TRUE(byName->IsEqual(library.GetCached(104)));
    CString lower = name;
    lower.MakeLower();
    EXPECT_EQ(library.FindByName(lower), nullptr);  // names are compared with their case
    for (int row : {0, 32, 77, 104, 303, 319}) {
        KPTR<LOOK> copy = library.GetLook(row);
        EXPECT_EQ(library.FindEqual(copy), row) << row;
        // Alikeness overlooks colours, so an earlier row may be found first; FindEqual has to give
        // back the very row.
        EXPECT_LE(library.FindSimilar(copy), row) << row;
    }
    KPTR<LOOK> stranger = Look("look (face (rgb 1 2 3)) (edge (rgb 4 5 6) size=11.)");
    EXPECT_EQ(library.FindEqual(stranger), -1);
    library.Clear();
    EXPECT_TRUE(library.GetCached(5));  // made again on use
}

}  // namespace
