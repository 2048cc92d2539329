// Picture files: kinds by extension, the Targa and TIFF readers over small files made here, their
// refusals and texts, alpha handling and the shrink on import.
#include <afxapp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/GLYPH_EXCEPTION.h"
#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "imaging/PICTURE_FILE.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "render/GLYPH.h"
#include "render/IMAGEGEAR_PICTURE.h"
#include "render/RASTER.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<std::string> g_boxes;
int CollectBox(LPCTSTR text, UINT, UINT) {
    g_boxes.emplace_back(text ? text : "");
    return IDOK;
}

std::string PictureText(UINT id) {
    CString s;
    load_string(s, id);
    return static_cast<const char*>(s);
}

void PicturePut16(Bytes& b, size_t at, uint32_t v, bool le = true) {
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = static_cast<uint8_t>(le ? v : v >> 8);
    b[at + 1] = static_cast<uint8_t>(le ? v >> 8 : v);
}
void PicturePut32(Bytes& b, size_t at, uint32_t v, bool le = true) {
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; i++)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (le ? 8 * i : 8 * (3 - i)));
}

CString PictureWriteFile(const char* name, const Bytes& bytes) {
    CFile f;
    EXPECT_TRUE(f.Open(name, CFile::modeCreate | CFile::modeWrite));
    if (!bytes.empty())
        f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    f.Close();
    return name;
}

// A Targa header and the bytes after it.
Bytes Targa(int type, int width, int height, int depth, int descriptor, const Bytes& body, int id_length = 0,
            int map_length = 0, int map_bits = 0) {
    Bytes b(18, 0);
    b[0] = static_cast<uint8_t>(id_length);
    b[2] = static_cast<uint8_t>(type);
    PicturePut16(b, 5, static_cast<uint32_t>(map_length));
    b[7] = static_cast<uint8_t>(map_bits);
    PicturePut16(b, 12, static_cast<uint32_t>(width));
    PicturePut16(b, 14, static_cast<uint32_t>(height));
    b[16] = static_cast<uint8_t>(depth);
    b[17] = static_cast<uint8_t>(descriptor);
    b.resize(18 + static_cast<size_t>(id_length) + static_cast<size_t>(map_length * map_bits / 8), 0x5A);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Straight BGRA pixels, opaque unless told.
Bytes Bgra(std::initializer_list<uint32_t> argb) {
    Bytes b;
    for (uint32_t v : argb) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v >> 16));
        b.push_back(static_cast<uint8_t>(v >> 24));
    }
    return b;
}

struct TiffEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

// A TIFF file: header, the pixel data at offset 8, the directory after it; extra bytes (arrays the
// entries point at) follow the directory at the offset the caller computed with ExtraAt.
struct Tiff {
    bool le = true;
    Bytes data;
    std::vector<TiffEntry> entries;
    Bytes extra;
    size_t DirectoryAt() const { return 8 + data.size(); }
    size_t ExtraAt() const { return DirectoryAt() + 2 + 12 * entries.size() + 4; }
    Bytes Build() const {
        Bytes b;
        b.push_back(le ? 'I' : 'M');
        b.push_back(le ? 'I' : 'M');
        PicturePut16(b, 2, 42, le);
        PicturePut32(b, 4, static_cast<uint32_t>(DirectoryAt()), le);
        b.insert(b.end(), data.begin(), data.end());
        PicturePut16(b, b.size(), static_cast<uint32_t>(entries.size()), le);
        for (const TiffEntry& e : entries) {
            const size_t at = b.size();
            PicturePut16(b, at, e.tag, le);
            PicturePut16(b, at + 2, e.type, le);
            PicturePut32(b, at + 4, e.count, le);
            if (e.type == 3 && e.count == 1) {
                PicturePut16(b, at + 8, e.value, le);
                PicturePut16(b, at + 10, 0, le);
            } else {
                PicturePut32(b, at + 8, e.value, le);
            }
        }
        PicturePut32(b, b.size(), 0, le);
        b.insert(b.end(), extra.begin(), extra.end());
        return b;
    }
};

// A 4-sample, 8-bit, uncompressed, chunky picture in one strip.
Tiff RgbaTiff(uint32_t width, uint32_t height, const Bytes& rgba) {
    Tiff t;
    t.data = rgba;
    t.entries = {{256, 3, 1, width}, {257, 3, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 1},
                 {262, 3, 1, 2},     {273, 4, 1, 8},      {277, 3, 1, 4}, {278, 3, 1, height},
                 {279, 4, 1, static_cast<uint32_t>(rgba.size())}, {284, 3, 1, 1}};
    return t;
}

void SetEntry(Tiff& t, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    for (TiffEntry& e : t.entries)
        if (e.tag == tag) {
            e = TiffEntry{tag, type, count, value};
            return;
        }
    t.entries.push_back(TiffEntry{tag, type, count, value});
}

uint32_t PictureArgb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

class PictureFile : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxes.clear();
        AfxSetMessageBoxHandler(CollectBox);
        saved_ = RASTER::Current();
        RASTER::Current().SetSize(720, 486, 4.0 / 3.0);
    }
    void TearDown() override { RASTER::Current() = saved_; }

    // Probes and decodes; the decoded buffer or null.
    KPTR<FBUF> Read(const char* name, const Bytes& bytes, int expected_kind) {
        PICTURE_FILE p(PictureWriteFile(name, bytes));
        EXPECT_EQ(p.kind, expected_kind) << name << " " << static_cast<const char*>(p.error_text);
        error_ = static_cast<const char*>(p.error_text);
        return KPTR<FBUF>(p.Decode(RASTER::Current()));
    }

    RASTER saved_;
    std::string error_;
};

TEST_F(PictureFile, KindsByExtension) {
    struct Case {
        const char* name;
        int kind;
    };
    for (const Case c : {Case{"C:\\A.TGA", 9}, Case{"c:\\b.tga", 9}, Case{"x.Tif", 10}, Case{"y.tiff", 14},
                         Case{"z.jpeg", 14}, Case{"noext", 14},
                         Case{"p.BMP", 13}, Case{"p.jpg", 13}, Case{"p.pcd", 13}, Case{"p.rle", 13},
                         Case{"p.wmf", 13}, Case{"p.png", 14}})
        EXPECT_EQ(GetPictureType(c.name), c.kind) << c.name;
    // The file dialog offers every importable extension, with the bitmap as the default.
    const CString filter = GetPictureFileFilter();
    for (const char* extension : {"*.bmp", "*.jpg", "*.pcd", "*.rle", "*.tga", "*.tif", "*.wmf"})
        EXPECT_GE(filter.Find(extension), 0) << extension;
    EXPECT_EQ(GetPictureDefaultExt(), CString("bmp"));
    // A missing file is not a picture.
    PICTURE_FILE missing(CString("C:\\missing.tga"));
    EXPECT_EQ(missing.kind, PICTURE_FILE::kNotAPicture);
    EXPECT_FALSE(missing.Decode(RASTER::Current()));
}

TEST_F(PictureFile, TargaPlainBottomUpLandsRightWayUpAndPremultiplied) {
    // Stored bottom row first: the second stored row is the picture's top.
    const Bytes body = Bgra({PictureArgb(255, 1, 2, 3), PictureArgb(128, 200, 100, 50), PictureArgb(255, 7, 8, 9),
                             PictureArgb(255, 10, 20, 30), PictureArgb(255, 40, 50, 60), PictureArgb(0, 0, 0, 0)});
    KPTR<FBUF> f = Read("C:\\plain.tga", Targa(2, 3, 2, 32, 0, body), 9);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Width(), 3);
    EXPECT_EQ(f->GetPixel(0, 0), PictureArgb(255, 10, 20, 30));
    EXPECT_EQ(f->GetPixel(1, 0), PictureArgb(255, 40, 50, 60));
    EXPECT_EQ(f->GetPixel(0, 1), PictureArgb(255, 1, 2, 3));
    EXPECT_EQ(f->GetPixel(1, 1), PictureArgb(128, 100, 50, 25));  // premultiplied: c x 128 >> 8
    EXPECT_EQ(f->GetPixel(2, 0), 0u);
}

TEST_F(PictureFile, TargaRunsAndOrders) {
    const uint32_t a = PictureArgb(255, 9, 8, 7), b = PictureArgb(255, 1, 2, 3), c = PictureArgb(255, 4, 5, 6);
    // 0x85 and one pixel: six equal pixels; then a literal packet of two and a run cut at the end.
    Bytes rle{0x85};
    const Bytes pa = Bgra({a}), lit = Bgra({b, c}), pc = Bgra({c});
    rle.insert(rle.end(), pa.begin(), pa.end());
    rle.push_back(0x01);
    rle.insert(rle.end(), lit.begin(), lit.end());
    rle.push_back(0xFF);  // 128 pixels where only 4 remain
    rle.insert(rle.end(), pc.begin(), pc.end());
    // Descriptor 0x20: the first stored row is the top.
    KPTR<FBUF> f = Read("C:\\runs.tga", Targa(10, 6, 2, 32, 0x20, rle), 9);
    ASSERT_TRUE(f);
    for (int x = 0; x < 6; x++)
        EXPECT_EQ(f->GetPixel(x, 0), a) << x;
    EXPECT_EQ(f->GetPixel(0, 1), b);
    EXPECT_EQ(f->GetPixel(1, 1), c);
    EXPECT_EQ(f->GetPixel(5, 1), c);

    // Descriptor 0x30: top row first, pixels from the right; an ID field and a colour map to skip.
    const Bytes body = Bgra({a, b, c, a});
    f = Read("C:\\mirror.tga", Targa(2, 2, 2, 32, 0x30, body, 5, 3, 24), 9);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetPixel(1, 0), a);
    EXPECT_EQ(f->GetPixel(0, 0), b);
    EXPECT_EQ(f->GetPixel(1, 1), c);
}

TEST_F(PictureFile, TargaSixteenAndTwentyFourBitPixelsWhenReadDirectly) {
    // The probe takes 32-bit files only; the reader itself stores the other depths.
    for (int depth : {16, 24}) {
        Bytes body;
        if (depth == 16) {  // white, blue, green, red
            for (uint32_t v : {0x7FFFu, 0x001Fu, 0x03E0u, 0x7C00u}) {
                body.push_back(static_cast<uint8_t>(v));
                body.push_back(static_cast<uint8_t>(v >> 8));
            }
        } else {
            body = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        }
        Bytes file = Targa(2, 2, 2, depth, 0x20, body);
        CMemFile mem(file.data(), static_cast<UINT>(file.size()));
        KPTR<FBUF> f = new FBUF(2, 2);
        f->Fill(0xEE000000u);
        ASSERT_EQ(ReadTargaPixels(&mem, f), 1) << depth;
        if (depth == 16) {
            EXPECT_EQ(f->GetPixel(0, 0), PictureArgb(0, 248, 248, 248));
            EXPECT_EQ(f->GetPixel(1, 0), PictureArgb(0, 0, 0, 248));
            EXPECT_EQ(f->GetPixel(0, 1), PictureArgb(0, 0, 248, 0));
            EXPECT_EQ(f->GetPixel(1, 1), PictureArgb(0, 248, 0, 0));
        } else {
            EXPECT_EQ(f->GetPixel(0, 0), PictureArgb(0xEE, 3, 2, 1));  // alpha left as it was
            EXPECT_EQ(f->GetPixel(1, 1), PictureArgb(0xEE, 12, 11, 10));
        }
    }
}

TEST_F(PictureFile, AlphaRules) {
    // Colours with alpha all clear: the alpha is taken as missing and becomes opaque.
    KPTR<FBUF> f = Read("C:\\noalpha.tga", Targa(2, 2, 2, 32, 0x20, Bgra({PictureArgb(0, 10, 20, 30), 0, 0, 0})), 9);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetPixel(0, 0), PictureArgb(255, 10, 20, 30));
    EXPECT_EQ(f->GetPixel(1, 1), PictureArgb(255, 0, 0, 0));
    // An all-zero picture stays clear.
    f = Read("C:\\clear.tga", Targa(2, 2, 2, 32, 0x20, Bgra({0, 0, 0, 0})), 9);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetPixel(0, 0), 0u);
}

TEST_F(PictureFile, TargaRefusals) {
    const Bytes four = Bgra({1, 2, 3, 4});
    struct Case {
        const char* name;
        Bytes file;
        int kind;  // after the probe
        std::string error;
        bool box;  // the read error is shown when decoding
        bool library_reads = false;  // a file the probe refuses that the imaging library takes
    };
    Bytes rle_short{0x83};  // a run that announces 4 pixels but has none
    std::vector<Case> cases = {
        {"C:\\rgb.tga", Targa(2, 2, 2, 24, 0, Bytes(12, 1)), 13, "", false, true},
        {"C:\\mapped.tga", Targa(1, 2, 2, 32, 0, four), 13, "Targa pictures of image type 1 cannot be read", false},
        {"C:\\wide.tga", Targa(2, 3001, 2, 32, 0, four), 13, PictureText(2456), false},
        {"C:\\thin.tga", Targa(2, 1, 2, 32, 0, four), 13, PictureText(2456), false, true},
        {"C:\\header.tga", Bytes(10, 0), 13, "", false},
        {"C:\\short.tga", Targa(2, 4, 4, 32, 0, four), 9, "", true},
        {"C:\\skip.tga", Targa(2, 2, 2, 32, 0, Bytes(), 200, 0, 0), 9, "", true},
        {"C:\\rleshort.tga", Targa(10, 2, 2, 32, 0, rle_short), 9, "", true},
    };
    for (const Case& c : cases) {
        g_boxes.clear();
        KPTR<FBUF> f = Read(c.name, c.file, c.kind);
        EXPECT_EQ(static_cast<bool>(f), c.library_reads) << c.name;
        EXPECT_EQ(error_, c.error) << c.name;
        EXPECT_EQ(g_boxes.size(), c.box ? 1u : 0u) << c.name;
        if (c.box && !g_boxes.empty()) {
            EXPECT_EQ(g_boxes[0], PictureText(2453));
        }
    }
}

TEST_F(PictureFile, TiffChunkyLittleEndian) {
    const Bytes rgba{10, 20, 30, 255, 40, 50, 60, 255, 200, 100, 50, 128, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255};
    KPTR<FBUF> f = Read("C:\\le.tif", RgbaTiff(3, 2, rgba).Build(), 10);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetPixel(0, 0), PictureArgb(255, 10, 20, 30));
    EXPECT_EQ(f->GetPixel(2, 0), PictureArgb(128, 100, 50, 25));
    EXPECT_EQ(f->GetPixel(2, 1), PictureArgb(255, 7, 8, 9));
}

TEST_F(PictureFile, TiffBigEndianInlineShortWidth) {
    Bytes rgba(640 * 2 * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 90;
        rgba[i + 3] = 255;
    }
    Tiff t = RgbaTiff(640, 2, rgba);
    t.le = false;
    PICTURE_FILE p(PictureWriteFile("C:\\be.tif", t.Build()));
    EXPECT_EQ(p.kind, 10);
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.has_alpha, 1);
    KPTR<FBUF> f = p.Decode(RASTER::Current());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetPixel(639, 1), PictureArgb(255, 90, 0, 0));
}

TEST_F(PictureFile, TiffPackBitsStripsPlanarAndPredictor) {
    // Two PackBits strips of one row each, offsets and counts as LONG arrays after the directory.
    {
        Tiff t = RgbaTiff(2, 2, {});
        // Row 0: a run of 8 bytes of 0x40 (-7 then the byte); row 1: 8 literal bytes.
        const Bytes s0{0xF9, 0x40};
        const Bytes s1{0x07, 1, 2, 3, 255, 4, 5, 6, 255};
        t.data = s0;
        t.data.insert(t.data.end(), s1.begin(), s1.end());
        t.data.push_back(0x80);  // a no-op byte that belongs to nothing; counts exclude it
        SetEntry(t, 259, 3, 1, 32773);
        SetEntry(t, 278, 3, 1, 1);
        SetEntry(t, 273, 4, 2, 0);
        SetEntry(t, 279, 4, 2, 0);
        const uint32_t extra = static_cast<uint32_t>(t.ExtraAt());
        SetEntry(t, 273, 4, 2, extra);
        SetEntry(t, 279, 4, 2, extra + 8);
        PicturePut32(t.extra, 0, 8);
        PicturePut32(t.extra, 4, 8 + static_cast<uint32_t>(s0.size()));
        PicturePut32(t.extra, 8, static_cast<uint32_t>(s0.size()));
        PicturePut32(t.extra, 12, static_cast<uint32_t>(s1.size()));
        KPTR<FBUF> f = Read("C:\\packbits.tif", t.Build(), 10);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->GetPixel(0, 0), PictureArgb(0x40, 0x10, 0x10, 0x10));  // premultiplied
        EXPECT_EQ(f->GetPixel(1, 1), PictureArgb(255, 4, 5, 6));
    }
    // Planar: three planes of width x height in one strip; no alpha is stored, so it becomes opaque.
    {
        Tiff t = RgbaTiff(2, 2, {10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33, 99, 99, 99, 99});
        SetEntry(t, 284, 3, 1, 2);
        KPTR<FBUF> f = Read("C:\\planar.tif", t.Build(), 10);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->GetPixel(0, 0), PictureArgb(255, 10, 20, 30));
        EXPECT_EQ(f->GetPixel(1, 0), PictureArgb(255, 11, 21, 31));
        EXPECT_EQ(f->GetPixel(1, 1), PictureArgb(255, 13, 23, 33));
    }
    // Horizontal differencing: a running sum per channel.
    {
        Tiff t = RgbaTiff(3, 2, {10, 20, 30, 255, 1, 2, 3, 0, 250, 0, 0, 0, 5, 5, 5, 255, 1, 1, 1, 0, 1, 1, 1, 0});
        SetEntry(t, 317, 3, 1, 2);
        KPTR<FBUF> f = Read("C:\\predictor.tif", t.Build(), 10);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->GetPixel(1, 0), PictureArgb(255, 11, 22, 33));
        EXPECT_EQ(f->GetPixel(2, 0), PictureArgb(255, 5, 22, 33));  // 11 + 250 wraps to 5
        EXPECT_EQ(f->GetPixel(2, 1), PictureArgb(255, 7, 7, 7));     // each row starts afresh
    }
}

TEST_F(PictureFile, TiffRefusals) {
    const Bytes rgba(2 * 2 * 4, 7);
    struct Case {
        const char* name;
        Tiff tiff;
        int kind;
        std::string error;
        bool box;
        bool library_reads = false;  // a file the probe refuses that the imaging library takes
    };
    auto with = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        Tiff t = RgbaTiff(2, 2, rgba);
        SetEntry(t, tag, type, count, value);
        return t;
    };
    Tiff packbits_left_over = with(259, 3, 1, 32773);
    packbits_left_over.data = {0x0F, 1, 2};  // a literal of 16 bytes with 2 left
    SetEntry(packbits_left_over, 279, 4, 1, 3);
    Tiff offsets_outside = with(273, 4, 1, 100000);
    Tiff strips_short = with(278, 3, 1, 1);  // two rows a strip of one row, but one strip
    std::vector<Case> cases = {
        {"C:\\map.tif", with(320, 3, 768, 0), 13, "TIFF pictures with a colour map cannot be read", false, true},
        {"C:\\bits.tif", with(258, 3, 1, 16), 13, "TIFF pictures with 16 bits in each of 4 samples cannot be read", false, true},
        {"C:\\planes.tif", with(284, 3, 1, 3), 13, "TIFF pictures with planar configuration 3 cannot be read", false},
        {"C:\\lzw.tif", with(259, 3, 1, 5), 13, "TIFF pictures with compression 5 cannot be read", false, true},
        {"C:\\rgb.tif", with(277, 3, 1, 3), 13, "", false, true},
        {"C:\\huge.tif", with(256, 4, 1, 5000), 13, PictureText(2456), false},
        {"C:\\count.tif", with(279, 4, 1, 4), 10, "", true},
        {"C:\\leftover.tif", packbits_left_over, 10, "", true},
        {"C:\\outside.tif", offsets_outside, 10, "", true},
        {"C:\\strips.tif", strips_short, 10, "", true},
    };
    for (const Case& c : cases) {
        g_boxes.clear();
        KPTR<FBUF> f = Read(c.name, c.tiff.Build(), c.kind);
        EXPECT_EQ(static_cast<bool>(f), c.library_reads) << c.name;
        EXPECT_EQ(error_, c.error) << c.name;
        EXPECT_EQ(g_boxes.size(), c.box ? 1u : 0u) << c.name;
    }
    // A directory beyond the end of the file.
    Bytes bad = RgbaTiff(2, 2, rgba).Build();
    PicturePut32(bad, 4, 1000000);
    g_boxes.clear();
    KPTR<FBUF> f = Read("C:\\ifd.tif", bad, 13);
    EXPECT_FALSE(f);
    EXPECT_EQ(g_boxes, std::vector<std::string>{PictureText(2453)});
}

TEST_F(PictureFile, LargePicturesShrinkToTheRaster) {
    // Twice the raster's square-pixel size (648 x 486 for 720 x 486 at 4:3): shrunk by half.
    Bytes rle;
    const size_t pixels = 1296u * 972u;
    const Bytes px = Bgra({PictureArgb(255, 60, 70, 80)});
    for (size_t done = 0; done < pixels; done += 128) {
        rle.push_back(0xFF);
        rle.insert(rle.end(), px.begin(), px.end());
    }
    PICTURE_FILE p(PictureWriteFile("C:\\big.tga", Targa(10, 1296, 972, 32, 0x20, rle)));
    EXPECT_TRUE(p.IsTooLarge());
    EXPECT_DOUBLE_EQ(p.GetFitScale(), 0.5);
    KPTR<FBUF> f = p.Decode(RASTER::Current());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Width(), 648);
    EXPECT_EQ(f->Height(), 486);
    EXPECT_EQ(p.width, 648);
    EXPECT_EQ(f->GetPixel(300, 200), PictureArgb(255, 60, 70, 80));
    // Within 1.3 times the raster nothing changes.
    p.width = 842;
    p.height = 600;
    EXPECT_FALSE(p.IsTooLarge());
}

TEST_F(PictureFile, ReadPixelsFillsTheTargetRaster) {
    PICTURE_FILE p(PictureWriteFile("C:\\small.tga", Targa(2, 2, 2, 32, 0x20, Bgra({PictureArgb(255, 1, 1, 1), PictureArgb(255, 2, 2, 2),
                                                                           PictureArgb(255, 3, 3, 3), PictureArgb(255, 4, 4, 4)}))));
    RASTER target;
    target.SetSize(8, 6, 4.0 / 3.0);
    KPTR<FBUF> f = p.ReadPixels(target);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Width(), 8);
    EXPECT_EQ(f->Height(), 6);
    EXPECT_EQ(f->GetPixel(0, 0), PictureArgb(255, 1, 1, 1));
    EXPECT_EQ(f->GetPixel(7, 5), PictureArgb(255, 4, 4, 4));
}

TEST_F(PictureFile, ReportErrorPrintsTheLoadFailureWithTheReason) {
    PICTURE_FILE p(PictureWriteFile("C:\\mapped2.tga", Targa(1, 2, 2, 32, 0, Bgra({1, 2, 3, 4}))));
    g_boxes.clear();
    p.ReportError(nullptr, 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Could not load C:\\mapped2.tga: Targa pictures of image type 1 cannot be read.");
    p.error_text.Empty();
    g_boxes.clear();
    p.ReportError(nullptr, 1);
    EXPECT_EQ(g_boxes, std::vector<std::string>{"Could not save C:\\mapped2.tga"});
    // The document given is marked modified after the report.
    CDocument document;
    ASSERT_FALSE(document.IsModified());
    p.ReportError(&document, 0);
    EXPECT_TRUE(document.IsModified());
}

TEST_F(PictureFile, BmpHeaders) {
    Bytes info(54, 0);
    info[0] = 'B';
    info[1] = 'M';
    PicturePut32(info, 14, 40);
    PicturePut32(info, 18, 33);
    PicturePut32(info, 22, 17);
    Bytes core(26, 0);
    PicturePut32(core, 14, 12);
    PicturePut16(core, 18, 5);
    PicturePut16(core, 20, 6);
    Bytes upside = info;
    PicturePut32(upside, 22, static_cast<uint32_t>(-17));
    Bytes packed = info;
    PicturePut32(packed, 30, 1);
    Bytes other = info;
    PicturePut32(other, 14, 108);
    struct Case {
        Bytes file;
        int ok, w, h;
    };
    for (const Case& c : {Case{info, 1, 33, 17}, Case{core, 1, 5, 6}, Case{upside, 0, 0, 0}, Case{packed, 0, 0, 0},
                          Case{other, 0, 0, 0}}) {
        CMemFile mem(const_cast<uint8_t*>(c.file.data()), static_cast<UINT>(c.file.size()));
        PICTURE_FILE p;
        EXPECT_EQ(p.ReadBmpHeader(&mem), c.ok);
        if (c.ok) {
            EXPECT_EQ(p.width, c.w);
            EXPECT_EQ(p.height, c.h);
        } else {
            EXPECT_EQ(p.width, 0);
        }
    }
}

}  // namespace

// ---- pictures read through the imaging library ----------------------------------------------------

namespace {

// A bitmap file of rows given top first as ARGB values: 24-bit bottom-up, or 32-bit top-down.
Bytes Bmp(int width, const std::vector<uint32_t>& pixels, int bits) {
    const int height = static_cast<int>(pixels.size()) / width;
    const size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bits) / 8 + 3) / 4 * 4;
    Bytes b(54 + stride * static_cast<size_t>(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    PicturePut32(b, 2, static_cast<uint32_t>(b.size()));
    PicturePut32(b, 10, 54);
    PicturePut32(b, 14, 40);
    PicturePut32(b, 18, static_cast<uint32_t>(width));
    PicturePut32(b, 22, static_cast<uint32_t>(bits == 32 ? -height : height));
    PicturePut16(b, 26, 1);
    PicturePut16(b, 28, static_cast<uint32_t>(bits));
    for (int y = 0; y < height; y++) {
        const int row = bits == 32 ? y : height - 1 - y;
        for (int x = 0; x < width; x++) {
            const uint32_t v = pixels[static_cast<size_t>(y * width + x)];
            uint8_t* px = b.data() + 54 + stride * static_cast<size_t>(row) + static_cast<size_t>(x * bits / 8);
            for (int k = 0; k < bits / 8; k++)
                px[k] = static_cast<uint8_t>(v >> (8 * k));
        }
    }
    return b;
}

RASTER Target(int width, int height) {
    RASTER r;
    r.SetSize(width, height, 4.0 / 3.0);
    return r;
}

}  // namespace

TEST_F(PictureFile, BitmapsAreReadThroughTheLibraryAtTheTargetSize) {
    // Red then blue, over white then black: doubled across, the inner columns blend their
    // neighbours a quarter and three quarters.
    const std::vector<uint32_t> px = {PictureArgb(0, 255, 0, 0), PictureArgb(0, 0, 0, 255), PictureArgb(0, 255, 255, 255), 0};
    for (int bits : {24, 32}) {
        PICTURE_FILE p(PictureWriteFile("C:\\two.bmp", Bmp(2, px, bits)));
        EXPECT_EQ(p.kind, PICTURE_FILE::kImageLibrary);
        EXPECT_EQ(p.width, 0);  // nothing is measured before the read
        KPTR<FBUF> f = p.ReadPixels(Target(4, 2));
        ASSERT_TRUE(f) << bits << " " << static_cast<const char*>(p.error_text);
        EXPECT_EQ(f->Width(), 4);
        EXPECT_EQ(f->Height(), 2);
        EXPECT_EQ(f->GetPixel(0, 0), PictureArgb(255, 255, 0, 0)) << bits;
        EXPECT_EQ(f->GetPixel(1, 0), PictureArgb(255, 191, 0, 64)) << bits;
        EXPECT_EQ(f->GetPixel(2, 0), PictureArgb(255, 64, 0, 191)) << bits;
        EXPECT_EQ(f->GetPixel(3, 0), PictureArgb(255, 0, 0, 255)) << bits;
        EXPECT_EQ(f->GetPixel(0, 1), PictureArgb(255, 255, 255, 255)) << bits;
        EXPECT_EQ(f->GetPixel(3, 1), PictureArgb(255, 0, 0, 0)) << bits;
    }
    // Shrunk, every source pixel counts: columns of white and black by turns become grey, not
    // the one or the other.
    std::vector<uint32_t> stripes;
    for (int i = 0; i < 32; i++)
        stripes.push_back(i % 2 ? 0u : PictureArgb(0, 255, 255, 255));
    PICTURE_FILE p(PictureWriteFile("C:\\stripes.bmp", Bmp(16, stripes, 24)));
    KPTR<FBUF> f = p.ReadPixels(Target(4, 1));
    ASSERT_TRUE(f);
    for (int x = 0; x < 4; x++) {
        const int grey = static_cast<int>(f->GetPixel(x, 0) & 0xFF);
        EXPECT_NEAR(grey, 128, 20) << x;
    }
}

TEST_F(PictureFile, FallBackBranches) {
    // A 24-bit Targa file is refused by the probe and read by the library instead.
    Bytes rgb = Targa(2, 2, 2, 24, 0x20, {10, 20, 30, 10, 20, 30, 10, 20, 30, 40, 50, 60});
    PICTURE_FILE targa(PictureWriteFile("C:\\rgb24.tga", rgb));
    EXPECT_EQ(targa.kind, PICTURE_FILE::kImageLibrary);
    KPTR<FBUF> f = targa.ReadPixels(Target(2, 2));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetPixel(0, 0), PictureArgb(255, 30, 20, 10));
    EXPECT_EQ(f->GetPixel(1, 1), PictureArgb(255, 60, 50, 40));

    // Too wide for the program's own reader, shrunk by the library to the target.
    Bytes wide_body;
    for (int i = 0; i < 3001 * 2; i++)
        for (uint8_t v : {uint8_t(5), uint8_t(6), uint8_t(7), uint8_t(255)})
            wide_body.push_back(v);
    PICTURE_FILE wide(PictureWriteFile("C:\\wide3001.tga", Targa(2, 3001, 2, 32, 0x20, wide_body)));
    EXPECT_EQ(wide.kind, PICTURE_FILE::kImageLibrary);
    EXPECT_EQ(std::string(wide.error_text), PictureText(2456));
    f = wide.ReadPixels(Target(30, 2));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Width(), 30);
    EXPECT_EQ(f->GetPixel(29, 1), PictureArgb(255, 7, 6, 5));

    // The library's refusal becomes the general message naming the file.
    PICTURE_FILE pcd(PictureWriteFile("C:\\photo.pcd", Bytes(64, 1)));
    EXPECT_EQ(pcd.kind, PICTURE_FILE::kImageLibrary);
    EXPECT_FALSE(pcd.ReadPixels(Target(4, 4)));
    EXPECT_EQ(std::string(pcd.error_text), "The picture C:\\photo.pcd could not be loaded.");
    PICTURE_FILE damaged(PictureWriteFile("C:\\damaged.bmp", Bytes{'B', 'M', 0, 0}));
    EXPECT_FALSE(damaged.ReadPixels(Target(4, 4)));
    EXPECT_FALSE(damaged.error_text.IsEmpty());

    // An empty target (a picture of no known resolution read for itself, as a texture's source
    // is) gives the picture at its own size.
    PICTURE_FILE two(PictureWriteFile("C:\\two24.bmp", Bmp(1, {PictureArgb(0, 1, 2, 3), PictureArgb(0, 4, 5, 6)}, 24)));
    KPTR<FBUF> own = two.ReadPixels(RASTER());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Width(), 1);
    EXPECT_EQ(own->Height(), 2);

    // A frame buffer of another size cannot take the loaded picture.
    KPTR<FBUF> other = new FBUF(3, 3);
    EXPECT_EQ(two.ReadThroughImageGear(two.name, other, Target(2, 2)), 0);
    EXPECT_EQ(std::string(two.error_text), PictureText(2202));
    KPTR<FBUF> empty = new FBUF();
    EXPECT_EQ(two.ReadThroughImageGear(two.name, empty, Target(2, 2)), 1);
    EXPECT_EQ(empty->GetPixel(0, 1), PictureArgb(255, 4, 5, 6));
}

TEST_F(PictureFile, ReadGlyphMakesOneColourArrayOrShowsTheError) {
    PICTURE_FILE p(PictureWriteFile("C:\\glyph.bmp", Bmp(2, {PictureArgb(0, 9, 9, 9), 0, 0, PictureArgb(0, 9, 9, 9)}, 24)));
    KPTR<GLYPH> g = p.ReadGlyph(Target(2, 2));
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->m_complete);
    auto* pixels = dynamic_cast<PIXARR*>(g->GetFirstChild());
    ASSERT_TRUE(pixels);
    EXPECT_EQ(g->GetLastChild(), pixels);
    EXPECT_EQ(pixels->Width(), 2);
    EXPECT_EQ(pixels->Height(), 2);
    EXPECT_EQ(g->m_size, pixels->DataBytes());
    EXPECT_GT(g->m_size, 0);
    EXPECT_TRUE(PicturesBeingRead().IsEmpty());
    EXPECT_TRUE(g_boxes.empty());

    // A picture the library cannot read: no glyph, its reason in a message box, the name off the list.
    PICTURE_FILE wmf(PictureWriteFile("C:\\drawing.wmf", Bytes(40, 0)));
    EXPECT_FALSE(wmf.ReadGlyph(Target(2, 2)));
    EXPECT_EQ(g_boxes, std::vector<std::string>{"The picture C:\\drawing.wmf could not be loaded."});
    EXPECT_TRUE(PicturesBeingRead().IsEmpty());
}

TEST_F(PictureFile, APictureBeingReadIsNotReadAgain) {
    PICTURE_FILE p(PictureWriteFile("C:\\self.bmp", Bmp(2, {0, 0, 0, 0}, 24)));
    PicturesBeingRead().AddHead("C:\\outer.bmp");
    PicturesBeingRead().AddHead(p.name);
    std::string thrown;
    try {
        p.ReadGlyph(Target(2, 2));
    } catch (GLYPH_EXCEPTION* e) {
        thrown = static_cast<const char*>(e->m_text);
        e->Delete();
    }
    EXPECT_EQ(thrown, "The picture C:\\self.bmp refers to itself");
    EXPECT_EQ(g_boxes, std::vector<std::string>{thrown});
    // The whole list is emptied, and the picture can then be read.
    EXPECT_TRUE(PicturesBeingRead().IsEmpty());
    KPTR<GLYPH> g = p.ReadGlyph(Target(2, 2));
    EXPECT_TRUE(g);
}

TEST_F(PictureFile, PalettedAndSixteenBitBitmapsThroughTheLibrary) {
    // One row of two pixels at each depth: the row's bytes, the colour table (blue, green, red, 0).
    struct Case {
        int bits;
        Bytes row;
        uint32_t first, second;
    };
    const uint32_t dark = PictureArgb(255, 0, 0, 0), colour = PictureArgb(255, 30, 20, 10);
    for (const Case& c : {Case{1, {0x40, 0, 0, 0}, dark, colour}, Case{4, {0x10, 0, 0, 0}, colour, dark},
                          Case{8, {1, 0, 0, 0}, colour, dark},
                          Case{16, {0x00, 0x7C, 0x1F, 0x00}, PictureArgb(255, 255, 0, 0), PictureArgb(255, 0, 0, 255)}}) {
        const uint32_t colours = c.bits <= 8 ? 2 : 0;
        Bytes b(54, 0);
        b[0] = 'B';
        b[1] = 'M';
        PicturePut32(b, 10, 54 + 4 * colours);
        PicturePut32(b, 14, 40);
        PicturePut32(b, 18, 2);
        PicturePut32(b, 22, 1);
        PicturePut16(b, 26, 1);
        PicturePut16(b, 28, static_cast<uint32_t>(c.bits));
        PicturePut32(b, 46, colours);
        if (colours)
            b.insert(b.end(), {0, 0, 0, 0, 10, 20, 30, 0});
        b.insert(b.end(), c.row.begin(), c.row.end());
        PicturePut32(b, 2, static_cast<uint32_t>(b.size()));
        PICTURE_FILE p(PictureWriteFile("C:\\depth.bmp", b));
        KPTR<FBUF> f = p.ReadPixels(Target(2, 1));
        ASSERT_TRUE(f) << c.bits << " " << static_cast<const char*>(p.error_text);
        EXPECT_EQ(f->GetPixel(0, 0), c.first) << c.bits;
        EXPECT_EQ(f->GetPixel(1, 0), c.second) << c.bits;
    }
}
