// The glyph cache: obtaining, adopting and sharing descriptors, moving a rendered glyph, failed
// descriptors, eviction and its exemptions, limits, flushing, style files loaded (twice, and
// changed afterwards), the consistency check, the font's style-glyph checks, and the K commands
// and variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/DEBUG_OPTIONS.h"
#include "imaging/FBUF.h"
#include "app/STYLE_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "glyph_kit.h"
#include "lang/ARCHIVE.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "render/KCOLOR.h"
#include "render/LOOK.h"
#include "render/LTR_GLYPH_DESC.h"
#include "scene/FACE.h"
#include "scene/FONT.h"

namespace {

class GlyphCache : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGlyphKitClasses();
        saved_ = *GetDebugOptions();
        GetDebugOptions()->cache_size = 1000;  // out of the way unless a test sets it
    }
    void TearDown() override { *GetDebugOptions() = saved_; }

    // A descriptor of the owner's for the code, handed to the manager with a complete glyph of the
    // size; nothing else keeps it.
    void Hand(TEST_OWNER* owner, int code, int size, BOOL pinned = FALSE, const char* styleFile = nullptr) {
        KPTR<TEST_DESC> desc = new TEST_DESC(owner, PalRaster(), 0, code);
        desc->m_pinned = pinned;
        if (styleFile) {
            desc->m_sourcePath = styleFile;
            desc->m_sourceOffset = 10;
        }
        desc->SetGlyph(SizedGlyph(size));
        EXPECT_EQ(mgr->GetGlyph(desc), desc.Get());
    }
    // The codes of the managed descriptors, most recently used first.
    std::vector<int> Codes() {
        std::vector<int> codes;
        const KOBLIST& lru = mgr->GetRecentlyUsed();
        for (POSITION pos = lru.GetHeadPosition(); pos;)
            codes.push_back(static_cast<TEST_DESC*>(lru.GetNext(pos))->m_code);
        return codes;
    }

    SCOPED_GLYPH_MGR mgr;
    DEBUG_OPTIONS saved_;
};

GLYPH_DESC_LIST* EntryAt(const CPtrList& list, int index) {
    POSITION pos = list.FindIndex(index);
    return pos ? static_cast<GLYPH_DESC_LIST*>(list.GetAt(pos)) : nullptr;
}

double Real(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return kval_number(&result);
}

TEST_F(GlyphCache, ObtainAdoptAndShare) {
    KPTR<TEST_OWNER> owner = new TEST_OWNER(1);
    KPTR<TEST_DESC> a = new TEST_DESC(owner, PalRaster(), 0, 'A');
    EXPECT_EQ(mgr->ObtainGlyph(a), a.Get());
    EXPECT_EQ(a->m_managed, 1);
    EXPECT_EQ(a->m_creates, 1);
    ASSERT_TRUE(a->GetGlyph());
    EXPECT_FALSE(GLYPH_DESC::IsRendered(a));
    // Adopted into the manager's own copy of the owner.
    ASSERT_EQ(mgr->GetMemoryList().GetCount(), 1);
    GLYPH_DESC_LIST* entry = EntryAt(mgr->GetMemoryList(), 0);
    EXPECT_EQ(a->m_list, entry);
    EXPECT_EQ(a->m_owner.Get(), entry->GetOwner());
    EXPECT_NE(entry->GetOwner(), owner.Get());
    EXPECT_TRUE(entry->HoldsDesc(a));
    EXPECT_EQ(a->GetCount(), 3);  // the test, the owner list, the recently-used list

    // A second letter with an equal owner gets the same descriptor; nothing is made again.
    KPTR<TEST_OWNER> equal = new TEST_OWNER(1);
    KPTR<TEST_DESC> b = new TEST_DESC(equal, PalRaster(), 0, 'A');
    EXPECT_EQ(mgr->ObtainGlyph(b), a.Get());
    EXPECT_EQ(a->m_creates, 1);
    EXPECT_EQ(b->m_managed, 0);
    a->RenderStep(1);
    EXPECT_EQ(mgr->ObtainGlyph(a), a.Get());
    EXPECT_EQ(mgr->GetTotal(), a->GetGlyph()->m_size);

    // Another letter of the owner joins its list; another owner gets a list of its own.
    KPTR<TEST_DESC> c = new TEST_DESC(equal, PalRaster(), 0, 'C');
    EXPECT_EQ(mgr->ObtainGlyph(c), c.Get());
    EXPECT_EQ(entry->CountDescs(), 2);
    KPTR<TEST_OWNER> other = new TEST_OWNER(2);
    KPTR<TEST_DESC> d = new TEST_DESC(other, PalRaster(), 0, 'A');
    EXPECT_EQ(mgr->ObtainGlyph(d), d.Get());
    EXPECT_EQ(mgr->GetMemoryList().GetCount(), 2);
    EXPECT_EQ(EntryAt(mgr->GetMemoryList(), 0), d->m_list);  // most recently used first
    EXPECT_EQ(Codes(), (std::vector<int>{'A', 'C', 'A'}));
    EXPECT_EQ(mgr->CheckConsistency(), 0);
}

TEST_F(GlyphCache, ARenderedGlyphMovesToItsUnrenderedEqual) {
    KPTR<TEST_OWNER> owner = new TEST_OWNER(1);
    KPTR<TEST_DESC> first = new TEST_DESC(owner, PalRaster(), 0, 'x');
    EXPECT_EQ(mgr->GetGlyph(first), first.Get());
    KPTR<TEST_DESC> rendered = new TEST_DESC(owner, PalRaster(), 0, 'x');
    KPTR<GLYPH> glyph = MakeGlyph(4, 0xFF112233u);
    rendered->SetGlyph(glyph);
    EXPECT_EQ(mgr->GetGlyph(rendered), first.Get());
    EXPECT_EQ(first->GetGlyph(), glyph.Get());
    EXPECT_EQ(glyph->m_desc, first.Get());
    EXPECT_FALSE(rendered->GetGlyph());
    EXPECT_EQ(mgr->GetTotal(), glyph->m_size);
    EXPECT_EQ(first->m_creates + rendered->m_creates, 0);
}

TEST_F(GlyphCache, AFailedDescriptorIsNeverRenderedAgain) {
    KPTR<TEST_OWNER> owner = new TEST_OWNER(1);
    KPTR<TEST_DESC> desc = new TEST_DESC(owner, PalRaster(), 0, 'f');
    desc->m_fail = TRUE;
    ASSERT_EQ(mgr->ObtainGlyph(desc), desc.Get());
    desc->RenderStep(1);
    EXPECT_EQ(desc->m_failed, 1);
    EXPECT_EQ(mgr->ObtainGlyph(desc), desc.Get());
    KPTR<TEST_DESC> again = new TEST_DESC(owner, PalRaster(), 0, 'f');
    EXPECT_EQ(mgr->ObtainGlyph(again), desc.Get());
    EXPECT_EQ(desc->m_creates, 1);
    EXPECT_EQ(desc->m_renders, 1);
    EXPECT_FALSE(GLYPH_DESC::IsRendered(desc));
}

TEST_F(GlyphCache, EvictionOrderAndItsExemptions) {
    KPTR<TEST_OWNER> owner = new TEST_OWNER(1);
    for (int code = 1; code <= 4; code++)
        Hand(owner, code, 300000);
    EXPECT_EQ(mgr->GetTotal(), 1200000);
    EXPECT_EQ(Codes(), (std::vector<int>{4, 3, 2, 1}));
    // Using one moves it to the head, so the least recently used goes first.
    KPTR<TEST_DESC> one = new TEST_DESC(owner, PalRaster(), 0, 1);
    mgr->GetGlyph(one);
    one = nullptr;
    GetDebugOptions()->cache_size = 1;
    EXPECT_EQ(mgr->EnforceLimit(), 1);
    EXPECT_EQ(Codes(), (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(mgr->GetTotal(), 900000);
    EXPECT_EQ(mgr->EnforceLimit(), 0);  // within the limit

    // Held elsewhere, from a style file, or pinned: passed over, moved to the head.
    mgr->Flush();
    GetDebugOptions()->cache_size = 1000;
    Hand(owner, 10, 300000);
    Hand(owner, 11, 300000, FALSE, "C:\\styles\\gold.STY");
    Hand(owner, 12, 300000, TRUE);
    Hand(owner, 13, 300000);
    KPTR<TEST_DESC> held = new TEST_DESC(owner, PalRaster(), 0, 14);
    held->SetGlyph(SizedGlyph(300000));
    mgr->GetGlyph(held);
    EXPECT_EQ(Codes(), (std::vector<int>{14, 13, 12, 11, 10}));
    GetDebugOptions()->cache_size = 1;
    EXPECT_EQ(mgr->EnforceLimit(), 1);
    // 10 goes, then 11 and 12 are passed over and 13 goes.
    EXPECT_EQ(Codes(), (std::vector<int>{12, 11, 14}));
    EXPECT_EQ(mgr->GetTotal(), 900000);
    // Only exempt ones left above the limit: nothing goes.
    EXPECT_EQ(mgr->EnforceLimit(), 0);
    EXPECT_EQ(mgr->GetTotal(), 900000);
    EXPECT_EQ(mgr->CountManaged(), 3);
}

TEST_F(GlyphCache, UnfinishedGlyphsNobodyHoldsAreReleased) {
    KPTR<TEST_OWNER> owner = new TEST_OWNER(1);
    Hand(owner, 3, 100);  // complete
    KPTR<TEST_DESC> kept = new TEST_DESC(owner, PalRaster(), 0, 1);
    mgr->ObtainGlyph(kept);  // begun, held by the test
    {
        KPTR<TEST_DESC> begun = new TEST_DESC(owner, PalRaster(), 0, 2);
        mgr->ObtainGlyph(begun);
    }
    EXPECT_EQ(Codes(), (std::vector<int>{2, 1, 3}));
    mgr->ReleaseUnused();
    EXPECT_EQ(Codes(), (std::vector<int>{1, 3}));
    // Adopting another runs the same release first.
    {
        KPTR<TEST_DESC> begun = new TEST_DESC(owner, PalRaster(), 0, 4);
        mgr->ObtainGlyph(begun);
    }
    Hand(owner, 5, 100);
    EXPECT_EQ(Codes(), (std::vector<int>{5, 1, 3}));
}

TEST_F(GlyphCache, LimitsFromTheDebugOptions) {
    struct Case {
        int cacheSize;
        int64_t limit;
    } cases[] = {{0, 5242880}, {-3, 5242880}, {1, 1000000}, {3, 3000000}};
    for (const Case& c : cases) {
        GetDebugOptions()->cache_size = c.cacheSize;
        EXPECT_EQ(GLYPH_MGR::GetCacheLimit(), c.limit) << c.cacheSize;
        EXPECT_EQ(Real("@glyph_cache_max"), c.limit) << c.cacheSize;
    }
    struct Heap {
        int workingSet, limit;
    } heaps[] = {{16777216, 25165824}, {20971520, 31457280}, {33554432, 38524682}, {44040192, 44040192},
                 {50331648, 50331648}};
    for (const Heap& h : heaps)
        EXPECT_EQ(GLYPH_MGR::ComputeHeapLimit(h.workingSet), h.limit) << h.workingSet;
    EXPECT_EQ(mgr->GetHeapLimit(), 0);
    set_working_set_limit();
    EXPECT_EQ(Real("@working_set"), working_set_limit());
    mgr->EnableHeapLimit(1);
    EXPECT_EQ(mgr->GetHeapLimit(), GLYPH_MGR::ComputeHeapLimit(working_set_limit()));
    EXPECT_EQ(Real("@heap_max"), mgr->GetHeapLimit());
    mgr->EnableHeapLimit(0);
    EXPECT_EQ(Real("@heap_max"), 0);
}

TEST_F(GlyphCache, ATotalBelowZeroFlushesEverything) {
    KPTR<TEST_OWNER> owner = new TEST_OWNER(1);
    Hand(owner, 1, 500);
    Hand(owner, 2, 700);
    ASSERT_EQ(mgr->GetTotal(), 1200);
    mgr->AddMemory(-1201);
    EXPECT_EQ(mgr->GetTotal(), 0);
    EXPECT_EQ(mgr->CountManaged(), 0);
    EXPECT_EQ(mgr->GetMemoryList().GetCount(), 0);
    EXPECT_EQ(owner->GetCount(), 1);
}

TEST_F(GlyphCache, CacheClearAndTheVariablesFromKText) {
    KPTR<TEST_OWNER> owner = new TEST_OWNER(1);
    Hand(owner, 1, 1000);
    Hand(owner, 2, 2500);
    EXPECT_EQ(Real("@glyph_cache_used"), 3500);
    std::string traces;
    set_debug_sink([&](const char* text) { traces += text; });
    eval_command_text("glyphmgrdump");
    eval_command_text("heapdump");
    set_debug_sink(nullptr);
    EXPECT_NE(traces.find("     2 glyph descriptors      Glyph Memory: 3500\n"), std::string::npos) << traces;
    eval_command_text("cacheclear");
    EXPECT_EQ(Real("@glyph_cache_used"), 0);
    EXPECT_EQ(mgr->CountManaged(), 0);
    CString cleared;
    load_string(cleared, 2304);
    EXPECT_EQ(std::string(StatusBuffer()), std::string(cleared));
}

TEST_F(GlyphCache, TracesWhatItFindsAndCreates) {
    GetDebugOptions()->gm_trace = 1;
    std::string traces;
    set_debug_sink([&](const char* text) { traces += text; });
    KPTR<TEST_OWNER> owner = new TEST_OWNER(1);
    KPTR<TEST_DESC> a = new TEST_DESC(owner, PalRaster(), 0, 1), b = new TEST_DESC(owner, PalRaster(), 0, 1),
                    c = new TEST_DESC(owner, PalRaster(), 0, 2);
    // Each lookup's traces, in order, with the lookup's own heading first.
    std::vector<std::vector<std::string>> lookups;
    for (TEST_DESC* desc : {a.Get(), b.Get(), c.Get()}) {
        traces.clear();
        mgr->ObtainGlyph(desc);
        std::vector<std::pair<size_t, std::string>> found;
        for (const char* text : {"\nGLYPH MGR - GetGlyph:\n", "   DUPED DYNAMIC OBJECT FOR GLMGR\n",
                                 "   DYNAMIC OBJECT FOUND\n", "   GLYPH DESC FOUND\n",
                                 "   GLYPH DESC GIVEN TO GLYPH MGR\n", "   CREATING GLYPH - GLYPH DESC: "})
            for (size_t at = traces.find(text); at != std::string::npos; at = traces.find(text, at + 1))
                found.emplace_back(at, text);
        std::sort(found.begin(), found.end());
        lookups.emplace_back();
        for (const auto& [at, text] : found)
            lookups.back().push_back(text);
    }
    set_debug_sink(nullptr);
    const std::vector<std::vector<std::string>> expected = {
        // The owner's first descriptor: a new entry for the owner, the descriptor adopted and created.
        {"\nGLYPH MGR - GetGlyph:\n", "   DUPED DYNAMIC OBJECT FOR GLMGR\n", "   GLYPH DESC GIVEN TO GLYPH MGR\n",
         "   CREATING GLYPH - GLYPH DESC: "},
        // An equal one: the entry and the first descriptor found, nothing created.
        {"\nGLYPH MGR - GetGlyph:\n", "   DYNAMIC OBJECT FOUND\n", "   GLYPH DESC FOUND\n"},
        // Another code of the same owner: the entry found, the descriptor adopted and created.
        {"\nGLYPH MGR - GetGlyph:\n", "   DYNAMIC OBJECT FOUND\n", "   GLYPH DESC GIVEN TO GLYPH MGR\n",
         "   CREATING GLYPH - GLYPH DESC: "},
    };
    EXPECT_EQ(lookups, expected);
}

TEST_F(GlyphCache, TheConsistencyCheckReportsAndFlushes) {
    KPTR<TEST_OWNER> owner = new TEST_OWNER(1);
    KPTR<TEST_DESC> desc = new TEST_DESC(owner, PalRaster(), 0, 2);
    mgr->ObtainGlyph(desc);
    desc->RenderStep(1);
    EXPECT_EQ(mgr->CheckConsistency(), 0);
    // A glyph that grew behind the manager's back.
    KPTR<FBUF> more = new FBUF(5, 5);
    more->Fill(0xFF0000FFu);
    RASTER raster = PalRaster();
    desc->GetGlyph()->AddLastChild(new PIXARR(more, &raster, nullptr));
    EXPECT_EQ(mgr->CheckConsistency(), 1);
    EXPECT_EQ(std::string(k_message_buffer()).rfind("TOTAL GLYPH MEM USED = ", 0), 0u) << k_message_buffer();
    EXPECT_EQ(mgr->CountManaged(), 0);  // flushed

    // A descriptor in an owner list that the recently-used list does not hold, pointing elsewhere.
    KPTR<TEST_DESC> kept = new TEST_DESC(owner, PalRaster(), 0, 3);
    mgr->GetGlyph(kept);
    GLYPH_DESC_LIST* entry = EntryAt(mgr->GetMemoryList(), 0);
    KPTR<TEST_DESC> stray = new TEST_DESC(nullptr, PalRaster(), 0, 4);
    entry->AddDesc(stray);
    EXPECT_EQ(mgr->CheckConsistency(), 2);
    EXPECT_EQ(std::string(k_message_buffer()).rfind(" KOBJ PTR:", 0), 0u) << k_message_buffer();
    EXPECT_EQ(mgr->CountManaged(), 0);
    EXPECT_EQ(mgr->CheckConsistency(), 0);
}

TEST_F(GlyphCache, FixedDescriptorsOfAMatchingOwner) {
    KPTR<TEST_OWNER> owner = new TEST_OWNER(1), equal = new TEST_OWNER(1), other = new TEST_OWNER(2);
    KPTR<TEST_DESC> plain = new TEST_DESC(owner, PalRaster(), 0, 1), fixed = new TEST_DESC(owner, PalRaster(), 0, 2);
    fixed->m_fixed = TRUE;
    mgr->GetGlyph(plain);
    EXPECT_FALSE(mgr->FindFixedInMemory(equal));
    mgr->GetGlyph(fixed);
    EXPECT_EQ(mgr->FindFixedInMemory(equal), fixed.Get());
    EXPECT_FALSE(mgr->FindFixedInMemory(other));
    EXPECT_EQ(mgr->GetMemoryList().GetCount(), 1);  // looking made nothing
}

TEST_F(GlyphCache, OwnerListsGoWithTheirOwnersFilesAndFaces) {
    KPTR<TEST_OWNER> one = new TEST_OWNER(1, "C:\\Styles\\Gold.sty"), two = new TEST_OWNER(2);
    Hand(one, 1, 10);
    Hand(two, 2, 20);
    // An owner with a file has an entry for the file beside the one its new letters join.
    ASSERT_EQ(mgr->GetDiskList().GetCount(), 1);
    ASSERT_EQ(mgr->GetMemoryList().GetCount(), 2);
    // File names compare without regard to case.
    mgr->ReleaseFile("c:\\styles\\GOLD.STY");
    EXPECT_EQ(Codes(), (std::vector<int>{2}));
    EXPECT_EQ(mgr->GetTotal(), 20);
    mgr->ReleaseMatching(two);
    EXPECT_EQ(mgr->CountManaged(), 0);
    EXPECT_EQ(mgr->GetMemoryList().GetCount() + mgr->GetDiskList().GetCount(), 0);
    EXPECT_EQ(one->GetCount(), 1);
    EXPECT_EQ(two->GetCount(), 1);
}

// ---- style files --------------------------------------------------------------------------------

class StyleFiles : public GlyphCache {
protected:
    static constexpr const char* kPath = "C:\\Gold.sty";

    void SetUp() override {
        GlyphCache::SetUp();
        style_.SetPathName(kPath, FALSE);
        KVAL result;
        kval_copy(eval_command_text("font typeface=\"DejaVu Sans\""), &result);
        font_ = dynamic_cast<FONT*>(result.Object());
        ASSERT_TRUE(font_);
        font_->m_name = kPath;
        look_ = new LOOK;
        look_->AddDetail(new FACE(new KCOLOR(rgba_white), 0, 0, 10, 1));
    }
    // A letter of the style file's font for the code, as the views ask for it (mode 2).
    KPTR<LTR_GLYPH_DESC> Letter(int code, int mode = 2) {
        font_->m_look = look_;
        KPTR<LTR_GLYPH_DESC> desc =
            new LTR_GLYPH_DESC(font_->GetGlyphDescList(), uint16_t(code), int16_t(code), D4MATRIX(), PalRaster(), mode);
        return desc;
    }
    // The manager's descriptor for the letter, the font keyed by the look while it is asked.
    GLYPH_DESC* Obtain(int code) {
        KPTR<LTR_GLYPH_DESC> desc = Letter(code);
        GLYPH_DESC* managed = mgr->ObtainGlyph(desc);
        font_->m_look = nullptr;
        return managed;
    }
    // The character codes of the managed letters, most recently used first.
    std::vector<int> LetterCodes() {
        std::vector<int> codes;
        const KOBLIST& lru = mgr->GetRecentlyUsed();
        for (POSITION pos = lru.GetHeadPosition(); pos;)
            if (auto* letter = dynamic_cast<LTR_GLYPH_DESC*>(lru.GetNext(pos)))
                codes.push_back(letter->m_charCode);
        return codes;
    }

    // Glyphs for the letter codes, each by an archive of its own, then the descriptor list: the
    // letters, a descriptor of another kind, and one more letter after it.
    void WriteStyleFile(const std::vector<int>& codes) {
        CFile file(kPath, CFile::modeCreate | CFile::modeWrite);
        const BYTE head[8] = {'S', 'T', 'Y', 'L', 'E', 0, 0, 0};
        file.Write(head, sizeof head);
        std::vector<int> offsets;
        for (int code : codes) {
            offsets.push_back(static_cast<int>(file.GetPosition()));
            ARCHIVE ar(nullptr, &file, CArchive::store);
            KPTR<GLYPH> glyph = MakeGlyph(3, 0xFF000000u | static_cast<uint32_t>(code));
            glyph.Serialize(ar);
            ar.Close();
        }
        listAt_ = static_cast<int>(file.GetPosition());
        KOBLIST descs;
        for (size_t i = 0; i < codes.size(); i++) {
            KPTR<LTR_GLYPH_DESC> desc = Letter(codes[i]);
            desc->m_sourceOffset = offsets[i];
            descs.AddTail(desc);
        }
        descs.AddTail(new TEST_DESC(nullptr, PalRaster(), 0, 'z'));
        descs.AddTail(Letter('y'));
        font_->m_look = nullptr;
        ARCHIVE ar(&style_, &file, CArchive::store);
        descs.Serialize(ar);
        ar.Close();
    }
    // Registers the style file's descriptors for the font, keyed by the look.
    void Load(int hasGlyphs = 1) {
        CFile file(kPath, CFile::modeRead);
        file.Seek(listAt_, CFile::begin);
        ARCHIVE ar(&style_, &file, CArchive::load);
        font_->m_look = look_;
        mgr->AddStyleGlyphs(ar, font_, hasGlyphs);
        font_->m_look = nullptr;
    }

    STYLE_DOC style_;
    KPTR<FONT> font_;
    KPTR<LOOK> look_;
    int listAt_ = 0;
};

TEST_F(StyleFiles, StoredLettersAreRegisteredAndReadOnFirstUse) {
    WriteStyleFile({'a', 'b', 'c'});
    Load();
    ASSERT_EQ(mgr->GetDiskList().GetCount(), 1);
    GLYPH_DESC_LIST* entry = EntryAt(mgr->GetDiskList(), 0);
    EXPECT_EQ(entry->m_standsForFile, 1);
    EXPECT_EQ(entry->m_storedLoaded, 1);
    EXPECT_EQ(entry->CountDescs(), 5);
    // The letters up to the first descriptor of another kind.
    EXPECT_EQ(LetterCodes(), (std::vector<int>{'c', 'b', 'a'}));
    EXPECT_EQ(mgr->GetTotal(), 0);

    // Stored descriptors are of mode 2, as the views ask; the stored glyph is read back.
    GLYPH_DESC* stored = Obtain('b');
    ASSERT_TRUE(stored);
    ASSERT_TRUE(GLYPH_DESC::IsRendered(stored));
    EXPECT_FALSE(stored->IsRendering());  // read, not rendered
    EXPECT_EQ(std::string(stored->m_sourcePath), kPath);
    auto* pixels = dynamic_cast<PIXARR*>(stored->GetGlyph()->GetFirstChild());
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->Width(), 3);
    EXPECT_EQ(mgr->GetTotal(), stored->GetGlyph()->m_size);
    EXPECT_TRUE(stored->IsFromStyleFile());

    // A letter the file does not hold is made for memory and rendered.
    GLYPH_DESC* q = Obtain('q');
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->IsFromStyleFile());
    EXPECT_TRUE(q->IsRendering());
    q->RenderStep(1);
    EXPECT_TRUE(GLYPH_DESC::IsRendered(q));
    EXPECT_EQ(mgr->GetMemoryList().GetCount(), 1);
    EXPECT_EQ(mgr->CheckConsistency() > 0, true);  // the unregistered descriptors of the file
}

TEST_F(StyleFiles, ADescriptorTheFileNamesTwiceIsKeptOnce) {
    {
        CFile file(kPath, CFile::modeCreate | CFile::modeWrite);
        KOBLIST descs;
        KPTR<LTR_GLYPH_DESC> twice = Letter('w');
        font_->m_look = nullptr;
        descs.AddTail(twice);
        descs.AddTail(twice);  // the second is a reference back to the first
        ARCHIVE ar(&style_, &file, CArchive::store);
        descs.Serialize(ar);
        ar.Close();
    }
    listAt_ = 0;
    Load();
    GLYPH_DESC_LIST* entry = EntryAt(mgr->GetDiskList(), 0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->CountDescs(), 1);
    EXPECT_EQ(mgr->CountManaged(), 1);
    // Everything goes with a flush: the entry's owner is held by nothing else.
    mgr->Flush();
    EXPECT_EQ(mgr->GetDiskList().GetCount(), 0);
    EXPECT_EQ(mgr->CountManaged(), 0);
}

TEST_F(StyleFiles, LoadingTheSameFileTwiceReplacesItsEntry) {
    WriteStyleFile({'a', 'b'});
    Load();
    Obtain('a');
    ASSERT_GT(mgr->GetTotal(), 0);
    Load();
    EXPECT_EQ(mgr->GetDiskList().GetCount(), 1);
    EXPECT_EQ(LetterCodes(), (std::vector<int>{'b', 'a'}));
    EXPECT_EQ(mgr->GetTotal(), 0);
    // Without glyphs the file only stands for itself.
    Load(0);
    GLYPH_DESC_LIST* entry = EntryAt(mgr->GetDiskList(), 0);
    EXPECT_EQ(entry->m_standsForFile, 1);
    EXPECT_EQ(entry->m_storedLoaded, 0);
    EXPECT_EQ(mgr->CountManaged(), 0);
}

TEST_F(StyleFiles, AFileChangedAfterLoadingRendersItsGlyphsAgain) {
    WriteStyleFile({'a'});
    Load();
    {
        // Written again later: its time moves on.
        HANDLE h = CreateFileA(kPath, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME later{};
        GetFileTime(h, nullptr, nullptr, &later);
        ULARGE_INTEGER t{};
        t.LowPart = later.dwLowDateTime;
        t.HighPart = later.dwHighDateTime;
        t.QuadPart += 100ull * 10000000ull;
        later.dwLowDateTime = t.LowPart;
        later.dwHighDateTime = t.HighPart;
        SetFileTime(h, nullptr, nullptr, &later);
        CloseHandle(h);
    }
    GLYPH_DESC* stored = Obtain('a');
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_sourceOffset, 0);
    EXPECT_TRUE(stored->IsRendering());  // rendered instead
    EXPECT_FALSE(GLYPH_DESC::IsRendered(stored));
    stored->RenderStep(1);
    EXPECT_TRUE(GLYPH_DESC::IsRendered(stored));
    EXPECT_FALSE(stored->IsFromStyleFile());
}

TEST_F(StyleFiles, FontsAskWhetherTheirStyleGlyphsAreThere) {
    KPTR<KOBJ> made;
    {
        KVAL result;
        kval_copy(eval_command_text("font typeface=\"DejaVu Sans\""), &result);
        made = result.Object();
    }
    KPTR<FONT> font = dynamic_cast<FONT*>(made.Get());
    ASSERT_TRUE(font);
    KPTR<LOOK> look = new LOOK, other = new LOOK;
    look->AddDetail(new FACE(new KCOLOR(rgba_white), 0, 0, 10, 1));
    other->AddDetail(new FACE(new KCOLOR(rgba_red_75), 0, 0, 10, 1));
    other->AddDetail(new FACE(new KCOLOR(rgba_black), 0, 0, 20, 1));
    // Without a style file there is nothing to ask.
    EXPECT_FALSE(font->HasStyleGlyphs(look));
    EXPECT_FALSE(font->StyleGlyphsMissing(look));
    font->m_name = kPath;
    EXPECT_TRUE(font->StyleGlyphsMissing(look));
    EXPECT_FALSE(font->HasStyleGlyphs(look));
    EXPECT_FALSE(font->m_look);
    // The style document's font registers the file; its stored letters are for its look only.
    WriteStyleFile({});
    font->m_look = look;
    {
        CFile file(kPath, CFile::modeRead);
        file.Seek(listAt_, CFile::begin);
        ARCHIVE ar(&style_, &file, CArchive::load);
        mgr->AddStyleGlyphs(ar, font, 1);
    }
    font->m_look = nullptr;
    EXPECT_TRUE(font->HasStyleGlyphs(look));
    EXPECT_FALSE(font->StyleGlyphsMissing(look));
    EXPECT_TRUE(font->StyleGlyphsMissing(other));
    font->m_look = other;
    font->StyleGlyphsMissing(look);
    EXPECT_EQ(font->m_look.Get(), other.Get());  // put back
    const int before = static_cast<int>(mgr->GetDiskList().GetCount());
    mgr->ReleaseFont("dejavu sans");
    EXPECT_LT(mgr->GetDiskList().GetCount(), before);
    EXPECT_EQ(mgr->GetDiskList().GetCount(), 0);
}

}  // namespace
