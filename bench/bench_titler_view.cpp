// The title's window: a finished 720x576 render shown in a 1024x768 client at the output raster
// (the view's conversion by the transformer) beside libswscale's bilinear scale of the same
// frame; and the scroll extent of a 5,000-letter crawl, as each keystroke asks for it, beside a
// plain loop over the same letters' boxes. Alternating rounds, processor time, medians.
#include <afx.h>

#include <algorithm>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "app/TARSO_APP.h"
#include "bench_kit.h"
#include "imaging/D4MATRIX.h"
#include "imaging/FBOX.h"
#include "imaging/FBUF.h"
#include "imaging/TRANSFORMER.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/LOOK.h"
#include "render/RASTER.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"

namespace {

constexpr int kRounds = 7;

// Fills the frame with an opaque pattern that differs from pixel to pixel. The masks keep each
// channel within its eight bits: at (100, 50) the parts are 700 & 255 = 188, 150 and 150, giving
// 0xFFBC9696.
void Frame(FBUF& f) {
    for (int y = 0; y < f.Height(); y++)
        for (int x = 0; x < f.Width(); x++)
            f.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>((x * 7) & 0xFF) << 16 |
                                 static_cast<uint32_t>((y * 3) & 0xFF) << 8 | static_cast<uint32_t>((x + y) & 0xFF));
}

void CompareConversion() {
    FBUF source(720, 576), shown(1024, 768);
    Frame(source);
    const RECT from = {0, 0, 720, 576}, to = {0, 0, 1024, 768};
    D4MATRIX m;
    // Stretches by 1024/720 = 1.42 across and 768/576 = 1.33 down.
    m.SetRectMapping(from, to);
    // The view's conversion: filter 0 in idle slices, clipped to the pending area (all of it).
    auto ours = [&] {
        // A new transformer for each call, so its setup counts in the time; Run is repeated until
        // it returns zero.
        TRANSFORMER conversion(&source, &shown, &m, 0, 0, &to, &rgba_clear);
        while (conversion.Run()) {
        }
    };
    // BGRA is how a 0xAARRGGBB pixel lies in little-endian memory. The context is made once,
    // outside the timing.
    SwsContext* ctx = sws_getContext(720, 576, AV_PIX_FMT_BGRA, 1024, 768, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    std::vector<uint8_t> out(1024 * 768 * 4);
    std::vector<uint8_t> in(720 * 576 * 4);
    // Copied row by row through Row, so nothing is assumed about how the buffer spaces its rows;
    // the copy is packed at 2,880 bytes a row, the stride given to sws_scale.
    for (int y = 0; y < 576; y++)
        std::copy(source.Row(y), source.Row(y) + 720 * 4, in.begin() + y * 720 * 4);
    auto theirs = [&] {
        const uint8_t* src[1] = {in.data()};
        const int srcStride[1] = {720 * 4};
        uint8_t* dst[1] = {out.data()};
        const int dstStride[1] = {1024 * 4};
        // The whole frame goes in as one slice, from row 0 and 576 rows high.
        sws_scale(ctx, src, srcStride, 0, 576, dst, dstStride);
    };
    // The same conversion made at once with the bilinear filter (when the display buffer is made).
    auto bilinear = [&] { TRANSFORMER(&source, &shown, &m, 1, 4, &to, &rgba_clear); };
    std::vector<double> a, b, c;
    for (int r = 0; r < kRounds; r++) {
        a.push_back(bench_kit::SecondsPerCall(ours));
        b.push_back(bench_kit::SecondsPerCall(theirs));
        c.push_back(bench_kit::SecondsPerCall(bilinear));
    }
    // Freed only after the last round, since the lambda uses the context in each of them.
    sws_freeContext(ctx);
    const double ma = bench_kit::Median(a), mb = bench_kit::Median(b), mc = bench_kit::Median(c);
    std::printf("tvres display 720x576 -> 1024x768: transformer in slices %.3f ms (ratio %.2f), at once bilinear %.3f ms "
                "(ratio %.2f), libswscale bilinear %.3f ms (goal <= 3)\n",
                ma * 1e3, ma / mb, mc * 1e3, mc / mb, mb * 1e3);
}

void CompareCrawlExtent() {
    CANVAS::Current().Set(6.0, 4.0 / 3.0);
    ComputeOutputRaster(720, 576, 4.0 / 3.0);
    KGEN_DOC doc;
    doc.ResetContents();
    KVAL* made = eval_command_text("font");
    // Without a value, or with one that is no FONT, the field is made with a null font.
    FONT* font = made ? dynamic_cast<FONT*>(made->Object()) : nullptr;
    KPTR<FIELD> field(new FIELD(nullptr, nullptr, nullptr, font, nullptr, nullptr, 1, 1, 4.0, 0, 1, "", 0, 0.0, 0, 1,
                                0, 0));
    doc.GetRoot()->AttachChild(field, 'e');
    // Taken once, before the loop, as the fixed place at which all 5,000 letters are inserted.
    LETTER* end = field->GetFirstLetter(TRUE);
    for (int i = 0; i < 5000; i++) {
        // Six letters, then a space: i = 6 and 13 are spaces, and there are 714 in all. The
        // letters go by i % 26, so i = 27 gives b.
        KPTR<LETTER> letter(new LETTER(i % 7 == 6 ? ' ' : 'a' + i % 26, nullptr, nullptr, 0, 0, 1));
        FIELD::InsertLetter(letter, end, 1);
    }
    doc.m_scrollFlags = 2;
    doc.SetRedrawLevel(3);
    // The nodes are brought up to date before the timing, so the rounds measure asking for the
    // extent and not the first layout.
    doc.UpdateNodes();
    // Gathered beforehand so that the plain loop does not pay for walking the tree; the printed
    // count is the number of letters this walk finds.
    std::vector<LETTER*> letters;
    for (KNODE* n = doc.GetRoot(); n; n = n->Step('n', FALSE))
        if (auto* l = dynamic_cast<LETTER*>(n))
            letters.push_back(l);
    // Both sides add their results here and the last printf tests the sum, so the compiler cannot
    // drop the work as unused.
    double sink = 0;
    auto ours = [&] { sink += doc.GetScrollExtent().right; };
    auto plain = [&] {
        // Starting values beyond any real box, so the first letter replaces both.
        double left = 1e300, right = -1e300;
        for (LETTER* l : letters) {
            WRECT box;
            l->GetWorldLayoutBox(box);
            left = std::min(left, box.left);
            right = std::max(right, box.right);
        }
        sink += right - left;
    };
    std::vector<double> a, b;
    for (int r = 0; r < kRounds; r++) {
        a.push_back(bench_kit::SecondsPerCall(ours));
        b.push_back(bench_kit::SecondsPerCall(plain));
    }
    const double ma = bench_kit::Median(a), mb = bench_kit::Median(b);
    std::printf("crawl extent of %zu letters: %.1f us, plain loop over their boxes %.1f us, ratio %.2f (goal <= 3)%s\n",
                letters.size(), ma * 1e6, mb * 1e6, ma / mb, sink == 0 ? " " : "");
}

}  // namespace

int main() {
    bench_kit::TempRoot root;
    // Has to come before CompareCrawlExtent, which evaluates a font command.
    TarsoRegisterKClasses();
    CompareConversion();
    CompareCrawlExtent();
    return 0;
}
