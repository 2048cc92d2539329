/*
 * Checks a Dib from its header arithmetic up to whole files: sizes derived from the header,
 * ownership of the memory blocks, pixel addressing and colour tables, the archive record, and
 * finally BMP files. Many tests build a Dib over a bare header, which is enough where only sizes
 * are asked for. The archive tests go through the Store and Load helpers, where Load gives -1 for
 * a good read and otherwise the cause of the archive exception. A recurring rule is that a refused
 * record or file leaves the Dib empty, even if it held a picture before.
 */
#include <gtest/gtest.h>

#include <afx.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corpus_kit.h"
#include "dib_test_util.h"
#include "kavlo/TempRoot.h"
#include "model/Dib.h"
#include "shell/MessageLog.h"

using namespace dibtest;

namespace {

// Plain rows are rounded up to whole 32-bit words: 161 pixels of 24 bits are 3864 bits, which take
// 121 words or 484 bytes. The two box formats have 105 bytes a row instead, and run-length
// pictures give 0 because their rows have no fixed length.
TEST(DibValues, LineSizeFollowsBitCountAndFormat) {
    struct Case {
        int width, bits;
        DWORD compression;
        int line;
    } cases[] = {
        {33, 1, BI_RGB, 8},        {161, 24, BI_RGB, 484}, {5, 4, BI_RGB, 4},    {3, 8, BI_RGB, 4},
        {3, 16, BI_BITFIELDS, 8},  {3, 32, BI_RGB, 12},    {160, 24, Dib::FormatVmra, 105},
        {160, 24, Dib::FormatNbxl, 105}, {10, 8, BI_RLE8, 0}, {10, 4, BI_RLE4, 0},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER h = Header(c.width, 2, c.bits, c.compression);
        Dib dib(reinterpret_cast<BITMAPINFO*>(&h), &h);
        EXPECT_EQ(dib.LineSize(), c.line) << c.width << "x" << c.bits;
    }
}

TEST(DibValues, ColourCountInfoAndImageSize) {
    Dib d8(4, 3, 8);
    EXPECT_EQ(d8.ColorCount(), 256);
    // A 40-byte header and 256 colours of 4 bytes. The image is three rows of 4 bytes.
    EXPECT_EQ(d8.InfoSize(), 40 + 1024);
    EXPECT_EQ(d8.ImageSize(), 12u);
    BITMAPINFOHEADER h = Header(4, 3, 16, BI_BITFIELDS, 0, 3);
    Dib bf(reinterpret_cast<BITMAPINFO*>(&h), &h);
    // Three used colours take 12 bytes, and the three mask words of a bit-field picture another
    // 12.
    EXPECT_EQ(bf.InfoSize(), 40 + 12 + 12);
    BITMAPINFOHEADER rle = Header(4, 3, 8, BI_RLE8, 77);
    Dib r(reinterpret_cast<BITMAPINFO*>(&rle), &rle);
    // The size of a run-length image cannot be worked out from width and height, so the header's
    // own value counts.
    EXPECT_EQ(r.ImageSize(), 77u);
    // 30 GB of rows: the size stops at what 32 bits count instead of wrapping to a small one.
    BITMAPINFOHEADER huge = Header(100000, 100000, 24);
    Dib h24(reinterpret_cast<BITMAPINFO*>(&huge), &huge);
    EXPECT_EQ(h24.ImageSize(), 0xFFFFFFFFu);
}

// Header and bits share one allocation, with the bits right behind the 40-byte header. Only the
// header counts as owned; owning the bits too would mean freeing a pointer into the middle of the
// block.
TEST(DibMemory, CreateMakesOneOwnedBlock) {
    Dib dib(5, -3, 24);
    ASSERT_NE(dib.GetInfo(), nullptr);
    EXPECT_TRUE(dib.OwnsHeader());
    EXPECT_FALSE(dib.OwnsBits());
    EXPECT_EQ(dib.GetBits(), reinterpret_cast<BYTE*>(dib.GetInfo()) + 40);
    EXPECT_EQ(dib.GetHeader()->biHeight, -3);
    // Five pixels of 24 bits round up to 16 bytes, times three rows. The negative height, which
    // marks a top-down picture, stays in the header but does not make the size negative.
    EXPECT_EQ(dib.GetHeader()->biSizeImage, 48u);

    Dib pal;
    ASSERT_TRUE(pal.Create(2, 2, 8, TRUE));
    EXPECT_EQ(pal.GetColorUse(), static_cast<UINT>(DIB_PAL_COLORS));
    // With DIB_PAL_COLORS the table holds 16-bit palette indices instead of RGBQUADs, and a new
    // picture gets entry i pointing to index i.
    const WORD* indices = reinterpret_cast<const WORD*>(pal.GetColors());
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[255], 255);
}

TEST(DibMemory, TakeOverMovesEverythingButTheAdditiveFlag) {
    Dib a(4, 4, 8), b;
    a.SetAdditive(TRUE);
    a.SetAnyWidth(TRUE);
    BITMAPINFO* info = a.GetInfo();
    // The block changes hands without a copy: b has the same pointer and the ownership, and a ends
    // up empty, so the block has one owner throughout.
    b.TakeOver(a);
    EXPECT_EQ(b.GetInfo(), info);
    EXPECT_TRUE(b.OwnsHeader());
    EXPECT_TRUE(b.GetAnyWidth());
    EXPECT_FALSE(b.IsAdditive());
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_FALSE(a.OwnsHeader());

    // A clone shares the block without owning it, so the owner has to outlive it. Here the clone
    // is declared after b and therefore goes first.
    RefPtr<Dib> clone(b.Clone());
    EXPECT_EQ(clone->GetInfo(), info);
    EXPECT_FALSE(clone->OwnsHeader());
    EXPECT_TRUE(clone->GetAnyWidth());
}

TEST(DibMemory, FramesOfTheBox) {
    struct Case {
        DWORD code;
        int bits;
        // 12600 is 120 rows of 105 bytes and 6300 is 60 such rows, although the height says 120.
        // 21600 is 160 x 120 pixels at 9 bits.
        DWORD size;
    } cases[] = {{Dib::FormatVmra, 24, 12600}, {Dib::FormatNbxl, 24, 6300}, {Dib::FormatYvu9, 9, 21600}};
    for (const Case& c : cases) {
        Dib dib;
        ASSERT_TRUE(dib.CreateForFormat(c.code));
        EXPECT_EQ(dib.Width(), 160);
        EXPECT_EQ(dib.Height(), 120);
        EXPECT_EQ(dib.BitCount(), c.bits);
        EXPECT_EQ(dib.ImageSize(), c.size);
        EXPECT_TRUE(dib.OwnsHeader());
        // Unlike Create, this makes the bits a block of their own, so both ownership flags are
        // set.
        EXPECT_TRUE(dib.OwnsBits());
        EXPECT_EQ(dib.InfoSize(), 40);
    }
    // An unknown code is turned down before anything is released: the old picture stays, unlike
    // after a failed load.
    Dib keep(2, 2, 24);
    BITMAPINFO* before = keep.GetInfo();
    EXPECT_FALSE(keep.CreateForFormat(MAKEFOURCC('x', 'y', 'z', 'w')));
    EXPECT_EQ(keep.GetInfo(), before);
}

TEST(DibPixels, AddressingCountsFromTheTop) {
    Dib up(3, 4, 24), down(3, -4, 24);
    // Row 0 is the top one for both orientations. A bottom-up picture stores it last, so with four
    // rows it lies three line sizes in, while (2, 3) is in the first stored row at 2 * 3 bytes.
    EXPECT_EQ(up.PixelAddress(0, 0), up.GetBits() + 3 * up.LineSize());
    EXPECT_EQ(up.PixelAddress(2, 3), up.GetBits() + 6);
    EXPECT_EQ(down.PixelAddress(0, 0), down.GetBits());
    EXPECT_EQ(down.PixelAddress(1, 1), down.GetBits() + down.LineSize() + 3);
    EXPECT_EQ(up.PixelAddress(3, 0), nullptr);
    EXPECT_EQ(up.PixelAddress(0, -1), nullptr);
    EXPECT_EQ(up.PixelAddress(0, 4), nullptr);

    up.SetPixel(1, 2, 0x00112233);  // red 0x33 in the low byte
    const BYTE* p = up.PixelAddress(1, 2);
    // Pixels are stored blue, green, red, the reverse of the COLORREF, so the first byte is the
    // blue 0x11.
    EXPECT_EQ(p[0], 0x11);
    EXPECT_EQ(p[2], 0x33);
    EXPECT_EQ(up.GetPixel(1, 2), 0x00112233u);
    up.SetPixel(9, 9, 1);  // nothing
    Dib d32(2, 2, 32);
    // At 32 bits the top byte is kept as well, here 0xA1.
    d32.SetPixel(1, 1, 0xA1B2C3D4);
    EXPECT_EQ(d32.GetPixel(1, 1), 0xA1B2C3D4u);
}

TEST(DibColours, RampAndCube) {
    Dib grey(2, 2, 8);
    grey.SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(grey.GetColors()[i].rgbRed, i);
        EXPECT_EQ(grey.GetColors()[i].rgbBlue, i);
    }
    EXPECT_TRUE(grey.IsGreyScale());
    // This ramp sets entries 0 and 1 only. Entry 2 held 2 from the ramp before and now reads 192,
    // so entries past the ramp are filled anew, not left alone.
    grey.SetColorRamp(2, RGB(10, 20, 30), RGB(10, 20, 30));
    EXPECT_EQ(grey.GetColors()[1].rgbBlue, 30);
    EXPECT_EQ(grey.GetColors()[2].rgbRed, 192);  // past the ramp
    EXPECT_FALSE(grey.IsGreyScale());

    Dib cube(2, 2, 8);
    // Four blues, eight reds and eight greens make 256 entries at index blue + 4 * red + 32 *
    // green. The steps are 255 / 3 = 85 for blue and 255 / 7 = 36 for the others; the last entry,
    // 3 + 28 + 224 = 255, is white.
    cube.SetColorCube();
    const RGBQUAD* c = cube.GetColors();
    EXPECT_EQ(c[1].rgbBlue, 85);   // blue varies fastest
    EXPECT_EQ(c[4].rgbRed, 36);    // then red
    EXPECT_EQ(c[32].rgbGreen, 36); // then green
    EXPECT_EQ(c[255].rgbRed, 255);
    EXPECT_EQ(c[255].rgbGreen, 255);
    EXPECT_EQ(c[255].rgbBlue, 255);
}

// The record must be exactly the info block followed by the bits, so each case builds those bytes
// by hand, stores a Dib made over them and compares. The case with 17 used colours covers a table
// shorter than its bit count allows.
TEST(DibRecord, RoundTripsInEveryDepth) {
    struct Case {
        int bits;
        DWORD compression;
        DWORD clrUsed;
    } cases[] = {{1, BI_RGB, 0}, {4, BI_RGB, 0},        {8, BI_RGB, 0},  {8, BI_RGB, 17},
                 {16, BI_RGB, 0}, {16, BI_BITFIELDS, 3}, {24, BI_RGB, 0}, {32, BI_RGB, 0}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER h = Header(7, -5, c.bits, c.compression, 0, c.clrUsed);
        // Made over the header alone, just to learn how large the info block and the image have to
        // be.
        Dib shape(reinterpret_cast<BITMAPINFO*>(&h), &h);
        size_t info = shape.InfoSize(), image = shape.ImageSize();
        std::vector<BYTE> block(info + image);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 31 + c.bits);
        std::memcpy(block.data(), &h, 40);
        if (c.compression == BI_BITFIELDS) {
            DWORD masks[3] = {0xF800, 0x7E0, 0x1F};
            // The masks are the last 12 bytes of the info block; 5-6-5 masks replace the pattern
            // there.
            std::memcpy(block.data() + info - 12, masks, 12);
        }
        Dib dib(reinterpret_cast<BITMAPINFO*>(block.data()));
        std::vector<BYTE> stored = Store(dib);
        ASSERT_EQ(stored, block) << c.bits;
        Dib back;
        ASSERT_EQ(Load(back, stored), -1);
        std::vector<BYTE> again(reinterpret_cast<BYTE*>(back.GetInfo()),
                                reinterpret_cast<BYTE*>(back.GetInfo()) + back.InfoSize() + back.ImageSize());
        EXPECT_EQ(again, block) << c.bits;
        EXPECT_TRUE(back.OwnsHeader());
    }
}

TEST(DibRecord, FramesOfTheBoxRoundTrip) {
    for (DWORD code : {Dib::FormatVmra, Dib::FormatNbxl, Dib::FormatYvu9}) {
        Dib frame;
        ASSERT_TRUE(frame.CreateForFormat(code));
        FillPattern(frame, 3);
        std::vector<BYTE> stored = Store(frame);
        // No format here adds a colour table, so the record is just the header and the image.
        EXPECT_EQ(stored.size(), 40 + frame.ImageSize());
        Dib back;
        ASSERT_EQ(Load(back, stored), -1);
        EXPECT_EQ(back.Compression(), code);
        EXPECT_EQ(std::memcmp(back.GetBits(), frame.GetBits(), frame.ImageSize()), 0);
    }
}

TEST(DibRecord, ObjectRecordCarriesTheClass) {
    CMemFile file;
    RefPtr<Dib> dib(new Dib(2, 2, 24));
    FillPattern(*dib);
    {
        CArchive ar(&file, CArchive::store);
        // WriteObject stores the class along with the data, which lets ReadObject create a Dib
        // without being given one.
        ar.WriteObject(dib);
        // The archive buffers its output, so it has to be closed before the file is rewound and
        // read.
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CObject* read = ar.ReadObject(RUNTIME_CLASS(Dib));
    RefPtr<Dib> back(static_cast<Dib*>(read));
    ASSERT_TRUE(static_cast<Dib*>(back) != nullptr);
    EXPECT_EQ(std::memcmp(back->GetBits(), dib->GetBits(), 12), 0);
}

// Each case pairs one impossible header with a few bytes behind it. Some fail on a single field,
// such as the height of INT_MIN, which has no positive counterpart in an int. Others are plausible
// alone but not for their data: 4 x 4 pixels at 24 bits need 48 bytes, and only 10 follow.
TEST(DibRecord, BadHeadersRaiseBeforeAllocating) {
    struct Case {
        const char* what;
        BITMAPINFOHEADER header;
        size_t extra;
    } cases[] = {
        {"width beyond any picture", Header(0x7FFFFFFF, 0x7FFFFFFF, 32), 64},
        {"negative width", Header(-4, 4, 24), 64},
        {"height of INT_MIN", Header(4, INT_MIN, 24), 64},
        {"huge colour count", Header(4, 4, 8, BI_RGB, 0, 0xFFFFFFF0u), 64},
        {"impossible bit count", Header(4, 4, 2), 64},
        {"image size past the data", Header(4, 4, 8, BI_RLE8, 0x7FFFFFF0u), 64},
        {"a few runs that decode to a gigabyte", Header(0x7FFF, 0x7FFF, 8, BI_RLE8, 8), 1024 + 8},
        {"short bits", Header(4, 4, 24), 10},
        {"bit count past any pixel, unknown code", Header(3, 2, 6144, 10), 64},
        {"no planes", Header(3, 2, 24), 64},
    };
    // Header takes no plane count, so it is patched here. This relies on the "no planes" case
    // staying last in the table.
    cases[std::size(cases) - 1].header.biPlanes = 0;
    for (const Case& c : cases) {
        // Starts with a picture in place, so that IsEmpty proves the old one was dropped.
        Dib dib(2, 2, 8);
        EXPECT_EQ(Load(dib, Bytes(c.header, c.extra)), CArchiveException::badIndex) << c.what;
        EXPECT_TRUE(dib.IsEmpty()) << c.what;
    }
    Dib dib;
    // Half a header: the data ends before all 40 bytes could be read.
    std::vector<BYTE> shortHeader(20, 0);
    EXPECT_EQ(Load(dib, shortHeader), CArchiveException::badIndex);
}

// A bit-field picture whose biSizeImage is short of its rows: the missing rows read as zero.
TEST(DibRecord, ShortBitFieldImageStaysInsideItsBlock) {
    BITMAPINFOHEADER h = Header(4, 2, 16, BI_BITFIELDS, 8, 3);  // two rows need 16 bytes
    std::vector<BYTE> bytes = Bytes(h, 24 + 8);  // three colours (the masks), the mask words, bits
    DWORD masks[3] = {0x7C00, 0x3E0, 0x1F};
    std::memcpy(bytes.data() + 40, masks, 12);
    // The bits start at 40 + 24 = 64, and the 8 bytes present fill just one row of four 16-bit
    // pixels.
    std::memset(bytes.data() + 64, 0x11, 8);
    Dib dib;
    ASSERT_EQ(Load(dib, bytes), -1);
    EXPECT_EQ(dib.GetPixel(3, 1), 0x1111u);  // first row in memory: the bottom one
    EXPECT_EQ(dib.GetPixel(3, 0), 0u);
    Dib rgb(4, 2, 24);
    // The conversion has to cope with the whole picture, including the row that the record did not
    // hold.
    EXPECT_TRUE(rgb.Copy(dib));
}

// A bit-field record of 58 bytes whose header claims 4096 x 16384 pixels and no image size: its
// rows would all be made up, so it is refused before anything of their size is allocated.
TEST(DibRecord, RowsTheRecordDoesNotHoldAreNotMadeUp) {
    // Reads the peak resident memory of the process in kilobytes. The peak never falls, so a
    // difference of two readings shows only growth beyond the highest point so far. Without a
    // VmHWM line both readings are 0.
    auto peakKb = [] {
        std::ifstream in("/proc/self/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stol(line.substr(6));
        return 0L;
    };
    const std::vector<BYTE> bytes =
        corpus_kit::Bytes(corpus_kit::Input("dib_record", "dib-record-bitfields-4096x16384-58-bytes.bin"));
    // A missing input would come back as no bytes at all and be refused for the wrong reason, so
    // the size is checked first.
    ASSERT_EQ(bytes.size(), 58u);
    const long before = peakKb();
    Dib dib;
    EXPECT_EQ(Load(dib, bytes), CArchiveException::badIndex);
    EXPECT_TRUE(dib.IsEmpty());
    // At 16 bits a pixel the claimed rows would take 128 MB, far above this limit of 16 MB.
    EXPECT_LT(peakKb() - before, 16 * 1024) << "kilobytes taken for a 58-byte record";
}

// No pixel is answered past the image: compressed pictures have no rows, a box frame is shorter
// than its width and height.
TEST(DibPixels, NothingPastTheImage) {
    // Compression code 10 is unknown to the class, so there is no row layout from which to work
    // out an address.
    BITMAPINFOHEADER odd = Header(3, 2, 24, 10, 0);
    Dib unknown(reinterpret_cast<BITMAPINFO*>(&odd), &odd);
    EXPECT_EQ(unknown.PixelAddress(0, 0), nullptr);
    EXPECT_EQ(unknown.GetPixel(2, 1), 0u);
    unknown.SetPixel(0, 0, 7);  // nothing

    std::vector<BYTE> rle = Bytes(Header(4, 2, 8, BI_RLE8, 4), 1024 + 4);
    Dib runs(reinterpret_cast<BITMAPINFO*>(rle.data()));
    EXPECT_EQ(runs.PixelAddress(0, 0), nullptr);

    Dib frame;
    ASSERT_TRUE(frame.CreateForFormat(Dib::FormatNbxl));  // 60 rows of 105 bytes
    EXPECT_NE(frame.PixelAddress(0, 119), nullptr);
    // Rows count from the bottom, so y = 60 is stored row 59 and starts at 59 * 105 = 6195, within
    // the 6300 bytes. At x = 159 another 477 bytes come on top, which is past the end, and y = 0
    // would start at 12495.
    EXPECT_NE(frame.PixelAddress(0, 60), nullptr);
    EXPECT_EQ(frame.PixelAddress(159, 60), nullptr);
    EXPECT_EQ(frame.PixelAddress(0, 0), nullptr);
}

class DibFiles : public ::testing::Test {
protected:
    kavlo::test::TempRoot root;
};

TEST_F(DibFiles, AnImpossibleHeaderIsRefusedWithItsTrace) {
    // no planes and 6144 bits under an unknown code, as a fuzzer found it
    {
        CFile out("C:\\odd.bmp", CFile::modeCreate | CFile::modeWrite);
        // The type 0x4D42 is "BM" in the file, and the sizes are consistent: 14 + 40 + 24 = 78
        // bytes with the bits at 54. Only the info header can be the reason for refusal.
        BITMAPFILEHEADER fh = {0x4D42, 78, 0, 0, 54};
        BITMAPINFOHEADER h = Header(3, 2, 6144, 10, 0);
        h.biPlanes = 0;
        out.Write(&fh, 14);
        out.Write(&h, 40);
        BYTE tail[24] = {};
        out.Write(tail, sizeof tail);
    }
    // The log must exist before the load for the trace to reach it. It is still open when the text
    // is read below, so a trace has to be written out at once.
    MessageLog log("C:\\Message.log");
    Dib dib(2, 2, 8);
    EXPECT_FALSE(dib.LoadFromFile("C:\\odd.bmp"));
    EXPECT_TRUE(dib.IsEmpty());
    std::ifstream in(root.Linux("drive_c/Message.log"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Dib::LoadFromArchive: invalid header"), std::string::npos) << text;
}

TEST_F(DibFiles, SaveWritesTheBmpForm) {
    Dib dib(5, 3, 8);
    dib.SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    FillPattern(dib);
    ASSERT_TRUE(dib.Save("C:\\grey.bmp"));
    CFile file;
    ASSERT_TRUE(file.Open("C:\\grey.bmp", CFile::modeRead));
    BITMAPFILEHEADER fh;
    ASSERT_EQ(file.Read(&fh, 14), 14u);
    // The file header is packed: its fields are read by value, never bound to a reference.
    const DWORD offBits = fh.bfOffBits, size = fh.bfSize;
    EXPECT_EQ(fh.bfType, 0x4D42);
    // 14 bytes of file header, 40 of info header and 1024 of colours.
    EXPECT_EQ(offBits, 1078u);
    EXPECT_EQ(size, 1078u + dib.ImageSize());
    EXPECT_EQ(file.GetLength(), size);
    file.Close();

    Dib back;
    ASSERT_TRUE(back.LoadFromFile("C:\\grey.bmp"));
    EXPECT_EQ(std::memcmp(back.GetInfo(), dib.GetInfo(), dib.InfoSize()), 0);
    EXPECT_EQ(std::memcmp(back.GetBits(), dib.GetBits(), dib.ImageSize()), 0);
}

TEST_F(DibFiles, TwoPicturesInOneFile) {
    Dib first(3, 3, 24), second(2, 2, 32);
    FillPattern(first, 1);
    FillPattern(second, 2);
    {
        CFile file("C:\\two.bmp", CFile::modeCreate | CFile::modeWrite);
        first.Save(file);
        second.Save(file);
    }
    CFile file("C:\\two.bmp", CFile::modeRead);
    Dib skip, pic;
    // Skipping has to stop exactly at the second picture's file header, or the load that follows
    // would start in the wrong place. The first picture takes 54 + 36 = 90 bytes.
    ASSERT_TRUE(skip.SkipBitmap(file));
    EXPECT_TRUE(skip.IsEmpty());
    ASSERT_TRUE(pic.LoadFromFile(file));
    EXPECT_EQ(pic.BitCount(), 32);
    EXPECT_EQ(std::memcmp(pic.GetBits(), second.GetBits(), second.ImageSize()), 0);
    EXPECT_EQ(file.GetPosition(), file.GetLength());  // nothing read beyond the picture
}

TEST_F(DibFiles, NotABitmapLeavesThePictureEmpty) {
    {
        CFile file("C:\\text.bmp", CFile::modeCreate | CFile::modeWrite);
        // These 35 bytes do not even fill the 54 of the two headers.
        file.Write("hello, this is not a picture at all", 35);
    }
    Dib dib(2, 2, 24);
    EXPECT_FALSE(dib.LoadFromFile("C:\\text.bmp"));
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_FALSE(dib.LoadFromFile("C:\\missing.bmp"));
}

TEST_F(DibFiles, ATruncatedFileFailsCleanly) {
    Dib dib(40, 40, 24);
    ASSERT_TRUE(dib.Save("C:\\full.bmp"));
    CFile in("C:\\full.bmp", CFile::modeRead);
    std::vector<BYTE> bytes(static_cast<size_t>(in.GetLength()));
    in.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    in.Close();
    {
        CFile out("C:\\cut.bmp", CFile::modeCreate | CFile::modeWrite);
        // Half of the 4854 bytes leaves both headers whole but only part of the 4800 bytes of
        // pixels, so the failure must come from the missing bits.
        out.Write(bytes.data(), static_cast<UINT>(bytes.size() / 2));
    }
    Dib back;
    EXPECT_FALSE(back.LoadFromFile("C:\\cut.bmp"));
    EXPECT_TRUE(back.IsEmpty());
}

}  // namespace

namespace {

// SkipBitmap has to check the size it works out from the header before moving on. In the first
// case a row is 2^30 * 8 = 2^33 bytes, and 2^31 rows make 2^64, which is 0 in 64-bit arithmetic.
TEST_F(DibFiles, APictureWhoseSizeCannotBeTrustedIsNotSkipped) {
    struct Case {
        const char* what;
        LONG width, height;
        WORD bits;
        DWORD compression, sizeImage;
    };
    const Case cases[] = {
        {"rows that wrap to nothing", 1 << 30, INT_MIN, 64, BI_RGB, 0},
        {"widest, tallest, deepest", INT_MAX, INT_MAX, 0xFFFF, BI_RGB, 0},
        {"more rows than the file holds", 100, 100, 24, BI_RGB, 0},
        {"a compressed image of 4 GB", 10, 10, 8, BI_RLE8, 0xFFFFFFFF},
    };
    Dib small(2, 2, 24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CFile out("C:\\skip.bmp", CFile::modeCreate | CFile::modeWrite);
            BITMAPFILEHEADER fh = {0x4D42, 54, 0, 0, 54};
            BITMAPINFOHEADER h = Header(2, 2, 24);
            h.biWidth = c.width;
            h.biHeight = c.height;
            h.biBitCount = c.bits;
            h.biCompression = c.compression;
            h.biSizeImage = c.sizeImage;
            out.Write(&fh, 14);
            out.Write(&h, 40);
            // A good bitmap follows directly, so a size wrapped to 0 would land right on it and
            // look like a successful skip. The file is only 54 + 70 = 124 bytes long, far short of
            // the 30000 that the 100 x 100 case claims.
            small.Save(out);
        }
        CFile in("C:\\skip.bmp", CFile::modeRead);
        Dib skip;
        EXPECT_FALSE(skip.SkipBitmap(in));
    }
}

// Runs each stored input of the bmp target, so a file added to that folder is tested without a
// change here, provided that it is one that must fail to load.
TEST_F(DibFiles, StoredHostileBitmapsFailCleanly) {
    for (const auto& input : corpus_kit::Inputs("bmp")) {
        SCOPED_TRACE(input.filename().string());
        std::vector<BYTE> bytes = corpus_kit::Bytes(input);
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        Dib dib;
        EXPECT_FALSE(dib.LoadFromFile(file));
        EXPECT_TRUE(dib.IsEmpty());
        // The load has moved the first file's position, so the skip gets a fresh one. Its result
        // is left open: an input that cannot be loaded may still be skippable, and the call only
        // has to come back.
        CMemFile again(bytes.data(), static_cast<UINT>(bytes.size()));
        dib.SkipBitmap(again);
    }
}

}  // namespace
