// Pictures on GDI DIB sections: the 0xCD fill, colour tables in header and section, run-length and
// 4-bit pictures, palette matching and its index walk, the drawing context, resources through a
// section.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <afxwin.h>

#include "kavlo/TempRoot.h"
#include "content/MediaFile.h"
#include "model/Dib.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"
#include "model/DrawDib.h"
#include "model/FileDib.h"
#include "model/RefPtr.h"
#include "shell/MessageLog.h"
#include "shell/ResourceLibraries.h"
#include "shell/XPalette.h"
#include "shell/ZandorApp.h"

namespace {

// A packed picture in memory: header, colour table, data.
struct Packed {
    // Pictures built on Info() refer to this buffer, so a Packed has to stay alive as long as they
    // are in use.
    std::vector<BYTE> block;
    Packed(int width, int height, int bitCount, DWORD compression, const std::vector<RGBQUAD>& colours,
           const std::vector<BYTE>& data) {
        // The data size and the colour count go into the header because the tests pass NULL for
        // the data: the picture then has to find its pixels behind a table of just that many
        // colours, and know where encoded data end.
        BITMAPINFOHEADER h = {40, width, height, 1, WORD(bitCount), compression, DWORD(data.size()), 0, 0,
                              DWORD(colours.size()), 0};
        block.resize(40 + 4 * colours.size() + data.size());
        std::memcpy(block.data(), &h, 40);
        std::memcpy(block.data() + 40, colours.data(), 4 * colours.size());
        std::memcpy(block.data() + 40 + 4 * colours.size(), data.data(), data.size());
    }
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(block.data()); }
};

// Takes the channels in the usual order and stores them as RGBQUAD does, blue first.
RGBQUAD Rgb(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

class DibSectionTest : public ::testing::Test {
protected:
    // Tests point the application at a palette on their own stack. That palette is already gone
    // when the fixture is destroyed, so the pointer is cleared here, before app itself is torn
    // down.
    ~DibSectionTest() override { app.m_pPalette = NULL; }
    // Declared before app, so the temporary root is in place when the application is constructed
    // and outlasts it.
    kavlo::test::TempRoot root;
    ZandorApp app;
};

TEST_F(DibSectionTest, NewSectionsHold0xCD) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        DibSection section(7, 5, bits);
        ASSERT_NE(section.GetBitmap(), nullptr);
        ASSERT_NE(section.GetBits(), nullptr);
        // The pixels belong to the GDI section and go away with the bitmap, while the header is
        // the picture's own memory.
        EXPECT_FALSE(section.OwnsBits());
        EXPECT_TRUE(section.OwnsHeader());
        const BYTE* p = section.GetBits();
        // ImageSize covers the padding at the end of each row too, so those bytes must hold 0xCD
        // as well.
        for (DWORD i = 0; i < section.ImageSize(); ++i)
            ASSERT_EQ(p[i], 0xCD) << i;
    }
    // palette indices: the table holds 0, 1, 2 ... as 16-bit words
    DibSection indexed(4, -4, 8, TRUE);
    ASSERT_NE(indexed.GetBitmap(), nullptr);
    EXPECT_EQ(indexed.GetColorUse(), UINT(DIB_PAL_COLORS));
    const WORD* indices = reinterpret_cast<const WORD*>(indexed.GetColors());
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[200], 200);
    // a section that cannot be made leaves the picture empty
    DibSection bad(0, 5, 24);
    EXPECT_EQ(bad.GetBitmap(), nullptr);
    EXPECT_TRUE(bad.IsEmpty());
}

TEST_F(DibSectionTest, ColorRampReachesHeaderAndSection) {
    DibSection section(4, 4, 8);
    // The colours exist twice, in the picture's header and inside the GDI section, and both must
    // change together; otherwise reading pixels and drawing them would show different colours.
    section.SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(section.GetColors()[100].rgbGreen, 100);
    RGBQUAD gdi[256] = {};
    {
        // GetDIBColorTable reads from the section selected into a device context, which is what
        // this object provides for the length of the block.
        DibSectionDC dc(section);
        ASSERT_EQ(GetDIBColorTable(dc.GetSafeHdc(), 0, 256, gdi), 256u);
    }
    EXPECT_EQ(gdi[100].rgbRed, 100);
    EXPECT_EQ(gdi[255].rgbBlue, 255);
}

TEST_F(DibSectionTest, RunLengthPicturesComeOutExpandedWithTheirColours) {
    std::vector<RGBQUAD> colours = {Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)};
    // 4 x 2, bottom row first: RLE8 "1 1 2 2" / "3 3 3 3"
    Packed rle8(4, 2, 8, BI_RLE8, colours, {2, 1, 2, 2, 0, 0, 4, 3, 0, 1});
    // NULL stands for data that follow the colour table directly.
    Dib picture8(rle8.Info(), NULL);
    DibSection section;
    // GDI makes no section from run-length data, so the rows are expanded and the result is plain
    // BI_RGB. FALSE keeps the picture's own colours instead of mapping them to the program
    // palette.
    ASSERT_TRUE(section.Create(picture8, FALSE));
    EXPECT_EQ(section.BitCount(), 8);
    EXPECT_EQ(section.Compression(), DWORD(BI_RGB));
    EXPECT_EQ(section.GetPixel(0, 1), 1u);  // y counts from the top
    EXPECT_EQ(section.GetPixel(3, 1), 2u);
    EXPECT_EQ(section.GetPixel(0, 0), 3u);
    EXPECT_EQ(section.GetColors()[1].rgbRed, 255);
    EXPECT_EQ(section.GetColors()[3].rgbBlue, 255);

    // RLE4: a 4-bit picture becomes an 8-bit section with the same colours
    Packed rle4(4, 1, 4, BI_RLE4, colours, {4, 0x12, 0, 1});
    Dib picture4(rle4.Info(), NULL);
    // The same section is created a second time; the new picture replaces the old one.
    ASSERT_TRUE(section.Create(picture4, FALSE));
    EXPECT_EQ(section.BitCount(), 8);
    EXPECT_EQ(section.GetPixel(0, 0), 1u);
    EXPECT_EQ(section.GetPixel(1, 0), 2u);
    EXPECT_EQ(section.GetPixel(2, 0), 1u);
    EXPECT_EQ(section.GetColors()[2].rgbGreen, 255);
}

TEST_F(DibSectionTest, MappingToTheProgramPalette) {
    // program palette: grey ramp, so colour (v, v, v) is entry v
    XPalette palette;
    ASSERT_TRUE(palette.CreateGreyRamp(0));
    // The mapping takes its target colours from the application's palette, so this has to be set
    // before Create is called with TRUE.
    app.m_pPalette = &palette;
    std::vector<RGBQUAD> colours = {Rgb(200, 200, 200), Rgb(7, 7, 7), Rgb(255, 255, 255)};
    // The nibbles 0, 1, 2 are the three pixels and the rest pads the row to four bytes. The height
    // of -1 stores the single row top-down.
    Packed plain(3, -1, 4, BI_RGB, colours, {0x01, 0x20, 0, 0});
    Dib picture(plain.Info(), NULL);
    DibSection section;
    ASSERT_TRUE(section.Create(picture, TRUE));
    EXPECT_EQ(section.BitCount(), 8);
    EXPECT_EQ(section.GetColorUse(), UINT(DIB_PAL_COLORS));
    // The pixels no longer hold the picture's indices but those of the matching palette entries:
    // index 0 was grey 200 and becomes 200, index 1 was grey 7 and becomes 7.
    EXPECT_EQ(section.GetPixel(0, 0), 200u);
    EXPECT_EQ(section.GetPixel(1, 0), 7u);
    EXPECT_EQ(section.GetPixel(2, 0), 255u);
    // Since the pixels are palette indices already, the table maps each number to itself.
    const WORD* indices = reinterpret_cast<const WORD*>(section.GetColors());
    EXPECT_EQ(indices[5], 5);
}

TEST_F(DibSectionTest, ConvertIndicesWalksRunLengthData) {
    // an RLE8 picture over foreign memory: run, end of line, delta, absolute run (odd, padded), end
    std::vector<BYTE> data = {3, 1, 0, 0, 0, 2, 1, 0, 0, 3, 1, 2, 1, 0, 0, 1};
    Packed rle(4, 3, 8, BI_RLE8, std::vector<RGBQUAD>(4, Rgb(0, 0, 0)), data);
    DibSection picture(rle.Info(), NULL);
    BYTE map[256];
    for (int i = 0; i < 256; ++i)
        map[i] = BYTE(i + 10);
    // The walk has to tell colour bytes from control bytes, since changing a count, an escape or a
    // delta would ruin the stream. The run 3, 1 becomes 3, 11. The delta 0, 2, 1, 0 stays as it
    // is. In the absolute run 1, 2, 1 becomes 11, 12, 11, while its padding byte keeps 0.
    picture.ConvertIndices(map);
    const BYTE* out = picture.GetBits();
    const BYTE want[] = {3, 11, 0, 0, 0, 2, 1, 0, 0, 3, 11, 12, 11, 0, 0, 1};
    EXPECT_EQ(std::memcmp(out, want, sizeof want), 0);
    // plain data: every byte below the colour count
    Packed flat(4, 1, 8, BI_RGB, std::vector<RGBQUAD>(3, Rgb(0, 0, 0)), {0, 2, 3, 200});
    DibSection plain(flat.Info(), NULL);
    plain.ConvertIndices(map);
    const BYTE flatWant[] = {10, 12, 3, 200};
    EXPECT_EQ(std::memcmp(plain.GetBits(), flatWant, 4), 0);
}

TEST_F(DibSectionTest, DrawingContextReturnsTheSection) {
    DibSection section(8, 8, 24);
    HBITMAP bitmap = section.GetBitmap();
    {
        // The context holds the section's own bitmap, so drawing into it changes the section's
        // pixels directly, without a copy back.
        DibSectionDC dc(section);
        EXPECT_EQ(GetCurrentObject(dc.GetSafeHdc(), OBJ_BITMAP), bitmap);
        CRect all(0, 0, 8, 8);
        dc.FillSolidRect(&all, RGB(10, 20, 30));
        EXPECT_TRUE(dc.PtVisible(3, 3));
    }
    EXPECT_EQ(section.GetPixel(4, 4), DWORD(RGB(10, 20, 30)));
    // the section is free again
    HDC other = CreateCompatibleDC(NULL);
    // A bitmap can be selected into one device context at a time. SelectObject would answer NULL
    // here if the drawing context had kept the section.
    HGDIOBJ old = SelectObject(other, bitmap);
    EXPECT_NE(old, nullptr);
    // The old bitmap goes back before the context is deleted, so that the section's bitmap is not
    // left selected.
    SelectObject(other, old);
    DeleteDC(other);
}

TEST_F(DibSectionTest, DrawDibDrawsIntoAMemoryContext) {
    DibSection canvas(4, 4, 24);
    Dib picture(2, 2, 24);  // bottom-up
    picture.Set(RGB(200, 0, 0));
    // The one pixel of another colour shows whether the bottom-up picture is drawn the right way
    // up: its top right corner must land on canvas pixel (2, 1).
    picture.SetPixel(1, 0, RGB(0, 0, 200));  // top right
    DrawDib drawer;
    ASSERT_NE(drawer.GetHandle(), nullptr);
    // The failed draw further down must leave a trace, and this log is where the test looks for
    // it.
    MessageLog log("C:\\Message.log");
    {
        DibSectionDC dc(canvas);
        CRect all(0, 0, 4, 4);
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        EXPECT_TRUE(drawer.Draw(&dc, CRect(1, 1, 3, 3), picture.GetHeader(), picture.GetBits(), CRect(0, 0, 2, 2), 0));
    }
    // A box frame is decoded through the installed codec.
    {
        DibSection boxCanvas(4, 4, 24);
        DibSectionDC dc(boxCanvas);
        Dib frame;
        ASSERT_TRUE(frame.CreateForFormat(Dib::FormatVmra));
        EXPECT_TRUE(drawer.Draw(&dc, CRect(0, 0, 4, 4), frame.GetHeader(), frame.GetBits(), CRect(0, 0, 160, 120), 0));
        // A frame of no format at all is refused, with a trace.
        BITMAPINFOHEADER none = *frame.GetHeader();
        none.biCompression = MAKEFOURCC('n', 'o', 'n', 'e');
        EXPECT_FALSE(drawer.Draw(&dc, CRect(0, 0, 4, 4), &none, frame.GetBits(), CRect(0, 0, 160, 120), 0));
    }
    EXPECT_EQ(canvas.GetPixel(0, 0), DWORD(RGB(255, 255, 255)));
    EXPECT_EQ(canvas.GetPixel(1, 1), DWORD(RGB(200, 0, 0)));
    EXPECT_EQ(canvas.GetPixel(2, 1), DWORD(RGB(0, 0, 200)));
    EXPECT_EQ(canvas.GetPixel(2, 2), DWORD(RGB(200, 0, 0)));
    EXPECT_EQ(canvas.GetPixel(3, 3), DWORD(RGB(255, 255, 255)));
    // The log object is still alive at this point, so the message must have reached the file by
    // itself and not wait for the log to close. The C: drive of the test is the drive_c directory
    // under the temporary root.
    std::ifstream in(root.Linux("drive_c/Message.log"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("DrawDibDraw failed"), std::string::npos) << text;
}

TEST_F(DibSectionTest, TakeOverMovesTheSection) {
    DibSection first(4, 4, 24), second;
    HBITMAP bitmap = first.GetBitmap();
    BYTE* bits = first.GetBits();
    // The bitmap handle and the pixel address move unchanged, with no copy. The source must end up
    // empty, or both objects would delete the same bitmap.
    second.TakeOver(first);
    EXPECT_EQ(second.GetBitmap(), bitmap);
    EXPECT_EQ(second.GetBits(), bits);
    EXPECT_EQ(first.GetBitmap(), nullptr);
    EXPECT_TRUE(first.IsEmpty());
}

TEST_F(DibSectionTest, FilesAndMediaFiles) {
    Dib picture(5, 3, 24);
    picture.Set(RGB(1, 2, 3));
    ASSERT_TRUE(picture.Save("C:\\picture.bmp"));
    DibSection section;
    ASSERT_TRUE(section.LoadFromFile("C:\\picture.bmp"));
    EXPECT_NE(section.GetBitmap(), nullptr);
    EXPECT_EQ(section.Width(), 5);
    EXPECT_EQ(section.GetPixel(4, 2), DWORD(RGB(1, 2, 3)));
    EXPECT_FALSE(section.LoadFromFile("C:\\missing.bmp"));

    // the media file answers for the frame; the section is made either way
    MediaFile media;
    CRect rect(0, 0, 6, 4);
    // No file was opened in this object, so no frame can be read and the answer is FALSE. The old
    // 5 x 3 picture is nevertheless replaced by a 24-bit section of the rectangle's size, so FALSE
    // does not mean that the section is unchanged.
    EXPECT_FALSE(section.LoadFromMediaFile(media, Timecode(10), rect));
    EXPECT_EQ(section.BitCount(), 24);
    EXPECT_EQ(section.Width(), 6);
}

TEST_F(DibSectionTest, ResourceThroughASection) {
    ResourceLibraries libraries;
    // The application holds a plain pointer to this local object. It is needed before the first
    // resource is loaded and is cleared at the end of the test, because the fixture resets just
    // the palette.
    app.m_pResourceLibraries = &libraries;
    // "PALETTE" is in the common library: found through the editor's chain of libraries
    XPalette palette;
    ASSERT_TRUE(palette.LoadFromResource("PALETTE"));
    app.m_pPalette = &palette;
    EXPECT_EQ(Dib::ProgramPalette(), &palette);

    Dib original;
    ASSERT_TRUE(original.LoadResource("PALETTE"));
    Dib mapped;
    // TRUE maps the pixels to the program palette. That palette was loaded from the same resource,
    // so an exact match exists for each colour and the comparison below can ask for equality.
    ASSERT_TRUE(mapped.LoadResource("PALETTE", TRUE));
    EXPECT_EQ(mapped.BitCount(), 8);
    EXPECT_EQ(mapped.GetColorUse(), UINT(DIB_PAL_COLORS));
    EXPECT_TRUE(mapped.OwnsHeader());
    // every pixel is the palette entry nearest its colour: its own colour
    for (int y = 0; y < original.Height(); ++y)
        for (int x = 0; x < original.Width(); ++x) {
            // The original pixel is looked up in the picture's own table and the mapped one in the
            // palette. Comparing colours, not indices, allows for a colour that occurs twice in
            // the palette.
            const RGBQUAD& c = original.GetColors()[original.GetPixel(x, y)];
            PALETTEENTRY e;
            palette.GetPaletteEntries(mapped.GetPixel(x, y), 1, &e);
            ASSERT_TRUE(e.peRed == c.rgbRed && e.peGreen == c.rgbGreen && e.peBlue == c.rgbBlue) << x << "," << y;
        }
    app.m_pResourceLibraries = NULL;
}

TEST_F(DibSectionTest, StoredUnderTheirOwnClassesWithSchema2) {
    DibSection section(3, 2, 24);
    section.Set(RGB(9, 8, 7));
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store);
        // WriteObject stores the class along with the data, which lets ReadObject create the right
        // type again. Leaving the block destroys the archive and flushes it into the file before
        // the file is rewound.
        ar.WriteObject(&section);
        // This picture is built over the section's header and pixels, so the section has to
        // outlive it.
        FileDib file(section.GetInfo(), section.GetBits());
        ar.WriteObject(&file);
    }
    memory.SeekToBegin();
    CArchive ar(&memory, CArchive::load);
    // Dib is the base class to be accepted; the object created is of the class named in the
    // archive, which the casts below confirm. The objects must be read in the order in which they
    // were written.
    RefPtr<RefObject> first(static_cast<RefObject*>(ar.ReadObject(RUNTIME_CLASS(Dib))));
    RefPtr<RefObject> second(static_cast<RefObject*>(ar.ReadObject(RUNTIME_CLASS(Dib))));
    auto* loaded = dynamic_cast<DibSection*>(static_cast<RefObject*>(first));
    auto* loadedFile = dynamic_cast<FileDib*>(static_cast<RefObject*>(second));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loadedFile, nullptr);
    EXPECT_EQ(RUNTIME_CLASS(DibSection)->m_wSchema, 2u);
    EXPECT_EQ(RUNTIME_CLASS(FileDib)->m_wSchema, 2u);
    // a stored section comes back as a picture in plain memory
    EXPECT_EQ(loaded->GetBitmap(), nullptr);
    EXPECT_EQ(loaded->GetPixel(2, 1), DWORD(RGB(9, 8, 7)));
    EXPECT_EQ(loadedFile->GetPixel(0, 0), DWORD(RGB(9, 8, 7)));
}

}  // namespace
