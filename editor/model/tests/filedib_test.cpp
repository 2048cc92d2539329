// Pictures from files: title picture files with and without key, formats read and written through
// the image library, the error report, picture extensions, and the title paths without a titler.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <afxwin.h>

#include "corpus_kit.h"
#include "kavlo/TempRoot.h"
#include "model/Dib.h"
#include "model/FileDib.h"
#include "shell/MessageLog.h"
#include "shell/ZandorApp.h"

namespace {

// A complete .bmp: file header, info header, colour table, rows (bottom-up).
std::vector<BYTE> Bmp(int width, int height, int bitCount, const std::vector<RGBQUAD>& colours,
                      const std::vector<BYTE>& rows) {
    std::vector<BYTE> out(14 + 40);
    DWORD off = DWORD(54 + 4 * colours.size());
    BITMAPFILEHEADER fh = {0x4D42, DWORD(off + rows.size()), 0, 0, off};
    std::memcpy(out.data(), &fh, 14);
    BITMAPINFOHEADER h = {40, width, height, 1, WORD(bitCount), BI_RGB, DWORD(rows.size()), 0, 0,
                          DWORD(colours.size()), 0};
    std::memcpy(out.data() + 14, &h, 40);
    const BYTE* c = reinterpret_cast<const BYTE*>(colours.data());
    out.insert(out.end(), c, c + 4 * colours.size());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// 3 x 2 24-bit picture: row 0 (bottom) red, row 1 (top) blue; rows padded to 12 bytes.
std::vector<BYTE> Picture24() {
    std::vector<BYTE> rows(24, 0);
    for (int x = 0; x < 3; ++x) {
        rows[3 * x + 2] = 255;      // bottom: red
        rows[12 + 3 * x] = 255;     // top: blue
    }
    return Bmp(3, 2, 24, {}, rows);
}

// 3 x 2 key: coverage 0, 128, 255 in each row.
std::vector<BYTE> Key8() {
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    std::vector<BYTE> rows = {0, 128, 255, 0, 0, 128, 255, 0};
    return Bmp(3, 2, 8, grey, rows);
}

std::vector<BYTE> Cat(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<BYTE> Tag(const char* text) { return std::vector<BYTE>(text, text + 8); }

class FileDibTest : public ::testing::Test {
protected:
    void Put(const std::string& windowsName, const std::vector<BYTE>& bytes) {
        std::ofstream out(root.Linux("drive_c/" + windowsName), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string Log() {
        std::ifstream in(root.Linux("drive_c/Message.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    kavlo::test::TempRoot root;
    ZandorApp app;
};

TEST_F(FileDibTest, TitlePictureFileWithKey) {
    Put("title.ttr", Cat({Tag("Tit30.00"), Picture24(), Key8()}));
    // any case of the extension
    const char* path = "C:\\TITLE.TTR";
    EXPECT_TRUE(Dib::IsTtrFile(path));
    EXPECT_TRUE(Dib::IsTitleOrTtrFile(path));
    FileDib picture;
    ASSERT_TRUE(picture.LoadFromFile(path));
    EXPECT_EQ(picture.BitCount(), 24);
    EXPECT_EQ(picture.GetImageHandle(), 0u);  // read here, not by the library
    EXPECT_EQ(picture.GetPixel(0, 0), DWORD(RGB(0, 0, 255)));
    EXPECT_EQ(picture.GetPixel(2, 1), DWORD(RGB(255, 0, 0)));

    Dib key;
    ASSERT_TRUE(FileDib::LoadTtrAlpha(key, path));
    EXPECT_EQ(key.BitCount(), 8);
    EXPECT_EQ(key.GetPixel(0, 1), 0u);
    EXPECT_EQ(key.GetPixel(1, 1), 128u);
    EXPECT_EQ(key.GetPixel(2, 0), 255u);
    // without a titler the key of a title picture file is its second bitmap
    Dib again;
    ASSERT_TRUE(again.LoadTitleAlpha(path));
    EXPECT_EQ(again.BitCount(), 8);
    EXPECT_EQ(again.GetPixel(1, 0), 128u);

    Dib image;
    ASSERT_TRUE(image.LoadTtrImage(path));
    EXPECT_EQ(image.BitCount(), 24);
    EXPECT_EQ(image.GetPixel(2, 1), DWORD(RGB(255, 0, 0)));
    EXPECT_FALSE(image.LoadTtrImage("C:\\missing.ttr"));
}

TEST_F(FileDibTest, AKeyBehindAPictureOfImpossibleSizeIsNotReached) {
    // The first bitmap claims 0x7FFFFFFF x 0x7FFFFFFF at 65535 bits: its size cannot be stepped
    // over, so the key behind it is not taken from some wrapped-around place.
    std::vector<BYTE> huge = Picture24();
    BITMAPINFOHEADER h;
    std::memcpy(&h, huge.data() + 14, 40);
    h.biWidth = h.biHeight = 0x7FFFFFFF;
    h.biBitCount = 0xFFFF;
    std::memcpy(huge.data() + 14, &h, 40);
    Put("huge.ttr", Cat({Tag("Tit30.00"), huge, Key8()}));
    MessageLog log("C:\\Message.log");
    Dib key;
    EXPECT_FALSE(FileDib::LoadTtrAlpha(key, "C:\\huge.ttr"));
    EXPECT_EQ(Count(Log(), "FileDib::LoadTtrAlpha: Can't skip image DIB"), 1);
}

TEST_F(FileDibTest, StoredHostileTitlePictureFilesFailCleanly) {
    for (const auto& input : corpus_kit::Inputs("ttr")) {
        SCOPED_TRACE(input.filename().string());
        corpus_kit::Place("C:\\hostile.ttr", corpus_kit::Bytes(input));
        Dib picture, key;
        if (picture.LoadTtrImage("C:\\hostile.ttr"))
            picture.GetPixel(picture.Width() - 1, picture.Height() - 1);
        EXPECT_FALSE(key.LoadTitleAlpha("C:\\hostile.ttr"));
        EXPECT_TRUE(key.IsEmpty());
    }
}

TEST_F(FileDibTest, TitlePictureFileWithoutKeyIsOpaque) {
    Put("plain.ttr", Cat({Tag("Tit30.01"), Picture24()}));
    Dib key;
    ASSERT_TRUE(FileDib::LoadTtrAlpha(key, "C:\\plain.ttr"));
    EXPECT_EQ(key.BitCount(), 8);
    EXPECT_EQ(key.Width(), 3);
    EXPECT_EQ(key.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(key.GetPixel(x, y), 255u);
    EXPECT_TRUE(key.IsGreyScale());
}

TEST_F(FileDibTest, WhatIsNoTitlePictureFile) {
    MessageLog log("C:\\Message.log");
    Put("other.ttr", Cat({Tag("Tit30.02"), Picture24()}));
    Put("short.ttr", std::vector<BYTE>{'T', 'i', 't'});
    Put("right.bmp", Cat({Tag("Tit30.00"), Picture24()}));
    for (const char* path : {"C:\\other.ttr", "C:\\short.ttr", "C:\\right.bmp", "C:\\missing.ttr"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Dib::IsTtrFile(path));
        Dib key;
        EXPECT_FALSE(FileDib::LoadTtrAlpha(key, path));
    }
    // a key that cannot be reached: the first bitmap is cut short
    std::vector<BYTE> cut = Picture24();
    cut.resize(14);
    Put("cut.ttr", Cat({Tag("Tit30.00"), cut}));
    Dib key;
    EXPECT_FALSE(FileDib::LoadTtrAlpha(key, "C:\\cut.ttr"));
    EXPECT_NE(Log().find("FileDib::LoadTtrAlpha: Can't skip image DIB"), std::string::npos) << Log();
}

TEST_F(FileDibTest, FormatsThroughTheImageLibrary) {
    // a picture of this program, written by the library and read back
    Dib source(4, 3, 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            source.SetPixel(x, y, RGB(60 * x, 100 * y, 90));
    FileDib writer(source.GetInfo(), source.GetBits());
    ASSERT_NE(writer.GetImageHandle(), 0u);
    for (const char* path : {"C:\\out.jpg", "C:\\out.tif", "C:\\out.tga", "C:\\out.bmp"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(writer.Save(path));
        FileDib back;
        ASSERT_TRUE(back.LoadFromFile(path));
        EXPECT_NE(back.GetImageHandle(), 0u);
        EXPECT_FALSE(back.OwnsHeader());
        ASSERT_EQ(back.Width(), 4);
        ASSERT_EQ(back.Height(), 3);
        int tolerance = std::string(path).find(".jpg") != std::string::npos ? 24 : 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                DWORD p = back.GetPixel(x, y);
                EXPECT_NEAR(int(p & 0xFF), 60 * x, tolerance);
                EXPECT_NEAR(int((p >> 8) & 0xFF), 100 * y, tolerance);
                EXPECT_NEAR(int((p >> 16) & 0xFF), 90, tolerance);
            }
        back.Free();
        EXPECT_EQ(back.GetImageHandle(), 0u);
        EXPECT_TRUE(back.IsEmpty());
    }
    // a failed write keeps the file that was there
    Put("keep.jpg", {1, 2, 3});
    FileDib empty;
    EXPECT_FALSE(empty.SaveAs("C:\\keep.jpg", 0));
    std::ifstream kept(root.Linux("drive_c/keep.jpg"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("\x01\x02\x03", 3));
}

TEST_F(FileDibTest, TargaWrittenElsewhere) {
    // 2 x 1, 24 bits, bottom row first: blue pixel then white
    Put("logo.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 255, 0, 0, 255, 255, 255});
    FileDib picture;
    ASSERT_TRUE(picture.LoadFromFile("C:\\logo.tga"));
    EXPECT_EQ(picture.GetPixel(0, 0), DWORD(RGB(0, 0, 255)));
    EXPECT_EQ(picture.GetPixel(1, 0), DWORD(RGB(255, 255, 255)));
}

TEST_F(FileDibTest, UnreadableFilesReportTheErrorStack) {
    MessageLog log("C:\\Message.log");
    Put("photo.pcd", std::vector<BYTE>(100, 7));
    FileDib picture;
    EXPECT_FALSE(picture.LoadFromFile("C:\\photo.pcd"));
    EXPECT_TRUE(picture.IsEmpty());
    std::string text = Log();
    EXPECT_EQ(Count(text, "ImageGear error "), 2) << text;
    EXPECT_NE(text.find("ImageGear error -2101 (Photo CD files are not supported/7010)"), std::string::npos)
        << text;
    // the stack was cleared: reporting again adds nothing
    FileDib::ReportErrors();
    EXPECT_EQ(Count(Log(), "ImageGear error "), 2);
    // a file that does not exist is not handed to the library at all
    EXPECT_FALSE(picture.LoadFromFile("C:\\nothing.jpg"));
    EXPECT_EQ(Count(Log(), "ImageGear error "), 2);
}

TEST_F(FileDibTest, PictureExtensions) {
    for (const char* ext : {".bmp", ".TTR", ".JPG", ".pcd", ".pct", ".rle", ".Tga", ".tif", ".wmf"})
        EXPECT_TRUE(FileDib::IsImageFile(ext)) << ext;
    for (const char* ext : {".gif", ".jpeg", ".tiff", ".png", "", "bmp"})
        EXPECT_FALSE(FileDib::IsImageFile(ext)) << ext;
}

TEST_F(FileDibTest, NoTitlerMeansNoTitles) {
    Put("sample.vtl", {'v', 't', 'l', ' ', 0, 0, 0, 0});
    EXPECT_FALSE(FileDib::IsTitleFile("C:\\sample.vtl"));
    EXPECT_FALSE(Dib::IsTitleOrTtrFile("C:\\sample.vtl"));
    Dib picture;
    EXPECT_FALSE(picture.LoadTitle("C:\\sample.vtl", 0, 0, 0));
    EXPECT_FALSE(picture.LoadTitle("C:\\sample.vtl", 0, 0));
    EXPECT_FALSE(picture.LoadTitleAlpha("C:\\sample.vtl"));
    // the extension of titles is no picture extension while there is no titler
    EXPECT_FALSE(FileDib::IsImageFile(".vtl"));
}

}  // namespace
