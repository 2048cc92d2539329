// Glyph descriptors: matching, private owners, the stored forms of every schema in title, style
// and other archives, glyph sizes on loading, and reading a stored glyph back from its file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/STYLE_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "glyph_kit.h"
#include "imaging/D4MATRIX.h"
#include "lang/ARCHIVE.h"
#include "lang/KStrings.h"
#include "lang/MEMFILE.h"
#include "render/CANVAS.h"
#include "eval_kit.h"
#include "render/KGEN_DOC.h"
#include "render/LTR_GLYPH_DESC.h"
#include "scene/FONT.h"
#include "scene/TFCHAR.h"

namespace {

using GlyphDescBytes = std::vector<BYTE>;

// Each test runs with the current raster set to 720 x 576, because descriptors of the oldest
// schemas store no size and take that raster's. The raster is shared beyond the test, so the
// previous one is saved and put back.
class GlyphDescs : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGlyphKitClasses();
        savedRaster_ = RASTER::Current();
        RASTER::Current() = PalRaster();
        set_debug_sink([this](const char* text) { traces_ += text; });
    }
    void TearDown() override {
        // The sink captured this fixture by pointer, so it has to go before the fixture is
        // destroyed.
        set_debug_sink(nullptr);
        RASTER::Current() = savedRaster_;
    }

    // Text piles up here for the whole test, so a test that compares it exactly must clear it
    // first.
    std::string traces_;
    RASTER savedRaster_;
};

// Runs the body on a storing archive over a memory file and returns the bytes it produced. The
// archive lives in an inner scope because its destructor flushes the buffer; measured earlier, the
// file could still be short.
template <class F>
GlyphDescBytes Write(F body) {
    MEMFILE file;
    {
        CArchive ar(&file, CArchive::store);
        body(ar);
    }
    GlyphDescBytes bytes(static_cast<size_t>(file.GetLength()));
    // Writing left the position at the end, so without this the read would return nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

void Append(GlyphDescBytes& out, const GlyphDescBytes& more) { out.insert(out.end(), more.begin(), more.end()); }
template <class T>
void Put(GlyphDescBytes& out, T value) {
    // Copies the value's bytes as they lie in memory, so the type named at the call fixes the
    // stored width. Put<int32_t>(b, 40) appends 28 00 00 00.
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

// A descriptor's stored head: the schema word and an empty node part.
GlyphDescBytes Head(int schema) {
    GlyphDescBytes b;
    Put<WORD>(b, static_cast<WORD>(schema));
    // The node part comes from KNODE's own Serialize, so these hand-built bodies follow its layout
    // instead of repeating it.
    KNODE node;
    Append(b, Write([&](CArchive& ar) { node.Serialize(ar); }));
    return b;
}

void WriteDiskFile(const char* path, const GlyphDescBytes& bytes) {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Matching is not symmetric in the mode: a descriptor of mode 0 or 1 accepts one of mode 2, but
// one of mode 2 refuses mode 0. Swapping a and b would therefore change the results.
TEST_F(GlyphDescs, MatchingByOwnerRasterAndMode) {
    KPTR<TEST_OWNER> one = new TEST_OWNER(1), same = new TEST_OWNER(1), two = new TEST_OWNER(2);
    RASTER pal = PalRaster(), close, ntsc, wider;
    // An aspect off by a billionth still has to match, so the comparison needs a tolerance; 16:9
    // at the same pixel size must not.
    close.SetSize(720, 576, 4.0 / 3 + 1e-9);
    ntsc.SetSize(720, 486, 4.0 / 3);
    wider.SetSize(720, 576, 16.0 / 9);
    struct Case {
        TEST_OWNER* owner;
        const RASTER* raster;
        int mode, otherMode;
        BOOL matches;
    } cases[] = {
        {same, &pal, 0, 0, TRUE},   {same, &close, 0, 0, TRUE},  {same, &pal, 0, 2, TRUE},
        {same, &pal, 1, 2, TRUE},   {same, &pal, 2, 0, FALSE},  {same, &pal, 2, 2, TRUE},
        {two, &pal, 0, 0, FALSE},   {same, &ntsc, 0, 0, FALSE}, {same, &wider, 0, 0, FALSE},
    };
    for (const Case& c : cases) {
        KPTR<TEST_DESC> a = new TEST_DESC(one, pal, c.mode, 7);
        KPTR<TEST_DESC> b = new TEST_DESC(c.owner, *c.raster, c.otherMode, 7);
        EXPECT_EQ(a->Matches(b), c.matches) << c.mode << " " << c.otherMode;
        if (c.matches) {
            // Pairs that match need equal keys. As modes 0 and 2 match, and 1 and 2 match, the
            // mode cannot be allowed to split the key.
            EXPECT_EQ(a->GetMatchKey(), b->GetMatchKey());
        }
    }
}

TEST_F(GlyphDescs, OwnersOtherThanFontsAreCopied) {
    KPTR<TEST_OWNER> owner = new TEST_OWNER(5);
    KPTR<TEST_DESC> desc = new TEST_DESC(owner, PalRaster(), 0, 1);
    EXPECT_NE(desc->m_owner.Get(), owner.Get());
    EXPECT_TRUE(desc->m_owner->Equals(owner));
    // The list must be the one inside the copy. Pointing into the original would leave it dangling
    // once that owner is gone, since the descriptor holds no reference to it.
    EXPECT_EQ(desc->m_list->GetOwner(), desc->m_owner.Get());
    EXPECT_EQ(owner->GetCount(), 1);  // the copy, not the owner, is held
    KPTR<TEST_DESC> none = new TEST_DESC(nullptr, PalRaster(), 0, 1);
    EXPECT_FALSE(none->m_owner);
    EXPECT_FALSE(none->m_list);
}

// Each row gives the stored bytes of one schema with the document and build they are read under,
// then the fields expected after loading. Sizes come from a different source in nearly every row,
// so the values are chosen to show which source was used.
TEST_F(GlyphDescs, SchemasReadBackInTitlesStylesAndElsewhere) {
    KGEN_DOC title;
    STYLE_DOC style;
    title.SetPathName("C:\\titles\\intro.vxt", FALSE);
    style.SetPathName("C:\\styles\\gold.sty", FALSE);
    const CANVAS& canvas = CANVAS::Current();
    const int canvasWidth = static_cast<int>(canvas.right - canvas.left);
    // The canvas has its top above its bottom, so the height is top minus bottom.
    const int canvasHeight = static_cast<int>(canvas.top - canvas.bottom);
    RASTER small;
    // Unlike the fixture's 720 x 576, so a size of 320 x 240 can only have come from the stored
    // raster.
    small.SetSize(320, 240, 1.25);
    GlyphDescBytes smallRaster = Write([&](CArchive& ar) { small.Serialize(ar); });
    D4MATRIX transform;
    // A mirrored scale: the width must use its absolute value. A canvas 8 units wide, for
    // instance, would give 8 * 11.25 = 90 pixels, not -90.
    transform.m00 = -11.25;
    transform.m11 = 0.25;
    GlyphDescBytes transformRecord = Write([&](CArchive& ar) { transform.Serialize(ar); });

    struct Case {
        const char* what;
        CDocument* doc;
        // Stored into the document's m_build before loading, when the document is a TARSO_DOC. For
        // schema 3 it decides between a whole transform and a pair of scales.
        int build;
        bool memory;  // a memory copy (not a full save), else a file
        GlyphDescBytes body;
        // The expected offset. Where it is 0 no stored copy is named, and the path is not
        // compared.
        int offset;
        int width, height;
        int mode;
        const char* path;
    };
    std::vector<Case> cases;
    {
        // Only the offset is stored. The path is that of the document being read, the size that of
        // the current raster, and the mode becomes 2.
        GlyphDescBytes b = Head(2);
        Put<int32_t>(b, 40);
        cases.push_back({"schema 2: the current raster", &title, 3, false, b, 40, 720, 576, 2, "C:\\titles\\intro.vxt"});
    }
    {
        // Under build 3 the offset is followed by a full transform, of which m00 and m11 give the
        // size.
        GlyphDescBytes b = Head(3);
        Put<int32_t>(b, 0);
        Append(b, transformRecord);
        cases.push_back({"schema 3, early document: a transform's scales", &title, 3, false, b, 0,
                         static_cast<int>(canvasWidth * std::fabs(transform.m00)),
                         static_cast<int>(canvasHeight * 0.25), 2, ""});
    }
    {
        // The same schema word as the row before, but under build 400 two doubles follow in place
        // of the transform. Reading the wrong layout would give a wrong size and a wrong number of
        // bytes.
        GlyphDescBytes b = Head(3);
        Put<int32_t>(b, 0);
        Put<double>(b, 90.0);
        Put<double>(b, 96.0);
        cases.push_back({"schema 3: a scale pair", &title, 400, false, b, 0, canvasWidth * 90, canvasHeight * 96, 2, ""});
    }
    {
        // The row's build is 3 again, yet schema 4 holds a scale pair and no transform.
        GlyphDescBytes b = Head(4);
        Put<int32_t>(b, 12);
        Put<double>(b, 40.0);
        Put<double>(b, 40.0);
        cases.push_back({"schema 4 in a style file", &style, 3, false, b, 12, canvasWidth * 40, canvasHeight * 40, 2,
                         "C:\\styles\\gold.sty"});
    }
    {
        // A memory copy carries its own path, so gold.sty from the bytes must win over the title's
        // intro.vxt. The last byte is the mode, here 1.
        GlyphDescBytes b = Head(5);
        Put<int32_t>(b, 99);
        Append(b, Write([&](CArchive& ar) { ar << CString("C:\\styles\\gold.sty"); }));
        Put<uint32_t>(b, 1234);
        Put<BYTE>(b, 0);
        Append(b, smallRaster);
        Put<BYTE>(b, 1);
        cases.push_back({"schema 5, a memory copy of a title", &title, 3, true, b, 99, 320, 240, 1, "C:\\styles\\gold.sty"});
    }
    {
        // With no document the glyph object itself, null here, stands where the offset and path
        // would be, so the offset stays 0.
        GlyphDescBytes b = Head(6);
        Append(b, Write([&](CArchive& ar) { ar.WriteObject(nullptr); }));
        Append(b, smallRaster);
        Put<BYTE>(b, 0);
        cases.push_back({"schema 6 elsewhere: the glyph", nullptr, 3, true, b, 0, 320, 240, 0, ""});
    }
    {
        // The body ends after the glyph, so the raster and mode 2 are both filled in by the
        // loader.
        GlyphDescBytes b = Head(1);
        Append(b, Write([&](CArchive& ar) { ar.WriteObject(nullptr); }));
        cases.push_back({"schema 1 in a title file: the glyph and the current raster", &title, 3, false, b, 0, 720,
                         576, 2, ""});
    }
    for (Case& c : cases) {
        // The cast yields null for the row without a document, which then has no build to set.
        if (auto* doc = dynamic_cast<TARSO_DOC*>(c.doc))
            doc->m_build = c.build;
        KPTR<TEST_DESC> desc = new TEST_DESC;
        desc->m_sourcePath = "unchanged";
        if (c.memory) {
            MEMFILE file;
            file.Write(c.body.data(), static_cast<UINT>(c.body.size()));
            file.SeekToBegin();
            ARCHIVE ar(c.doc, &file, CArchive::load);
            // Called by its qualified name to bypass TEST_DESC::Serialize, which would expect a
            // schema word and code of its own around these bytes.
            desc->GLYPH_DESC::Serialize(ar);
            // Nothing may be left over: a field read too narrow would show up here even if the
            // checked values happened to agree.
            EXPECT_EQ(ar.GetBytesRemaining(), 0u) << c.what;
        } else {
            WriteDiskFile("C:\\desc.bin", c.body);
            CFile file("C:\\desc.bin", CFile::modeRead);
            CFileStatus status;
            file.GetStatus(status);
            ARCHIVE ar(c.doc, &file, CArchive::load);
            desc->GLYPH_DESC::Serialize(ar);
            EXPECT_EQ(ar.GetBytesRemaining(), 0u) << c.what;
            // rfind with position 0 tests for a prefix. Schema 1 is left out because it stores the
            // glyph itself and names no file position, so there is no source time to compare.
            if (c.doc && std::string(c.what).rfind("schema 1", 0) != 0) {
                EXPECT_EQ(desc->m_sourceTime, GlyphFileTime(status)) << c.what;
            }
        }
        EXPECT_EQ(desc->m_sourceOffset, c.offset) << c.what;
        EXPECT_EQ(desc->m_raster.Width(), c.width) << c.what;
        EXPECT_EQ(desc->m_raster.Height(), c.height) << c.what;
        EXPECT_EQ(desc->m_mode, c.mode) << c.what;
        if (c.offset > 0) {
            EXPECT_EQ(std::string(desc->m_sourcePath), c.path) << c.what;
        }
    }
}

// Writes a descriptor as a whole object and reads it back under a title, a style and no document.
// The document decides whether the glyph travels or only the place where it is stored.
TEST_F(GlyphDescs, StoredAndLoadedInEveryKindOfArchive) {
    KGEN_DOC title;
    STYLE_DOC style;
    KPTR<TEST_OWNER> owner = new TEST_OWNER(3);
    for (CDocument* doc : {static_cast<CDocument*>(&title), static_cast<CDocument*>(&style),
                           static_cast<CDocument*>(nullptr)}) {
        KPTR<TEST_DESC> desc = new TEST_DESC(owner, PalRaster(), 1, 65);
        desc->m_sourceOffset = 77;
        desc->m_sourcePath = "C:\\a.sty";
        desc->m_sourceTime = 4321;
        desc->SetGlyph(MakeGlyph(4, 0xFF102030u));
        MEMFILE file;
        {
            ARCHIVE ar(doc, &file, CArchive::store);
            ar.WriteObject(desc);
            // Closing flushes the archive's buffer into the file, which has to happen before the
            // rewind and the second archive.
            ar.Close();
        }
        file.SeekToBegin();
        ARCHIVE ar(doc, &file, CArchive::load);
        KPTR<TEST_DESC> back = static_cast<TEST_DESC*>(ar.ReadObject(RUNTIME_CLASS(TEST_DESC)));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->m_code, 65);
        EXPECT_TRUE(back->m_raster.Equals(PalRaster()));
        EXPECT_EQ(back->m_mode, 1);
        if (doc == &title) {
            // A memory copy of a title keeps where the glyph is stored, not the glyph.
            EXPECT_EQ(back->m_sourceOffset, 77);
            EXPECT_EQ(std::string(back->m_sourcePath), "C:\\a.sty");
            EXPECT_EQ(back->m_sourceTime, 4321u);
            EXPECT_FALSE(back->GetGlyph());
        } else if (doc == &style) {
            EXPECT_EQ(back->m_sourceOffset, 77);
            EXPECT_FALSE(back->GetGlyph());
        } else {
            ASSERT_TRUE(back->GetGlyph());
            EXPECT_EQ(back->GetGlyph()->m_size, desc->GetGlyph()->m_size);
            // The glyph must point back at the descriptor just loaded, not at the one that was
            // written.
            EXPECT_EQ(back->GetGlyph()->m_desc, back.Get());
        }
    }
}

// Only a title stored to a real file collects its descriptors, each with the position of its
// offset field in that file.
TEST_F(GlyphDescs, ATitleFileKeepsItsStoredDescriptorsWithWhereTheirOffsetsWent) {
    KGEN_DOC title;
    KPTR<TEST_OWNER> owner = new TEST_OWNER(3);
    KPTR<TEST_DESC> first = new TEST_DESC(owner, PalRaster(), 1, 65);
    KPTR<TEST_DESC> second = new TEST_DESC(owner, PalRaster(), 1, 66);
    EXPECT_FALSE(title.GetStoredDescs());
    auto save = [&] {
        CFile file("C:\\stored.bin", CFile::modeCreate | CFile::modeReadWrite);
        // Three bytes ahead of the archive make a position counted from the start of the file
        // differ from one counted from the start of the archive.
        file.Write("pad", 3);
        ARCHIVE ar(&title, &file, CArchive::store);
        ar.WriteObject(first);
        ar.WriteObject(second);
        ar.Close();
    };
    save();
    ASSERT_TRUE(title.GetStoredDescs());
    EXPECT_EQ(title.GetStoredDescs()->GetCount(), 2);
    EXPECT_EQ(title.GetStoredDescs()->GetHead(), first.Get());
    EXPECT_EQ(title.GetStoredDescs()->GetTail(), second.Get());
    EXPECT_GT(first->m_offsetPosition, 3);
    EXPECT_GT(second->m_offsetPosition, first->m_offsetPosition);
    // Saved again, each is there once.
    save();
    // The document is the same one, so a list that was merely appended to would now count 4.
    EXPECT_EQ(title.GetStoredDescs()->GetCount(), 2);
    // A memory copy is no file: nothing joins.
    KGEN_DOC other;
    MEMFILE memory;
    ARCHIVE ar(&other, &memory, CArchive::store);
    ar.WriteObject(first);
    ar.Close();
    EXPECT_FALSE(other.GetStoredDescs());
}

TEST_F(GlyphDescs, AGlyphWhoseStoredSizeDisagreesKeepsTheComputedSize) {
    KPTR<GLYPH> glyph = MakeGlyph(6, 0xFF00FF00u);
    const int32_t size = glyph->m_size;
    ASSERT_GT(size, 0);
    GlyphDescBytes bytes = Write([&](CArchive& ar) { ar.WriteObject(glyph); });
    // The size lies just before the complete byte at the end.
    int32_t wrong = size + 1000;
    // The last five bytes are the four-byte size and the one-byte complete flag. In a record of
    // 100 bytes the size takes bytes 95 to 98 and the flag byte 99.
    std::memcpy(bytes.data() + bytes.size() - 5, &wrong, 4);
    MEMFILE file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    KPTR<GLYPH> back = static_cast<GLYPH*>(ar.ReadObject(RUNTIME_CLASS(GLYPH)));
    ASSERT_TRUE(back);
    // The stored number loses to the size worked out from the arrays, and the difference is only
    // traced, so loading still succeeds.
    EXPECT_EQ(back->m_size, size);
    EXPECT_TRUE(back->m_complete);
    EXPECT_NE(traces_.find("GLYPH::Serialize: Serialized size"), std::string::npos);
}

// A file with padding, then one glyph written by an archive of its own; answers its offset.
int WriteStoredGlyph(const char* path, GLYPH* glyph, int padding = 16) {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    // The padding keeps the glyph away from offset 0, which means that no copy is stored, and
    // gives a test somewhere wrong to point at.
    GlyphDescBytes pad(static_cast<size_t>(padding), 0xEE);
    file.Write(pad.data(), static_cast<UINT>(pad.size()));
    {
        ARCHIVE ar(nullptr, &file, CArchive::store);
        KPTR<GLYPH> held = glyph;
        held.Serialize(ar);
        ar.Close();
    }
    return padding;
}

// Goes through GlyphFileTime so that the result can be compared with a descriptor's m_sourceTime.
uint32_t FileTime(const char* path) {
    CFileStatus status;
    CFile::GetStatus(path, status);
    return GlyphFileTime(status);
}

TEST_F(GlyphDescs, StoredGlyphsAreReadBackWithEveryCheck) {
    SCOPED_GLYPH_MGR mgr;
    const char* path = "C:\\stored.sty";
    KPTR<GLYPH> original = MakeGlyph(5, 0xFF804020u);
    const int offset = WriteStoredGlyph(path, original);
    // Builds a descriptor whose path and time fit the file, so that each failing case differs from
    // a good one in exactly the field it spoils.
    auto described = [&](int at) {
        KPTR<TEST_DESC> desc = new TEST_DESC(nullptr, PalRaster(), 0, 1);
        desc->m_sourcePath = path;
        desc->m_sourceOffset = at;
        desc->m_sourceTime = FileTime(path);
        return desc;
    };
    KPTR<TEST_DESC> good = described(offset);
    ASSERT_EQ(good->ReadGlyphFromDisk(), 1);
    ASSERT_TRUE(GLYPH_DESC::IsRendered(good));
    EXPECT_EQ(good->GetGlyph()->m_size, original->m_size);
    EXPECT_EQ(good->GetGlyph()->m_desc, good.Get());
    // Success leaves the offset in place; the failures below clear it.
    EXPECT_EQ(good->m_sourceOffset, offset);

    struct Failing {
        const char* what;
        std::function<void(TEST_DESC&)> spoil;
        const char* trace;
    } failing[] = {
        {"offset past the end", [](TEST_DESC& d) { d.m_sourceOffset = 100000; },
         "ReadGlyphFromDisk: Failed - offset > file size\n"},
        {"file changed", [](TEST_DESC& d) { d.m_sourceTime -= 10; }, "ReadGlyphFromDisk: Failed - file was modified\n"},
        {"offset into the padding", [](TEST_DESC& d) { d.m_sourceOffset = 4; }, "ReadGlyphFromDisk: Serialize failed\n"},
    };
    // Each spoiled descriptor must return 0, leave one exact trace and have its offset set to 0.
    // The cleared offset is what makes the second call give up at once.
    for (const Failing& f : failing) {
        KPTR<TEST_DESC> desc = described(offset);
        f.spoil(*desc);
        traces_.clear();
        EXPECT_EQ(desc->ReadGlyphFromDisk(), 0) << f.what;
        EXPECT_EQ(desc->m_sourceOffset, 0) << f.what;
        EXPECT_FALSE(desc->GetGlyph()) << f.what;
        EXPECT_EQ(traces_, f.trace) << f.what;
        EXPECT_EQ(desc->ReadGlyphFromDisk(), 0) << f.what;  // not tried again
    }
    // No stored copy, or no file: nothing is tried.
    KPTR<TEST_DESC> none = described(0);
    EXPECT_EQ(none->ReadGlyphFromDisk(), 0);
    KPTR<TEST_DESC> missing = described(offset);
    missing->m_sourcePath = "C:\\missing.sty";
    EXPECT_EQ(missing->ReadGlyphFromDisk(), 0);
    // A file that cannot be found keeps the offset, unlike one that was opened and rejected.
    EXPECT_EQ(missing->m_sourceOffset, offset);
    // A managed descriptor counts the glyph it reads.
    KPTR<TEST_DESC> managed = described(offset);
    mgr->Adopt(managed, nullptr);
    ASSERT_EQ(managed->ReadGlyphFromDisk(), 1);
    // The total is one glyph's size although two descriptors have read it by now: the first was
    // never adopted, so its glyph is not counted.
    EXPECT_EQ(mgr->GetTotal(), original->m_size);
}

TEST_F(GlyphDescs, DamagedStoredGlyphsAreRefusedBeforeAnythingIsAllocated) {
    const char* path = "C:\\damaged.sty";
    KPTR<GLYPH> big = MakeGlyph(40, 0xFF336699u);
    const int offset = WriteStoredGlyph(path, big);
    CFileStatus status;
    CFile::GetStatus(path, status);
    const LONG length = status.m_size;
    // Cut short at every length: each read fails cleanly, traced, with the offset cleared.
    GlyphDescBytes whole(static_cast<size_t>(length));
    {
        CFile file(path, CFile::modeRead);
        file.Read(whole.data(), static_cast<UINT>(whole.size()));
    }
    // The cuts sample the glyph in at most 23 steps, and adding 1 keeps the step above zero. With
    // offset 16 and length 6416 the step is 6400 / 23 + 1 = 279, giving cuts at 17, 296 and so on
    // up to 6155. Each cut lies past the offset, so the check on the offset passes and reading
    // itself has to fail.
    for (LONG cut = offset + 1; cut < length; cut += (length - offset) / 23 + 1) {
        WriteDiskFile(path, GlyphDescBytes(whole.begin(), whole.begin() + cut));
        KPTR<TEST_DESC> desc = new TEST_DESC(nullptr, PalRaster(), 0, 1);
        desc->m_sourcePath = path;
        desc->m_sourceOffset = offset;
        // Taken again after each rewrite. With an older time the read could stop at the check for
        // a modified file and leave a different trace.
        desc->m_sourceTime = FileTime(path);
        traces_.clear();
        EXPECT_EQ(desc->ReadGlyphFromDisk(), 0) << cut;
        EXPECT_EQ(desc->m_sourceOffset, 0) << cut;
        EXPECT_FALSE(desc->GetGlyph()) << cut;
        EXPECT_EQ(traces_, "ReadGlyphFromDisk: Serialize failed\n") << cut;
    }
}

TEST_F(GlyphDescs, PixelArraysCountInTheGlyphAndTheTotal) {
    SCOPED_GLYPH_MGR mgr;
    KPTR<TEST_DESC> desc = new TEST_DESC(nullptr, PalRaster(), 0, 9);
    mgr->Adopt(desc, nullptr);
    desc->CreateGlyph();
    // The glyph exists but has no arrays yet, so it adds nothing to the total.
    EXPECT_EQ(mgr->GetTotal(), 0);
    desc->RenderStep(1);
    ASSERT_TRUE(GLYPH_DESC::IsRendered(desc));
    const int32_t size = desc->GetGlyph()->m_size;
    EXPECT_GT(size, 0);
    EXPECT_EQ(size, GLYPH::ComputeSize(desc->GetGlyph()));
    EXPECT_EQ(mgr->GetTotal(), size);
    desc->GetGlyph()->UpdateBounds();
    // The width is TEST_DESC's default m_side of 8.
    EXPECT_EQ(desc->GetGlyph()->m_bounds.right - desc->GetGlyph()->m_bounds.left, 8);
    // Letting go of the glyph takes its size off; a failed descriptor is never rendered.
    desc->DetachGlyph();
    EXPECT_EQ(mgr->GetTotal(), 0);
    // The glyph set next is complete, so only this flag can make IsRendered answer no.
    desc->m_failed = 1;
    desc->SetGlyph(MakeGlyph(2, 0));
    EXPECT_FALSE(GLYPH_DESC::IsRendered(desc));
}

TEST_F(GlyphDescs, AStoredGlyphHoldsPixelArraysOnly) {
    // A glyph whose child is a descriptor holding the glyph: refused, and nothing is left holding
    // anything.
    KPTR<GLYPH> glyph = MakeGlyph(2, 0xFF000000u);
    KPTR<TEST_DESC> inside = new TEST_DESC(nullptr, PalRaster(), 0, 1);
    inside->SetGlyph(glyph);
    glyph->AddLastChild(inside);
    GlyphDescBytes bytes = Write([&](CArchive& ar) { ar.WriteObject(glyph); });
    // The descriptor and the glyph hold each other, and counted references would keep both alive
    // for good. The bytes are already written, so the ring can be broken here.
    inside->DetachGlyph();
    inside->Detach();
    MEMFILE file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    std::string refused;
    try {
        CArchive ar(&file, CArchive::load);
        ar.ReadObject(RUNTIME_CLASS(GLYPH));
    } catch (TARSO_EXCEPTION* e) {
        refused = static_cast<LPCSTR>(e->m_text);
        e->Delete();
    }
    // Finding the text at position 0 checks the prefix only, as the rest of the message may vary.
    EXPECT_EQ(refused.rfind("Error in input file: bad ", 0), 0u) << refused;
    clear_reference_list();
}

TEST_F(GlyphDescs, GraphicsAreMadeByNameAndStored) {
    CRuntimeClass* graphic = CRuntimeClass::FromName("GRAPHIC");
    ASSERT_TRUE(graphic);
    KPTR<KOBJ> made = static_cast<KOBJ*>(graphic->CreateObject());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetTag(), ktag("grph"));
    GlyphDescBytes bytes = Write([&](CArchive& ar) { ar.WriteObject(made); });
    MEMFILE file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    // Asking for the base class KOBJ leaves the stored class name to decide what is built, and the
    // tag then shows that it was a graphic.
    KPTR<KOBJ> back = static_cast<KOBJ*>(ar.ReadObject(RUNTIME_CLASS(KOBJ)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTag(), ktag("grph"));
}

}  // namespace

namespace {

// A letter of a small-cap font draws the small-cap form of every lower-case letter of the code
// page, accented ones included; capitals, digits and signs keep their own.
TEST(LetterRenders, SmallCapsForEveryLowerCaseLetter) {
    KPTR<KOBJ> made = Eval("font typeface=\"DejaVu Sans\"");
    KPTR<FONT> font(dynamic_cast<FONT*>(made.Get()));
    ASSERT_TRUE(font && font->GetFace());
    font->m_smallCap = 1;
    D4MATRIX m;
    m.SetScale(50, -50, 1);
    struct Case {
        // The character and the form expected to be drawn. Most pairs lie 0x20 apart, as 0xE9 and
        // 0xC9 do, but the capital of 0xFF is 0x178; subtracting 0x20 would give 0xDF, a different
        // letter.
        uint16_t code, glyph;
        int variant;
    } cases[] = {{'a', 'A', 1}, {0xE9, 0xC9, 1}, {0xFF, 0x178, 1}, {'A', 'A', 0}, {0xC9, 0xC9, 0}, {'1', '1', 0},
                 {'?', '?', 0}};
    for (const Case& c : cases) {
        LETTER_RENDER render(nullptr, m, font, c.code, static_cast<int16_t>(c.glyph));
        TFCHAR* character = render.GetTfchar();
        ASSERT_TRUE(character) << c.code;
        EXPECT_EQ(character->m_variant, c.variant) << c.code;
    }
    // The same code and glyph as in the table now give variant 0, so the font's flag decides and
    // not the pair alone.
    font->m_smallCap = 0;
    LETTER_RENDER plain(nullptr, m, font, 0xE9, static_cast<int16_t>(0xC9));
    ASSERT_TRUE(plain.GetTfchar());
    EXPECT_EQ(plain.GetTfchar()->m_variant, 0);
}

}  // namespace
