// Face files: characters traced from pictures, the rectangle that stands in when nothing can be
// traced, the origin, whole files written and read back, and the reader's refusals.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/PREFERENCE.h"
#include "imaging/PIXARR.h"
#include "lang/KOBLIST.h"
#include "lang/KPTR.h"
#include "lang/MEMFILE.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"
#include "scene/FACE_FILE.h"
#include "scene/TFCHAR.h"
#include "scene/TFC_DESC.h"
#include "scene/TYPEFACE.h"

namespace {

// A colour picture w x h, clear but for an opaque block from column x0 to x1 and row y0 to y1.
KPTR<PIXARR> Picture(int w, int h, int x0, int y0, int x1, int y1) {
    KPTR<PIXARR> p = new PIXARR(TRUE, w, h, RASTER::Current());
    for (int y = 0; y < h; y++) {
        uint8_t* at = p->ReserveRow(y);
        auto run = [&](int32_t count, uint32_t colour) {
            if (count <= 0)
                return;
            std::memcpy(at, &count, 4);
            std::memcpy(at + 4, &colour, 4);
            at += 8;
        };
        if (y >= y0 && y < y1) {
            run(x0, 0);
            run(x1 - x0, 0xFFFFFFFFu);
            run(w - x1, 0);
        } else {
            run(w, 0);
        }
        std::memset(at, 0, 8);
        p->SetWritePosition(at + 8);
    }
    p->FinishRows();
    return p;
}

// Pictures are traced as if they filled the canvas: a pixel is as wide as the canvas's aspect.
double Aspect() { return CANVAS::Current().Width() / CANVAS::Current().Height(); }

class FaceFiles : public ::testing::Test {
protected:
    void SetUp() override { face = new TYPEFACE("Traced (Vexa)", 0, 0, 1); }
    void TearDown() override {
        GetTypefaceList().Remove(face);
        if (other)
            GetTypefaceList().Remove(other);
    }
    // The file of the face with characters 'A' (a square block) and 'B' (a wide block).
    void WriteTwo(MEMFILE& file) {
        KPTR<PIXARR> a = Picture(32, 32, 8, 8, 24, 24);
        a->origin_x = 8;
        a->origin_y = 24;
        new TFCHAR(face, 'A', 0, a, 128);
        new TFCHAR(face, 'B', 0, Picture(32, 32, 4, 16, 28, 24), 128);
        // Characters keep their pictures in the file.
        ASSERT_EQ(WriteFaceFile(face, &file), 1);
    }
    KPTR<TYPEFACE> face;
    KPTR<TYPEFACE> other;
};

TEST_F(FaceFiles, ACharacterTracedFromAPictureSetsTheFacesScale) {
    KPTR<PIXARR> picture = Picture(32, 32, 8, 8, 24, 24);
    picture->origin_x = 8;  // the block's lower left corner
    picture->origin_y = 24;
    auto* a = new TFCHAR(face, 'A', 0, picture, 128);
    EXPECT_EQ(face->GetTfchar('A', 0), a);
    ASSERT_TRUE(a->m_outline);
    const RECT box = a->m_box;
    // The origin sits at the block's lower left corner; the tracer follows pixel centres, half a
    // pixel inside the block.
    const double halfPixel = 2048 * CANVAS::Current().Width() / 32 / 2 / GetDefaultObjectSize();
    EXPECT_NEAR(box.left, halfPixel, 2);
    EXPECT_NEAR(box.bottom, 2048 * CANVAS::Current().Height() / 32 / 2 / GetDefaultObjectSize(), 2);
    EXPECT_GT(box.right, 0);
    EXPECT_GT(box.top, 0);
    EXPECT_DOUBLE_EQ(a->m_width, (box.right - box.left) / 2048.0);
    EXPECT_DOUBLE_EQ(face->m_emScale, (box.top - box.bottom) / 2048.0 / 6);
    // Handed out in em units: a square is as wide as the face's em.
    EXPECT_NEAR(a->GetWidth(), double(box.right - box.left) / (box.top - box.bottom), 1e-12);

    // A later character keeps the scale; one of the same code replaces the first.
    const double scale = face->m_emScale;
    auto* wide = new TFCHAR(face, 'A', 0, Picture(32, 32, 0, 16, 32, 24), 128);
    EXPECT_DOUBLE_EQ(face->m_emScale, scale);
    EXPECT_EQ(face->m_characters.GetCount(), 1);
    EXPECT_EQ(face->GetTfchar('A', 0), wide);
    EXPECT_NEAR(wide->GetWidth(), 2.0 * Aspect(), 0.1);
}

TEST_F(FaceFiles, APictureWithNothingToTraceGivesItsRectangle) {
    auto* c = new TFCHAR(face, 'x', 0, Picture(20, 10, 0, 0, 0, 0), 128);
    ASSERT_TRUE(c->m_outline);
    ASSERT_EQ(c->m_outline->count, 5);
    const POLYDATA& o = *c->m_outline;
    EXPECT_EQ(o.types[0], PT_MOVETO);
    for (int i = 1; i < 5; i++)
        EXPECT_EQ(o.types[i], PT_LINETO);
    EXPECT_EQ(o.points[0].x, o.points[4].x);
    EXPECT_EQ(o.points[0].y, o.points[4].y);
    // A new picture's origin is its lower left corner.
    EXPECT_EQ(c->m_box.left, 0);
    EXPECT_EQ(c->m_box.bottom, 0);
    // The picture spans the canvas.
    EXPECT_NEAR(double(c->m_box.right) / c->m_box.top, Aspect(), 0.01);
}

TEST_F(FaceFiles, MovingTheOriginMovesTheOutlineBackAndThePictureAlong) {
    KPTR<PIXARR> picture = Picture(32, 32, 8, 8, 24, 24);
    auto* c = new TFCHAR(face, 'A', 0, picture, 128);
    const RECT before = c->m_box;
    c->SetOrigin(0.25, -0.125);
    EXPECT_EQ(c->m_box.left, before.left - 512);
    EXPECT_EQ(c->m_box.right, before.right - 512);
    EXPECT_EQ(c->m_box.top, before.top + 256);
    EXPECT_DOUBLE_EQ(c->m_originX, 0.25);
    EXPECT_DOUBLE_EQ(c->m_originY, -0.125);
    EXPECT_GT(picture->origin_x, 0);
    EXPECT_GT(picture->origin_y, 32);  // pixel rows run down
    // Back to 0, 0 restores outline and picture.
    c->SetOrigin(0, 0);
    EXPECT_EQ(c->m_box.left, before.left);
    EXPECT_EQ(c->m_box.top, before.top);
    EXPECT_EQ(picture->origin_x, 0);
    EXPECT_EQ(picture->origin_y, 32);
}

TEST_F(FaceFiles, AFileWrittenAndReadBackGivesTheSameCharacters) {
    MEMFILE file;
    WriteTwo(file);
    // Every index entry points at its character.
    ASSERT_EQ(face->m_descriptors.GetCount(), 2);
    other = new TYPEFACE("Read (Vexa)", 0, 0, 1);
    CString error;
    ASSERT_EQ(ReadFaceFile(other, &file, &error), 1) << static_cast<const char*>(error);
    EXPECT_DOUBLE_EQ(other->m_emScale, face->m_emScale);
    EXPECT_EQ(other->m_descriptors.GetCount(), 2);
    for (unsigned code : {unsigned('A'), unsigned('B')}) {
        TFCHAR* was = face->GetTfchar(code, 0);
        TFCHAR* now = other->GetTfchar(code, 0);
        ASSERT_TRUE(now) << code;
        EXPECT_EQ(now->m_face, other.Get());
        EXPECT_TRUE(now->m_outline->IsEqual(was->m_outline));
        EXPECT_EQ(now->m_box.left, was->m_box.left);
        EXPECT_EQ(now->m_box.top, was->m_box.top);
        EXPECT_DOUBLE_EQ(now->m_width, was->m_width);
        // Scaled widths come out the same in the face read back.
        EXPECT_DOUBLE_EQ(now->GetWidth(), was->GetWidth());
        EXPECT_DOUBLE_EQ(other->GetCharWidth(code, 0), face->GetCharWidth(code, 0));
        // The picture comes back with the character.
        ASSERT_TRUE(now->m_picture) << code;
        EXPECT_EQ(now->m_picture->Width(), was->m_picture->Width());
        EXPECT_EQ(now->m_picture->Height(), was->m_picture->Height());
        EXPECT_EQ(now->m_picture->origin_x, was->m_picture->origin_x);
        EXPECT_EQ(now->m_picture->origin_y, was->m_picture->origin_y);
    }
    EXPECT_NEAR(other->GetCharWidth('B', 0), 1.5 * Aspect(), 0.1);
}

TEST_F(FaceFiles, TheReaderRefusesDamagedFilesAndKeepsTheFace) {
    MEMFILE good;
    WriteTwo(good);
    const DWORD length = good.GetLength();
    std::vector<uint8_t> bytes(length);
    good.SeekToBegin();
    good.Read(bytes.data(), length);
    int32_t firstOffset;
    std::memcpy(&firstOffset, &bytes[18 + 4], 4);

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    auto put32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
    const Case cases[] = {
        {"signature", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"layout version", [](std::vector<uint8_t>& b) { b[4] = 2; }},
        {"count past the file", [&](std::vector<uint8_t>& b) { put32(b, 14, 100000); }},
        {"negative count", [&](std::vector<uint8_t>& b) { put32(b, 14, -1); }},
        {"offset into the index", [&](std::vector<uint8_t>& b) { put32(b, 18 + 4, 20); }},
        {"offset past the end", [&](std::vector<uint8_t>& b) { put32(b, 18 + 4, int32_t(b.size())); }},
        {"negative offset", [&](std::vector<uint8_t>& b) { put32(b, 18 + 4, -8); }},
        {"code of another entry", [](std::vector<uint8_t>& b) { b[18 + 2] = 'B'; }},
        {"schema of an entry", [](std::vector<uint8_t>& b) { b[18] = 9; }},
        {"em scale too small", [](std::vector<uint8_t>& b) { const double v = 1e-40; std::memcpy(&b[6], &v, 8); }},
        {"em scale not a number", [](std::vector<uint8_t>& b) { const double v = std::nan(""); std::memcpy(&b[6], &v, 8); }},
        {"box beyond the coordinate range", [&](std::vector<uint8_t>& b) { put32(b, firstOffset + 3, 1 << 20); }},
        {"truncated character", [](std::vector<uint8_t>& b) { b.resize(b.size() - 40); }},
        {"header only", [](std::vector<uint8_t>& b) { b.resize(10); }},
    };
    other = new TYPEFACE("Kept (Vexa)", 0, 0, 1);
    KPTR<PIXARR> picture = Picture(8, 8, 2, 2, 6, 6);
    auto* kept = new TFCHAR(other, 'k', 0, picture, 128);
    const double scale = other->m_emScale;
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        c.damage(damaged);
        MEMFILE file;
        file.Write(damaged.data(), static_cast<UINT>(damaged.size()));
        CString error;
        EXPECT_EQ(ReadFaceFile(other, &file, &error), 0) << c.what;
        EXPECT_FALSE(error.IsEmpty()) << c.what;
        EXPECT_EQ(other->GetTfchar('k', 0), kept) << c.what;
        EXPECT_EQ(other->m_characters.GetCount(), 1) << c.what;
        EXPECT_DOUBLE_EQ(other->m_emScale, scale) << c.what;
    }
}

TEST_F(FaceFiles, FacesAreLoadedFromTheFaceDirectoryOnly) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const CString folder = CString(temp) + "face_files";
    CreateDirectoryA(folder, nullptr);
    PREFERENCE* preference = GetPreference();
    const CString saved = preference->m_faceDir;
    preference->m_faceDir = folder;
    new TFCHAR(face, 'A', 0, Picture(16, 16, 4, 4, 12, 12), 128);
    const CString path = FaceNameToFacFile("Traced (Vexa)");
    ASSERT_EQ(WriteFaceFile(face, path), 1);
    other = new TYPEFACE("Traced (Vexa)", 0, 0, 1);
    CString error;
    EXPECT_EQ(LoadFaceFile(other, &error), 1) << static_cast<const char*>(error);
    EXPECT_TRUE(other->GetTfchar('A', 0));

    // Fonts asking for the face by name get it from its file; a face without a file stands in
    // as the usual substitute.
    KPTR<TYPEFACE> found(FindTypeface("Traced (Vexa)", 0, 0));
    EXPECT_EQ(found.Get(), face.Get());
    GetTypefaceList().Remove(face);
    KPTR<TYPEFACE> loaded(FindTypeface("Traced (Vexa)", 0, 0));
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded.Get(), face.Get());
    EXPECT_EQ(loaded->m_fromFile, 1);
    EXPECT_EQ(loaded->m_isSubstitute, 0);
    EXPECT_TRUE(loaded->GetTfchar('A', 0));
    GetTypefaceList().Remove(loaded);
    KPTR<TYPEFACE> missing(FindTypeface("Missing (Vexa)", 0, 0));
    if (missing) {
        EXPECT_EQ(missing->m_isSubstitute, 1);
        EXPECT_EQ(missing->m_fromFile, 0);
        GetTypefaceList().Remove(missing);
    }

    KPTR<TYPEFACE> away(new TYPEFACE("..\\Traced (Vexa)", 0, 0, 1));
    EXPECT_EQ(LoadFaceFile(away, &error), 0);
    EXPECT_EQ(error, "face name leaves the face directory");
    GetTypefaceList().Remove(away);
    preference->m_faceDir = saved;
    DeleteFileA(path);
    RemoveDirectoryA(folder);
}

}  // namespace
