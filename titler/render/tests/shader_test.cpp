// The shader base: the group every shader carries (a letter unless given), copies keeping it, the
// stored form of the kinds without fields of their own, and the pixels of a shader's glyph.
#include <gtest/gtest.h>

#include <vector>

#include "glyph_kit.h"
#include "lang/MEMFILE.h"
#include "render/CLIP_SHDR.h"
#include "render/KCOLOR.h"
#include "render/SHADER.h"

namespace {

// A spreading shader whose pixels come from one descriptor.
class PIXEL_SHADER : public SHADER {
    DECLARE_DYNAMIC(PIXEL_SHADER)
    DECLARE_KCLASS(PIXEL_SHADER)
public:
    explicit PIXEL_SHADER(int group) : SHADER(KCLASS_RECORD(PIXEL_SHADER), group) {}
    KOBJ* Dup() const override { return new PIXEL_SHADER(*this); }
    GLYPH_DESC* GetGlyphDesc(KGEN_RENDERER*) override { return m_desc; }
    KPTR<TEST_DESC> m_desc;
};
IMPLEMENT_DYNAMIC(PIXEL_SHADER, SHADER)
IMPLEMENT_KCLASS(PIXEL_SHADER, "tsps")

TEST(Shaders, TheGroupIsALetterUnlessGivenAndCopiesKeepIt) {
    KPTR<PIXEL_SHADER> letter = new PIXEL_SHADER(0), word = new PIXEL_SHADER(SHADER_GROUP_WORD);
    EXPECT_EQ(letter->GetGroup(), SHADER_GROUP_LETTER);
    EXPECT_EQ(word->GetGroup(), SHADER_GROUP_WORD);
    KPTR<KOBJ> copy = word->Dup();
    EXPECT_EQ(static_cast<SHADER*>(copy.Get())->GetGroup(), SHADER_GROUP_WORD);
    EXPECT_EQ(copy->GetTag(), ktag("tsps"));
    EXPECT_EQ(KPTR<KCOLOR>(new KCOLOR(rgba_red))->GetGroup(), SHADER_GROUP_LETTER);
}

TEST(Shaders, KindsWithoutFieldsStoreTheirGroup) {
    KPTR<CLIP_SHDR> clip = new CLIP_SHDR;
    clip->m_group = SHADER_GROUP_PAGE;
    MEMFILE file;
    {
        CArchive ar(&file, CArchive::store);
        clip->Serialize(ar);
    }
    EXPECT_EQ(file.GetLength(), 3u);  // schema word and group
    file.SeekToBegin();
    KPTR<CLIP_SHDR> back = new CLIP_SHDR;
    CArchive ar(&file, CArchive::load);
    back->Serialize(ar);
    EXPECT_EQ(back->GetGroup(), SHADER_GROUP_PAGE);
    EXPECT_TRUE(back->IsEqual(clip));
    EXPECT_EQ(static_cast<SHADER*>(KPTR<KOBJ>(clip->Dup()).Get())->GetGroup(), SHADER_GROUP_PAGE);
}

TEST(Shaders, GlyphPixelsAreRenderedToTheEndWhenAskedFor) {
    RegisterGlyphKitClasses();
    EXPECT_FALSE(SHADER::GetGlyphPixels(KPTR<KCOLOR>(new KCOLOR(rgba_white)), nullptr));
    KPTR<PIXEL_SHADER> shader = new PIXEL_SHADER(0);
    EXPECT_FALSE(SHADER::GetGlyphPixels(shader, nullptr));  // no descriptor
    shader->m_desc = new TEST_DESC(nullptr, PalRaster(), 0, 3);
    EXPECT_FALSE(SHADER::GetGlyphPixels(shader, nullptr));  // no glyph
    shader->m_desc->CreateGlyph();
    PIXARR* pixels = SHADER::GetGlyphPixels(shader, nullptr);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->Width(), 8);
    EXPECT_EQ(shader->m_desc->m_renders, 1);
    EXPECT_EQ(SHADER::GetGlyphPixels(shader, nullptr), pixels);
    EXPECT_EQ(shader->m_desc->m_renders, 1);
    // A descriptor whose rendering fails gives none.
    shader->m_desc = new TEST_DESC(nullptr, PalRaster(), 0, 4);
    shader->m_desc->m_fail = TRUE;
    shader->m_desc->CreateGlyph();
    EXPECT_FALSE(SHADER::GetGlyphPixels(shader, nullptr));
    EXPECT_EQ(shader->m_desc->m_failed, 1);
}

}  // namespace
