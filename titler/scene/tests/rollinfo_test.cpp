// Roll information: a crawl's extent from the raster, start extents across resets, stored values.
#include <gtest/gtest.h>

#include "lang/MEMFILE.h"
#include "render/KGEN_DOC.h"
#include "render/RASTER.h"
#include "scene/DNODE.h"
#include "scene/ROLLINFO.h"

namespace {

// Measures a document's roll information against the raster, then checks which values change or
// survive when the raster changes, the measure is reset, or the object goes through an archive.
// The raster and the current document are shared by the whole program, so the fixture saves and
// restores the first and clears the second. Extents here equal the raster width, 720 to begin
// with.
class RollInfo : public ::testing::Test {
protected:
    void SetUp() override {
        saved = RASTER::Current();
        RASTER::Current().SetSize(720, 486, 4.0 / 3);
    }
    void TearDown() override {
        RASTER::Current() = saved;
        SetCurrentKgenDoc(nullptr);
    }
    RASTER saved;
};

TEST_F(RollInfo, CrawlSpansTheRasterAndResetsMeasureTheStartAgainOnlyWhenCurrent) {
    ROLLINFO loose;
    EXPECT_EQ(loose.GetExtent(), -1);  // no document: nothing measured

    KGEN_DOC doc, other;
    ROLLINFO info(&doc);
    EXPECT_EQ(info.GetExtent(), 720);
    EXPECT_EQ(info.GetStartExtent(), 720);
    EXPECT_EQ(info.GetRowCount(), 0);
    EXPECT_EQ(info.GetFirstBaseline(), 0);
    EXPECT_EQ(info.GetLastBaseline(), -1);
    EXPECT_EQ(info.GetOffset(), 0);
    EXPECT_EQ(info.GetEndExtent(), 720);

    RASTER::Current().SetSize(640, 480, 4.0 / 3);
    EXPECT_EQ(info.GetExtent(), 720) << "computed values stay until a reset";
    SetCurrentKgenDoc(&other);
    // With another document current, the reset lets the extent follow the raster to 640 but leaves
    // the start extent at 720. Only the reset made while its own document is current moves both.
    ROLLINFO::Reset(&info);
    EXPECT_EQ(info.GetExtent(), 640);
    EXPECT_EQ(info.GetStartExtent(), 720);
    SetCurrentKgenDoc(&doc);
    ROLLINFO::Reset(&info);
    EXPECT_EQ(info.GetStartExtent(), 640);
    ROLLINFO::Reset(nullptr);
}

TEST_F(RollInfo, StoredValues) {
    KGEN_DOC doc;
    ROLLINFO info(&doc);
    info.GetExtent();
    for (int fullSave : {0, 1}) {
        SCOPED_TRACE(fullSave);
        ROLLINFO::Reset(&info);
        MEMFILE file;
        file.SetFullSave(fullSave);
        {
            CArchive ar(&file, CArchive::store);
            info.Serialize(ar);
            ar.Close();
        }
        // Schema word, computed byte, seven values.
        EXPECT_EQ(file.GetLength(), 2u + 1 + 7 * 4);
        file.SeekToBegin();
        ROLLINFO loaded;
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
        // A file save measures first; a memory copy keeps the stale state.
        EXPECT_EQ(loaded.IsComputed(), fullSave);
        // This object was built without a document, and such an object answered -1 in the test
        // above, so 720 comes from the stored values even in the stale copy.
        EXPECT_EQ(loaded.GetExtent(), 720);
        EXPECT_EQ(loaded.GetEndExtent(), 720);
        EXPECT_EQ(loaded.GetRowCount(), 0);
        EXPECT_EQ(loaded.GetLastBaseline(), -1);
    }
}

}  // namespace
