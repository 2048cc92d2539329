// Pictures imported through the imaging library: which extensions go there, the library's load
// size asked for, kept and put back, the depth conversion, and every kind of failure (the library
// made to fail) turned into its message naming the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/KStrings.h"
#include "render/IMAGEGEAR_PICTURE.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PictureImportPut16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void PictureImportPut32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A bitmap file of two pixels in one row: 24 bits, or 8 bits with a two-colour table.
Bytes TwoPixelBmp(int bits) {
    const uint32_t colours = bits == 8 ? 2 : 0;
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    PictureImportPut32(b, 10, 54 + 4 * colours);
    PictureImportPut32(b, 14, 40);
    PictureImportPut32(b, 18, 2);
    PictureImportPut32(b, 22, 1);
    PictureImportPut16(b, 26, 1);
    PictureImportPut16(b, 28, uint32_t(bits));
    PictureImportPut32(b, 46, colours);
    if (bits == 8)
        b.insert(b.end(), {0, 0, 255, 0, 255, 0, 0, 0, 0, 1, 0, 0});  // red, blue; pixels 0, 1
    else
        b.insert(b.end(), {0, 0, 255, 255, 0, 0, 0, 0});  // red, blue
    PictureImportPut32(b, 2, uint32_t(b.size()));
    return b;
}

void PictureImportWriteFile(const char* path, const Bytes& bytes) {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

std::string Message(UINT id, const char* file) {
    CString text;
    format_string_id(text, id, file);
    return static_cast<const char*>(text);
}

class PictureImport : public ::testing::Test {
protected:
    void SetUp() override {
        lib_ = LoadLibraryA("GEAR32SD.dll");
        ASSERT_TRUE(lib_);
        Import(getLoadSize_, MAKEINTRESOURCE(7130));
        Import(setLoadSize_, MAKEINTRESOURCE(7120));
        Import(failNext_, "KavloImagelibFailNext");
        ASSERT_TRUE(getLoadSize_ && setLoadSize_ && failNext_);
        setLoadSize_(0, 0);
        PictureImportWriteFile("C:\\rgb.bmp", TwoPixelBmp(24));
        PictureImportWriteFile("C:\\palette.bmp", TwoPixelBmp(8));
    }
    void TearDown() override {
        for (int ordinal : {7130, 7120, 7010, 5070, 16050, 5150, 5170, 5010})
            failNext_(ordinal, 0);
        setLoadSize_(0, 0);
        FreeLibrary(lib_);
    }
    template <class T>
    void Import(T& proc, LPCSTR name) {
        proc = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(lib_, name)));
    }
    std::pair<int, int> LoadSize() {
        int w = -1, h = -1;
        getLoadSize_(&w, &h);
        return {w, h};
    }

    HMODULE lib_ = nullptr;
    int (*getLoadSize_)(int*, int*) = nullptr;
    int (*setLoadSize_)(int, int) = nullptr;
    void (*failNext_)(int, int) = nullptr;
};

TEST(PictureExtensions, WhichPicturesGoThroughTheLibrary) {
    struct Case {
        const char* extension;
        int importable;
    } cases[] = {{".bmp", 1}, {".JPG", 1}, {".jpg", 1}, {".Pcd", 1}, {".rle", 1}, {".TGA", 1}, {".tif", 1},
                 {".wmf", 1}, {".png", 0}, {".tiff", 0}, {".jpeg", 0}, {"", 0}, {"bmp", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(IsImportablePictureExt(c.extension), c.importable) << c.extension;
}

TEST_F(PictureImport, LoadedAtTheSizeAskedForIn24Bits) {
    IMAGEGEAR_PICTURE picture;
    ASSERT_EQ(picture.Load("C:\\rgb.bmp", 4, 2), 1) << static_cast<const char*>(picture.GetErrorText());
    const BITMAPINFO* bitmap = picture.GetBitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->bmiHeader.biWidth, 4);
    EXPECT_EQ(bitmap->bmiHeader.biHeight, 2);
    EXPECT_EQ(bitmap->bmiHeader.biBitCount, 24);
    EXPECT_EQ(picture.GetBitmapSize(), sizeof(BITMAPINFOHEADER) + 2 * 12u);
    const auto* bits = static_cast<const uint8_t*>(picture.GetBits());
    EXPECT_EQ(bits[2], 255);  // red on the left
    EXPECT_EQ(bits[9], 255);  // blue on the right
    // The load size the import changed is put back.
    EXPECT_EQ(LoadSize(), std::make_pair(0, 0));
    EXPECT_EQ(std::string(picture.GetFileName()), "C:\\rgb.bmp");
}

TEST_F(PictureImport, TheLoadSizeIsLeftAloneWhenItIsTheOneAskedFor) {
    setLoadSize_(4, 2);
    failNext_(7120, -3002);  // a change of the load size would fail the import
    IMAGEGEAR_PICTURE picture;
    EXPECT_EQ(picture.Load("C:\\rgb.bmp", 4, 2), 1) << static_cast<const char*>(picture.GetErrorText());
    EXPECT_EQ(LoadSize(), std::make_pair(4, 2));
}

TEST_F(PictureImport, OnlyPicturesOfAnotherDepthAreConverted) {
    // At its own size the 8-bit picture comes as it is: it is converted before it is handed out.
    IMAGEGEAR_PICTURE converted;
    ASSERT_EQ(converted.Load("C:\\palette.bmp", 2, 1), 1);
    EXPECT_EQ(converted.GetBitmap()->bmiHeader.biBitCount, 24);
    const auto* bits = static_cast<const uint8_t*>(converted.GetBits());
    EXPECT_EQ(bits[2], 255);
    EXPECT_EQ(bits[3], 255);
    // A conversion that would fail shows whether it is asked for.
    failNext_(16050, -2480);
    IMAGEGEAR_PICTURE rgb;
    EXPECT_EQ(rgb.Load("C:\\rgb.bmp", 2, 1), 1);
    IMAGEGEAR_PICTURE palette;
    EXPECT_EQ(palette.Load("C:\\palette.bmp", 2, 1), 0);
    EXPECT_EQ(std::string(palette.GetErrorText()), Message(2429, "C:\\palette.bmp"));
}

TEST_F(PictureImport, EveryKindOfFailureNamesTheFile) {
    struct Case {
        int ordinal, code;
        UINT message;
        std::pair<int, int> loadSizeAfter;
    } cases[] = {
        {7010, -2100, 2427, {0, 0}},  // not a picture format: the load size is put back
        {7010, -2030, 2428, {0, 0}},
        {7010, -2101, 2430, {0, 0}},  // any other code: the general message
        {7130, -2002, 2430, {0, 0}},
        {7120, -2002, 2430, {0, 0}},
        {5070, -2030, 2428, {8, 6}},  // after the load: the changed load size stays
        {5150, -2480, 2429, {0, 0}},  // after it was put back
        {5170, -2100, 2427, {0, 0}},
    };
    for (const Case& c : cases) {
        setLoadSize_(0, 0);
        failNext_(c.ordinal, c.code);
        IMAGEGEAR_PICTURE picture;
        EXPECT_EQ(picture.Load("C:\\palette.bmp", 8, 6), 0) << c.ordinal;
        EXPECT_EQ(std::string(picture.GetErrorText()), Message(c.message, "C:\\palette.bmp")) << c.ordinal;
        EXPECT_EQ(picture.GetErrorCode(), c.code) << c.ordinal;
        EXPECT_FALSE(picture.GetBitmap()) << c.ordinal;
        EXPECT_EQ(LoadSize(), c.loadSizeAfter) << c.ordinal;
    }
    // Without the library asked to fail: a missing file, a damaged one, a kind it cannot read.
    struct Real {
        const char* path;
        Bytes bytes;
        UINT message;
    } reals[] = {{"C:\\missing.bmp", {}, 2428},
                 {"C:\\damaged.bmp", {'B', 'M', 0, 0}, 2430},
                 {"C:\\words.jpg", {'h', 'e', 'l', 'l', 'o'}, 2427},
                 {"C:\\photo.pcd", Bytes(64, 1), 2430}};
    for (const Real& r : reals) {
        if (!r.bytes.empty())
            PictureImportWriteFile(r.path, r.bytes);
        IMAGEGEAR_PICTURE picture;
        EXPECT_EQ(picture.Load(r.path, 8, 6), 0) << r.path;
        EXPECT_EQ(std::string(picture.GetErrorText()), Message(r.message, r.path)) << r.path;
    }
    // A picture asked for at 0 x 0 comes at its own size.
    {
        IMAGEGEAR_PICTURE own;
        ASSERT_EQ(own.Load("C:\\rgb.bmp", 0, 0), 1) << static_cast<LPCSTR>(own.GetErrorText());
        EXPECT_EQ(own.GetBitmap()->bmiHeader.biWidth, 2);
    }
    // Sizes beyond what a picture may be asked at are refused before the library is asked.
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, -1}, std::pair{IMAGEGEAR_PICTURE::kMaxSide + 1, 5}}) {
        IMAGEGEAR_PICTURE picture;
        EXPECT_EQ(picture.Load("C:\\rgb.bmp", w, h), 0);
        EXPECT_EQ(std::string(picture.GetErrorText()), Message(2430, "C:\\rgb.bmp"));
    }
}

}  // namespace
