// A line of text in two faces, each letter's outline from the installed fonts taken through the
// scan converter, the filter and a coverage array, composed into a 720 x 576 frame buffer and kept
// as a screenshot.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <kavlo/TempRoot.h>
#include <plat/Display.h>

#include <string>

#include "app/GLYPH_EXCEPTION.h"

#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/GLYPH_RASTER.h"
#include "imaging/PIXARR.h"
#include "imaging/POLYDATA.h"
#include "imaging/RESAMPLE_FILTER.h"
#include "imaging/SCAN_CONVERT.h"
#include "imaging/XSHELL.h"
#include "lang/KPTR.h"
#include "render/RASTER.h"

namespace {

// Sets the text at (x, baseline) in the face at size pixels an em; answers the pen's end.
int SetText(FBUF& frame, const char* face, const std::string& text, int x, int baseline, double size, uint32_t colour,
            int* covered) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont font;
    font.CreateFont(-2048, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                    ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
    CFont* old = dc.SelectObject(&font);
    const double s = size / 2048;
    D4MATRIX m;
    m.SetScale(s, -s, 1);  // outlines have y up, frame buffers y down
    double pen = x;
    for (char ch : text) {
        const int code = static_cast<unsigned char>(ch);
        int advance = 0;
        dc.GetCharWidth(static_cast<UINT>(code), static_cast<UINT>(code), &advance);
        KPTR<POLYDATA> outline = new POLYDATA(&dc, code);
        if (outline->count > 0) {
            D2POINT pin;
            KPTR<XSHELL> shell = build_xshell(*outline, pin, 4, m);
            apply_nonzero_winding(*shell);
            COVERAGE_IMAGE image;
            PrepareCoverageImage(image, shell->box.right, shell->line_count, shell->pin.x, shell->pin.y, 1.0);
            FILTER_PASS pass;
            while (!FilterGlyph(*shell, image.rows.data(), image.row_count, image.row_length, image.phase,
                                FILTER_MEDIUM, 0, 0, pass)) {
            }
            KPTR<PIXARR> letter = new PIXARR(FALSE, image.row_length, image.row_count, RASTER::Current());
            letter->origin_x = image.origin.x;
            letter->origin_y = image.origin.y;
            EncodeCoverageRows(letter, image.row_count, image.row_length, image.rows.data(), 1);
            const int left = static_cast<int>(pen + 0.5) - letter->origin_x, top = baseline - letter->origin_y;
            RECT at{left, top, left + letter->Width(), top + letter->Height()};
            letter->MonoComposeFbuf(&frame, colour, &at);
            (*covered)++;
        }
        pen += advance * s;
    }
    dc.SelectObject(old);
    return static_cast<int>(pen);
}

TEST(TextRaster, TwoFacesIntoAFrameBuffer) {
    RASTER::Current().SetSize(720, 576, 4.0 / 3.0);
    KPTR<FBUF> frame = new FBUF(720, 576);
    frame->Fill(0xFF202850u);
    int letters = 0;
    const int end1 = SetText(*frame, "Liberation Serif", "Title Designer", 60, 220, 72, 0xFFFFFFFFu, &letters);
    const int end2 = SetText(*frame, "DejaVu Sans", "Shells & Filters", 60, 380, 64, 0xFFF0C040u, &letters);
    EXPECT_EQ(letters, 27);  // every letter but the spaces
    EXPECT_GT(end1, 300);
    EXPECT_GT(end2, 300);
    // Inside the stem of the first "T" (x about 60 + 0.3 em), and the sky above the line.
    int lit = 0;
    for (int x = 60; x < 110; x++)
        lit += (frame->GetPixel(x, 200) & 0xFF) > 0xC0;
    EXPECT_GT(lit, 3);
    EXPECT_EQ(frame->GetPixel(400, 100), 0xFF202850u);
    // Anti-aliased edges: values between the background and the text colour.
    int between = 0;
    for (int x = 60; x < end1; x++) {
        const uint32_t b = frame->GetPixel(x, 200) & 0xFF;
        between += b > 0x60 && b < 0xE0;
    }
    EXPECT_GT(between, 4);

    HDC screen = ::GetDC(nullptr);
    ASSERT_TRUE(screen);
    RECT area{0, 0, 720, 576};
    frame->SetDIBitsToDevice(screen, &area);
    ::ReleaseDC(nullptr, screen);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_text_two_faces"), &area));
}

// Every printable letter of two installed faces in their four styles, from 6 to 60 pixels an em on
// square and narrow pixels, converts to crossings that pair on every line after the fill rule.
// Among what this once failed on: "6" and "@" upright, the bold italic "o" (contours whose first
// points lie on neighbouring lines).
TEST(TextRaster, EveryLetterConvertsToPairedCrossings) {
    std::string failed;
    for (const char* face : {"Arial", "Times New Roman"})
        for (int style = 0; style < 4; style++) {
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            CFont font;
            font.CreateFont(-2048, 0, 0, 0, (style & 1) ? FW_BOLD : FW_NORMAL, (style & 2) ? TRUE : FALSE, FALSE,
                            FALSE, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                            DEFAULT_PITCH, face);
            CFont* old = dc.SelectObject(&font);
            for (int code = '!'; code <= '~'; code++) {
                KPTR<POLYDATA> outline = new POLYDATA(&dc, code);
                ASSERT_GT(outline->count, 0) << face << " " << char(code);
                for (int size = 6; size <= 60; size++)
                    for (double narrow : {1.0, 0.9}) {
                        D4MATRIX m;
                        m.SetScale(size * narrow / 2048, -size / 2048.0, 1);
                        D2POINT pin;
                        try {
                            KPTR<XSHELL> shell = build_xshell(*outline, pin, 4, m);
                            apply_nonzero_winding(*shell);
                            check_xshell_pairs(*shell);
                        } catch (GLYPH_EXCEPTION* e) {
                            e->Delete();
                            failed += std::string(" ") + face + "/" + std::to_string(style) + "/" + char(code) +
                                      "@" + std::to_string(size);
                        }
                    }
            }
            dc.SelectObject(old);
        }
    EXPECT_EQ(failed, "");
}

}  // namespace
