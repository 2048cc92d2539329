// Textures as the user makes them in K text, literal pictures made from frame buffers, file
// pictures read for a raster, the 10-second rule of the file-time check on the platform clock,
// the stored forms of schemas 3 and 4, pictures that cannot be read, and the fixed descriptor of a
// literal picture that the cache never evicts while others share its owner.
#include <gtest/gtest.h>
#include <kavlo/HeldClock.h>
#include <plat/Dialogs.h>
#include <plat/Clock.h>

#include <string>
#include <vector>

#include "app/DEBUG_OPTIONS.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_EXCEPTION.h"
#include "archive_kit.h"
#include "eval_kit.h"
#include "glyph_kit.h"
#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "lang/ARCHIVE.h"
#include "lang/MEMFILE.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/TEXTURE.h"
#include "render/TXTR_GLYPH_DESC.h"
#include "scene/MISSING_OBJECTS.h"

namespace {

KPTR<TEXTURE> Texture(const char* text) { return EvalAs<TEXTURE>(text); }

// A 32-bit Targa picture of the size, top row first, filled with the colour.
void TextureWriteTarga(const char* path, int width, int height, uint32_t argb) {
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = uint8_t(width), b[13] = uint8_t(width >> 8);
    b[14] = uint8_t(height), b[15] = uint8_t(height >> 8);
    b[16] = 32;
    b[17] = 0x28;
    for (int i = 0; i < width * height; i++)
        for (int k = 0; k < 4; k++)
            b.push_back(uint8_t(argb >> (8 * k)));
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    file.Write(b.data(), static_cast<UINT>(b.size()));
}

// Sets the file's modification time to a second of the Unix epoch.
void SetFileSecond(const char* path, int64_t second) {
    CFile file(path, CFile::modeReadWrite);
    const uint64_t ticks = static_cast<uint64_t>(second + 11644473600LL) * 10000000ULL;
    FILETIME t{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(::SetFileTime(file.m_hFile, nullptr, nullptr, &t));
}

class Textures : public kavlo::test::HeldClockTest {
protected:
    void SetUp() override {
        RASTER::Current() = PalRaster();
        CANVAS::Current().Set(6, 4.0 / 3.0);
        renderer.SetRaster(PalRaster());
        renderer.m_doc = &doc;
    }
    void TearDown() override { GetPreference()->SetDocDirectory(1, ""); }
    // The texture's glyph for the renderer, rendered: its pixels, or none.
    PIXARR* Pixels(TEXTURE* texture, KGEN_RENDERER* r = nullptr) {
        GLYPH_DESC* desc = texture->GetGlyphDesc(r ? r : &renderer);
        return desc ? TEXTURE::PeekGlyphPixels(texture, r ? r : &renderer) : nullptr;
    }
    SCOPED_GLYPH_MGR mgr;
    KGEN_RENDERER renderer{0};
    KGEN_DOC doc;
};

TEST_F(Textures, TheCommandsValuesAndNames) {
    GetPreference()->SetDocDirectory(1, "C:\\Titles");
    KPTR<TEXTURE> t = Texture("texture brick.jpg opacity=33.333 tx=1.006 hzgroup=left vtgroup=baseline");
    ASSERT_TRUE(t);
    EXPECT_EQ(std::string(t->m_name), "C:\\Titles\\brick.jpg");
    EXPECT_EQ(std::string(t->m_originalName), "C:\\Titles\\brick.jpg");
    EXPECT_NEAR(t->m_opacity, 33.33, 1e-9);
    EXPECT_NEAR(t->m_tx, 1.01, 1e-9);
    EXPECT_EQ(t->m_hgroup, TEXTURE_LEFT);
    EXPECT_EQ(t->m_vgroup, TEXTURE_BASELINE);
    EXPECT_EQ(t->m_unknownResolution, 0);
    EXPECT_FALSE(t->IsLiteral());
    // Both spellings of preserving the width are taken.
    EXPECT_EQ(Texture("texture a.jpg unknown_resolution=preserve_width")->m_unknownResolution, 2);
    EXPECT_EQ(Texture("texture a.jpg unknown_resolution=\"preserve width\"")->m_unknownResolution, 2);
    EXPECT_EQ(ErrorOf("texture"), "No file name supplied");
    EXPECT_FALSE(ErrorOf("texture a.jpg tx=1001").empty());
    // The text re-creates it; names that differ only in case are one picture.
    KPTR<TEXTURE> again = Texture(kobj_action_text(t, 0));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsEqual(t));
    KPTR<TEXTURE> upper = Texture("texture C:\\TITLES\\BRICK.JPG opacity=33.33 tx=1.01 hzgroup=left vtgroup=baseline");
    EXPECT_TRUE(upper->IsEqual(t));
    EXPECT_TRUE(upper->Equals(t));
}

TEST_F(Textures, AFrameBufferBecomesALiteralPictureWithItsOwnGlyph) {
    KPTR<FBUF> f = new FBUF(32, 24);
    f->Fill(0xFF336699u);
    EXPECT_EQ(ErrorOf("fbuf_to_texture @null"), "");
    KPTR<TEXTURE> a = EvalAs<TEXTURE>("fbuf_to_texture @null");
    EXPECT_FALSE(a);
    a = cmd_fbuf_to_texture(f);
    KPTR<TEXTURE> b = cmd_fbuf_to_texture(f);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->IsLiteral());
    EXPECT_EQ(std::string(a->m_originalName), "(from frame buffer)");
    EXPECT_EQ(a->m_name.GetLength(), 9 + 36);
    EXPECT_NE(a->m_name, b->m_name);  // 128 random bits each
    ASSERT_TRUE(a->GetDesc());
    EXPECT_TRUE(a->GetDesc()->IsFixed());
    EXPECT_TRUE(a->GetDesc()->m_managed);
    // At the picture's own raster the fixed glyph itself answers.
    RASTER own = PalRaster();
    KGEN_RENDERER same(0);
    same.SetRaster(own);
    PIXARR* pixels = Pixels(a, &same);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->Width(), 32);
}

TEST_F(Textures, ALiteralPictureTravelsWithAMemoryCopyOfItsTitle) {
    KPTR<FBUF> f = new FBUF(40, 30);
    f->Fill(0xFF802010u);
    KPTR<TEXTURE> literal = cmd_fbuf_to_texture(f);
    CMemFile file;
    {
        ARCHIVE ar(&doc, &file, CArchive::store);
        literal.Serialize(ar);
        ar.Close();
    }
    const CString name = literal->m_name;
    literal = nullptr;
    mgr->Flush();  // the picture is nowhere but in the copy
    file.SeekToBegin();
    KPTR<TEXTURE> back;
    {
        ARCHIVE ar(&doc, &file, CArchive::load);
        back.Serialize(ar);
    }
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_name, name);
    ASSERT_TRUE(back->GetDesc());
    EXPECT_TRUE(back->GetDesc()->IsFixed());
    EXPECT_TRUE(back->GetDesc()->m_managed);
    // Another raster converts from it.
    KGEN_RENDERER half(0);
    RASTER small;
    small.SetSize(360, 288, 4.0 / 3.0);
    half.SetRaster(small);
    PIXARR* pixels = Pixels(back, &half);
    ASSERT_TRUE(pixels);
    KPTR<FBUF> seen = new FBUF(*pixels);
    EXPECT_EQ(seen->GetPixel(pixels->Width() / 2, pixels->Height() / 2) & 0xFFFFFF, 0x802010u);
}

TEST_F(Textures, AFilePictureIsReadForTheRaster) {
    TextureWriteTarga("C:\\swatch.tga", 16, 8, 0xFF20C040u);
    KPTR<TEXTURE> t = Texture("texture C:\\swatch.tga");
    PIXARR* pixels = Pixels(t);
    ASSERT_TRUE(pixels);
    // A picture of unknown resolution fills the screen.
    EXPECT_EQ(pixels->Width(), 720);
    EXPECT_EQ(pixels->Height(), 576);
    KPTR<FBUF> f = new FBUF(*pixels);
    EXPECT_EQ(f->GetPixel(360, 288) & 0xFFFFFF, 0x20C040u);
    // The full-size picture is cached once and shared by the second placement.
    const int managed = mgr->CountManaged();
    KPTR<TEXTURE> again = Texture("texture C:\\SWATCH.TGA");
    ASSERT_TRUE(Pixels(again));
    EXPECT_EQ(mgr->CountManaged(), managed);
}

TEST_F(Textures, TheFileTimeIsComparedAtMostEveryTenSeconds) {
    TextureWriteTarga("C:\\timed.tga", 4, 4, 0xFF000000u);
    SetFileSecond("C:\\timed.tga", 1000000000);
    KPTR<TEXTURE> mine = Texture("texture C:\\timed.tga");
    KPTR<TEXTURE> stored = static_cast<TEXTURE*>(mine->Dup());
    EXPECT_TRUE(mine->Equals(stored));
    SetFileSecond("C:\\timed.tga", 1000000100);  // rewritten
    plat::Clock::Advance(10000);
    EXPECT_TRUE(mine->Equals(stored)) << "exactly ten seconds after the last check";
    plat::Clock::Advance(1000);
    EXPECT_FALSE(mine->Equals(stored)) << "the first check after ten seconds";
    // A picture held in memory has no file to check.
    KPTR<FBUF> f = new FBUF(2, 2);
    KPTR<TEXTURE> literal = cmd_fbuf_to_texture(f);
    KPTR<TEXTURE> copy = static_cast<TEXTURE*>(literal->Dup());
    plat::Clock::Advance(60000);
    EXPECT_TRUE(literal->Equals(copy));
}

TEST_F(Textures, SchemasThreeAndFour) {
    auto stored = [](TEXTURE* t) { return SchemaRoundTrip(t); };
    KPTR<TEXTURE> plain = Texture("texture a.jpg group=word unknown_resolution=preserve_height");
    auto [three, readThree] = stored(plain);
    EXPECT_EQ(three, 3);
    EXPECT_TRUE(readThree->IsEqual(plain));
    EXPECT_EQ(readThree->m_replaceable, 0);
    EXPECT_EQ(readThree->m_scaleToTarget, 0);
    KPTR<TEXTURE> flagged = Texture("texture a.jpg -replaceable -scale_to_target nonnative_aspect=pad");
    auto [four, readFour] = stored(flagged);
    EXPECT_EQ(four, 4);
    EXPECT_EQ(readFour->m_replaceable, 1);
    EXPECT_EQ(readFour->m_scaleToTarget, 1);
    EXPECT_EQ(readFour->m_nonnativeAspect, 2);
    EXPECT_EQ(readFour->GetDesc(), nullptr);  // a file picture stores no descriptor
}

// A picture that is not there goes on the list of missing files, one that is there but cannot be
// read on the list of unreadable pictures; each once.
TEST_F(Textures, PicturesThatCannotBeReadGoOnTheMissingListOnce) {
    MISSING_OBJECTS* missing = TARSO_DOC::GetMissingObjects(&doc);
    KPTR<TEXTURE> gone = Texture("texture C:\\nowhere\\gone.jpg");
    EXPECT_EQ(gone->GetGlyphDesc(&renderer), nullptr);
    EXPECT_EQ(missing->m_missingTextureFiles.GetCount(), 1);
    EXPECT_EQ(gone->GetGlyphDesc(&renderer), nullptr);
    EXPECT_EQ(missing->m_missingTextureFiles.GetCount(), 1);
    // A file that is no picture (type 14) is never tried again.
    CFile("C:\\notes.txt", CFile::modeCreate | CFile::modeWrite).Write("hello", 5);
    KPTR<TEXTURE> text = Texture("texture C:\\notes.txt");
    EXPECT_EQ(text->GetGlyphDesc(&renderer), nullptr);
    GLYPH_DESC* failed = text->GetDesc();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->m_failed);
    EXPECT_FALSE(failed->GetGlyph());
    // Renamed to a picture's name, it still is not read: the failed descriptor stands.
    EXPECT_EQ(text->GetGlyphDesc(&renderer), nullptr);
    EXPECT_EQ(text->GetDesc(), failed);
    EXPECT_EQ(missing->m_missingTextureFiles.GetCount(), 1);
    EXPECT_EQ(missing->m_unreadableTexturePictures.GetCount(), 1);
    const std::vector<CString> messages = missing->BuildMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(std::string(messages[1]).find("These pictures were found but could not be read:"), std::string::npos);
    EXPECT_NE(std::string(messages[1]).find("notes.txt"), std::string::npos);
}

TEST_F(Textures, AMissingPictureOfATitleFileIsAskedForWhenThePreferencesSaySo) {
    ::CreateDirectoryA("C:\\titles", nullptr);
    ::CreateDirectoryA("C:\\pictures", nullptr);
    ::CreateDirectoryA("C:\\moved", nullptr);
    TextureWriteTarga("C:\\pictures\\logo.tga", 4, 4, 0xFF000000u);
    doc.SetPathName("C:\\titles\\show.vxa", FALSE);
    KPTR<TEXTURE> made = Texture("texture C:\\pictures\\logo.tga");
    {
        CFile file("C:\\titles\\show.bin", CFile::modeCreate | CFile::modeWrite);
        ARCHIVE ar(&doc, &file, CArchive::store);
        made.Serialize(ar);
        ar.Close();
    }
    // The picture moves away after the title was saved.
    TextureWriteTarga("C:\\moved\\logo.tga", 4, 4, 0xFF000000u);
    ::DeleteFileA("C:\\pictures\\logo.tga");
    PREFERENCE* preference = GetPreference();
    const int saved = preference->m_promptIfFileComponentsNotFound;
    struct Case {
        const char* what;
        int prompt, quiet, button;
        bool asked, cancelled;
        const char* name;
    } cases[] = {
        {"preferences say not to ask", 0, 0, IDOK, false, false, "C:\\pictures\\logo.tga"},
        {"a quiet load asks nothing", 1, 1, IDOK, false, false, "C:\\pictures\\logo.tga"},
        {"the user points at the picture", 1, 0, IDOK, true, false, "C:\\moved\\logo.tga"},
        {"the user cancels", 1, 0, IDCANCEL, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        preference->m_promptIfFileComponentsNotFound = c.prompt;
        doc.m_quiet = c.quiet;
        doc.SetModifiedFlag(FALSE);
        MISSING_OBJECTS* missing = TARSO_DOC::GetMissingObjects(&doc);
        missing->Clear();
        plat::dialogs::ClearAnswers();
        plat::dialogs::ClearRecordedDialogs();
        if (c.asked)
            plat::dialogs::PushFileAnswer("C:\\moved\\logo.tga", c.button);
        CFile file("C:\\titles\\show.bin", CFile::modeRead);
        ARCHIVE ar(&doc, &file, CArchive::load);
        KPTR<TEXTURE> back;
        bool cancelled = false;
        try {
            back.Serialize(ar);
        } catch (TARSO_EXCEPTION* e) {
            cancelled = true;
            e->Delete();
        }
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), c.asked ? 1u : 0u);
        if (c.cancelled)
            continue;
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(back->m_name), c.name);
        EXPECT_EQ(missing->m_missingTextureFiles.GetCount(), c.asked ? 0 : 1);
        EXPECT_EQ(doc.IsModified(), c.asked ? TRUE : FALSE);
    }
    preference->m_promptIfFileComponentsNotFound = saved;
    doc.m_quiet = 0;
}

TEST_F(Textures, TheFixedDescriptorStaysWhileOthersShareItsOwner) {
    GetDebugOptions()->cache_size = 1;
    KPTR<FBUF> f = new FBUF(700, 700);
    for (int y = 0; y < 700; y++)
        for (int x = 0; x < 700; x++)
            f->SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 7919 + y * 104729));
    KPTR<TEXTURE> literal = cmd_fbuf_to_texture(f);
    KPTR<TEXTURE> placed = static_cast<TEXTURE*>(literal->Dup());
    GLYPH_DESC* fixed = literal->GetDesc();
    ASSERT_TRUE(fixed && fixed->IsFixed());
    KGEN_RENDERER half(0);
    RASTER small;
    small.SetSize(360, 288, 4.0 / 3.0);
    half.SetRaster(small);
    ASSERT_TRUE(Pixels(placed, &half));  // converted from the fixed glyph
    EXPECT_NE(placed->GetDesc(), fixed);
    EXPECT_TRUE(fixed->IsPinned());
    literal = nullptr;  // nothing but the cache holds the fixed descriptor now
    mgr->EnforceLimit();
    EXPECT_TRUE(fixed->m_managed);
    GetDebugOptions()->cache_size = 0;
}

}  // namespace

namespace {

// A title keeps the names of the file pictures it wrote and of those it read (each once), not of
// pictures held in itself.
TEST_F(Textures, ATitleListsTheFilePicturesItStoresAndReads) {
    ::CreateDirectoryA("C:\\titles", nullptr);
    ::CreateDirectoryA("C:\\pictures", nullptr);
    TextureWriteTarga("C:\\pictures\\logo.tga", 4, 4, 0xFF000000u);
    doc.SetPathName("C:\\titles\\show.vxa", FALSE);
    KPTR<TEXTURE> picture = Texture("texture C:\\pictures\\logo.tga");
    KPTR<TEXTURE> again = Texture("texture C:\\PICTURES\\LOGO.TGA");
    KPTR<FBUF> pixels(new FBUF(4, 4));
    KPTR<TEXTURE> literal = cmd_fbuf_to_texture(pixels);
    ASSERT_TRUE(literal);
    {
        CFile file("C:\\titles\\show.bin", CFile::modeCreate | CFile::modeWrite);
        ARCHIVE ar(&doc, &file, CArchive::store);
        picture.Serialize(ar);
        again.Serialize(ar);
        literal.Serialize(ar);
        ar.Close();
    }
    ASSERT_EQ(doc.GetPicturesToStore().size(), 1u);
    EXPECT_EQ(std::string(doc.GetPicturesToStore()[0]), "C:\\pictures\\logo.tga");
    EXPECT_TRUE(doc.GetPictureNames().empty());
    {
        CFile file("C:\\titles\\show.bin", CFile::modeRead);
        ARCHIVE ar(&doc, &file, CArchive::load);
        KPTR<TEXTURE> back, backAgain;
        back.Serialize(ar);
        backAgain.Serialize(ar);
        ASSERT_TRUE(back && backAgain);
    }
    ASSERT_EQ(doc.GetPictureNames().size(), 1u);
    EXPECT_EQ(doc.GetPictureNames()[0].CompareNoCase("C:\\pictures\\logo.tga"), 0);
    // A memory copy of the title enters nothing.
    doc.DeleteContents();
    EXPECT_TRUE(doc.GetPictureNames().empty());
    EXPECT_TRUE(doc.GetPicturesToStore().empty());
    MEMFILE memory;
    {
        ARCHIVE ar(&doc, &memory, CArchive::store);
        picture.Serialize(ar);
        ar.Close();
    }
    EXPECT_TRUE(doc.GetPicturesToStore().empty());
}

}  // namespace
