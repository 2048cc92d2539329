// The patterns of every wipe of the transition catalogue at 160 by 120: each is pinned by a
// checksum, taken once the sheet of all of them (screenshots/wipe_patterns.bmp) had been looked at;
// a stored copy of each draws the same pattern.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "content_kit.h"
#include "content/BitmapWipe.h"
#include "content/TransitionAlbum.h"
#include "content/Wipe.h"
#include "kavlo/TempRoot.h"
#include "model/DibSection.h"
#include "shell/ResourceLibraries.h"
#include "shell/StringUtil.h"

using namespace model_kit;
using namespace content_kit;

namespace {

// Walks the whole transition catalogue and compares each pattern wipe's drawing with a stored
// checksum, then with a second drawing, a clone and an entry read back from a serialized clip
// list. The drawings are also laid out on one sheet, which is saved as a bitmap to look at. A
// second test fills the extra wipes folder with files of its own and checks which are listed, in
// what order, and how they add to the catalogue's size. Both tests get their entries through
// callbacks that must hold a reference to each transition handed over.
class WipeCatalogueTest : public ContentTest {
protected:
    // The returned references keep the transitions alive after the local clip list is gone. The
    // order is the catalogue's own, which the index arithmetic in the pattern test depends on.
    std::vector<RefPtr<Transition>> Catalogue() {
        std::vector<RefPtr<Transition>> entries;
        RefPtr<ClipList> clips(new ClipList);
        BuildTransitionCatalogue(*clips, [&](Transition* t) { entries.emplace_back(t); });
        return entries;
    }
};

// The name of an entry: its text, or its file for the folder's wipes.
std::string Name(Transition* t) { return std::string(t->GetDisplayName()); }

TEST_F(WipeCatalogueTest, EveryPatternOfTheCatalogue) {
    // Keyed by the text Name() returns, so renaming an entry means changing its key here too.
    const std::map<std::string, uint32_t> pinned = {
        {"Box Out", 0x4E11F07Du},
        {"Box In", 0x69B57FEDu},
        {"Split Out Across", 0x52B09D45u},
        {"Split Out Down", 0x6C9C9515u},
        {"Split In Across", 0x89F17FC5u},
        {"Split In Down", 0x1FF8E295u},
        {"Wipe Up", 0x1658C705u},
        {"Wipe Down", 0xEB312C05u},
        {"Wipe Left", 0x704D40B5u},
        {"Wipe Right", 0xDD9954D5u},
        {"Corner Top Left", 0xECB08D21u},
        {"Corner Top Right", 0x2CF05D29u},
        {"Corner Bottom Left", 0x72F56FB1u},
        {"Corner Bottom Right", 0xF7574899u},
        {"Sides Top Left", 0x0FB0C635u},
        {"Sides Top Right", 0x0F2A7A45u},
        {"Sides Bottom Left", 0xB94B1D4Du},
        {"Sides Bottom Right", 0xE0B094FDu},
        {"Diagonal Top Left", 0xC2F8453Au},
        {"Diagonal Top Right", 0x603FC0C5u},
        {"Diagonal Bottom Left", 0x4194EBC5u},
        {"Diagonal Bottom Right", 0xF10D1CC5u},
        {"Circle", 0x978E6AA3u},
        {"Diamond", 0x1EE6B43Au},
        {"Star", 0xDD783D4Cu},
        {"Heart", 0x8E7BF969u},
        {"Blinds", 0x2EE09545u},
        {"Fine Blinds", 0x3A302A45u},
        {"Slats", 0xA7D539C5u},
        {"Fine Slats", 0x995363C5u},
        {"Streaks Across", 0x5BC49DF2u},
        {"Fine Streaks Across", 0x0E60E27Au},
        {"Streaks Down", 0x51E85400u},
        {"Fine Streaks Down", 0x07D5DA61u},
        {"Snake Across", 0x033A5F42u},
        {"Fine Snake Across", 0x32CB696Fu},
        {"Snake Down", 0x0849245Fu},
        {"Fine Snake Down", 0xED8C5032u},
        {"Random Blocks", 0x5B81C3D5u},
        {"Small Random Blocks", 0x4D5D6F35u},
        {"Random Squares", 0xEABDF8B7u},
        {"Random Dots", 0x8795C2C7u},
        {"Checkerboard Across", 0xE417E1C5u},
        {"Fine Checkerboard Across", 0x0877D9C5u},
        {"Checkerboard Down", 0x2DCF99E5u},
        {"Fine Checkerboard Down", 0x337DCDC5u},
        {"Clock", 0x8479052Au},
        {"Spiral", 0xCB47FD4Cu},
        {"Triple Spiral", 0xE213248Cu},
        {"Nine-Arm Spiral", 0xA9575FBCu},
        {"Spiral Fan", 0xCE54882Bu},
        {"Spiral Galaxy", 0x62DC9DF8u},
        {"Spiral Stripes", 0x2BB3B21Du},
        {"Fine Spiral Stripes", 0x126D9672u},
        {"Finest Spiral Stripes", 0x3BA6557Au},
        {"Spiral Star", 0xA71C2297u},
        {"Spiral Whirl", 0x1A843115u},
        {"Spiral Web", 0x0C5ED92Fu},
        {"Random Lines", 0x61C4EC85u},
        {"Random Columns", 0x7C2D2875u},
        {"Sunrise", 0x84745D92u},
        {"Waves", 0x66F416ADu},
        {"Stars", 0x42D52E93u},
    };
    std::vector<RefPtr<Transition>> entries = Catalogue();
    // 74 ready-made entries plus the three pictures in the wipes folder.
    ASSERT_EQ(entries.size(), 74u + 3u);
    // Every entry stored in a movie's clip list and read back by its class name.
    RefPtr<ClipList> stored(new ClipList);
    // One clip per entry, non-patterns included, so that a clip's index in the list equals its
    // entry's index.
    for (RefPtr<Transition>& t : entries)
        stored->AddTail(MakeClip(t, 0, 0, 10));
    const std::vector<BYTE> bytes = Store([&](CArchive& ar) { stored->Serialize(ar); });
    RefPtr<ClipList> loaded(new ClipList);
    Load(bytes, [&](CArchive& ar) { loaded->Serialize(ar); });
    // Must hold before the loop below fetches loaded clips by index.
    ASSERT_EQ(loaded->GetCount(), static_cast<int>(entries.size()));
    const int W = 160, H = 120, columns = 10;
    // Counted ahead because the sheet's height depends on it. The rows round up: 63 patterns in 10
    // columns give (63 + 9) / 10 = 7 rows.
    int patterns = 0;
    for (RefPtr<Transition>& t : entries)
        patterns += t->IsPatternWipe() ? 1 : 0;
    Dib sheet(columns * (W + 4), ((patterns + columns - 1) / columns) * (H + 4), 24);
    // Red stays visible in the 4 pixels to the right of and below each pattern, separating the
    // cells.
    sheet.Set(RGB(255, 0, 0));
    int n = 0;
    for (RefPtr<Transition>& t : entries) {
        if (!t->IsPatternWipe())
            continue;
        // GetPicture is called directly rather than through GetCachedPicture, so the repeat below
        // is a real second drawing.
        RefPtr<Dib> pattern = t->GetPicture(W, H, 1.0);
        ASSERT_TRUE(pattern) << Name(t);
        ASSERT_EQ(pattern->BitCount(), 8);
        const uint32_t sum = Checksum(*pattern);
        auto it = pinned.find(Name(t));
        // A pattern without a pin fails the test but does not stop it, so one run reports every
        // missing name and still writes the sheet.
        if (it != pinned.end())
            EXPECT_EQ(sum, it->second) << Name(t);
        else
            ADD_FAILURE() << "not pinned: " << Name(t);
        // The same pattern again, and from a copy.
        EXPECT_EQ(Checksum(*t->GetPicture(W, H, 1.0)), sum) << Name(t);
        RefPtr<Transition> copy(t->Clone());
        EXPECT_EQ(Checksum(*copy->GetPicture(W, H, 1.0)), sum) << Name(t);
        // t is a reference into the vector, so its address gives its index. A loop variable held
        // by value would break this.
        Transition* back = loaded->GetAt(static_cast<int>(&t - entries.data()))->GetTransition();
        ASSERT_TRUE(back);
        EXPECT_STREQ(back->GetRuntimeClass()->m_lpszClassName, t->GetRuntimeClass()->m_lpszClassName);
        EXPECT_EQ(Name(back), Name(t));
        EXPECT_EQ(back->GetWipeType(), t->GetWipeType()) << Name(t);
        EXPECT_EQ(Checksum(*back->GetPicture(W, H, 1.0)), sum) << Name(t);
        // n counts only patterns, so skipped entries leave no holes. Pattern 12 lands in column 2,
        // row 1: left 328, top 124, right 488, bottom 244.
        const CRect place((n % columns) * (W + 4), (n / columns) * (H + 4), (n % columns) * (W + 4) + W,
                          (n / columns) * (H + 4) + H);
        sheet.Copy(*pattern, &place);
        n++;
    }
    ASSERT_TRUE(sheet.Save("C:\\wipe_patterns.bmp"));
    std::string png = kavlo::test::ScreenshotPath("wipe_patterns");
    // The sheet was saved under a drive C path; root.Linux gives the host's path to the same file.
    // Overwriting lets the test run repeatedly.
    std::filesystem::copy_file(root.Linux("drive_c/wipe_patterns.bmp"), png.substr(0, png.size() - 4) + ".bmp",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

namespace {

TEST_F(WipeCatalogueTest, EveryPictureOfTheExtraWipesFolderInByteOrder) {
    const CString folder = settings->GetQuillboxFolder();
    // Created out of order and in mixed case, so the expected order must come from sorting. Each
    // holds a single byte, so listing cannot depend on a readable picture.
    for (const char* name : {"b.bmp", "A.bmp", "readme.txt", "c.TGA"}) {
        CFile file(folder + name, CFile::modeCreate | CFile::modeWrite);
        file.Write("x", 1);
    }
    ::CreateDirectoryA(folder + "d.bmp", NULL);
    std::vector<std::string> paths;
    AddFolderWipes([&](Transition* t) {
        // Holds the transition for the length of the callback and releases it afterwards; only the
        // path is kept.
        RefPtr<Transition> keep(t);
        BitmapWipe* wipe = DYNAMIC_DOWNCAST(BitmapWipe, t);
        ASSERT_TRUE(wipe);
        // No string resource names a folder wipe; its file does.
        EXPECT_EQ(wipe->GetNameId(), 0);
        // Cuts off the folder, leaving the bare file name to compare.
        paths.push_back(std::string(wipe->GetPath().Mid(folder.GetLength())));
    });
    // The build's three pictures, then upper case before lower case; the text file and the
    // folder are no pictures.
    EXPECT_EQ(paths, (std::vector<std::string>{"01_Sunrise.bmp", "02_Waves.bmp", "03_Stars.bmp", "A.bmp", "b.bmp",
                                                "c.TGA"}));
    // Plain byte values decide: 'A' is 0x41, 'B' 0x42 and 'b' 0x62, so case matters and "b"
    // follows "B".
    EXPECT_EQ(TransitionAlbum::CompareNames("A.bmp", "b.bmp"), -1);
    EXPECT_EQ(TransitionAlbum::CompareNames("b", "b"), 0);
    EXPECT_EQ(TransitionAlbum::CompareNames("b", "B"), 1);
    // Under the make-tape constraints the catalogue has 70 ready-made entries.
    settings->SetMakeTapeConstraints(TRUE);
    // The six are the build's three pictures plus A.bmp, b.bmp and c.TGA, still in the folder from
    // above.
    EXPECT_EQ(Catalogue().size(), 70u + 6u);
}

}  // namespace
