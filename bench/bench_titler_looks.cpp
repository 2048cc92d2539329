// The title designer's looks: the ramp highlight band over a 720 x 576 frame buffer (direction 30,
// thickness 50) beside cairo painting the same band as a linear gradient into a 720 x 576
// surface; and glyph cache hits (an equal letter descriptor asked for again) with 1,000 and 5,000
// letters held, beside a hash-map LRU doing the same lookups. Medians of 7 alternating rounds.
#include <benchmark/benchmark.h>

#include <afx.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <list>
#include <random>
#include <unordered_map>
#include <vector>

#include "app/DEBUG_OPTIONS.h"
#include "app/TARSO_APP.h"
#include "bench_kit.h"
#include "imaging/FBUF.h"
#include "imaging/RESAMPLE_FILTER.h"
#include "lang/KPTR.h"
#include "render/GLYPH_DESC.h"
#include "render/GLYPH_DESC_LIST.h"
#include "render/GLYPH_MGR.h"
#include "render/KCOLOR.h"
#include "render/LOOK.h"
#include "render/RAMP_PAINTER.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "scene/FACE.h"
#include "scene/FONT.h"

namespace {

// The constructor runs during static initialisation, because g_registered is a namespace-scope
// object, so the K classes are registered before main starts and before a benchmark body can
// create K objects.
struct Registered {
    Registered() { TarsoRegisterKClasses(); }
};
const Registered g_registered;

constexpr int kW = 720, kH = 576;
// The line passes through the middle of the frame: 360 is half of 720 and 288 half of 576.
// CairoBand uses the thickness as the distance to each side of the line, not as the full width.
constexpr double kDirection = 30, kThickness = 50, kX = 360, kY = 288;
// CairoBand takes only the top byte from here, 0xDC or 220 / 255 as alpha. It repeats the lower
// bytes as 1.0, 240 and 200 in its colour stops, so a change of colour has to be made in both
// places.
constexpr uint32_t kColour = 0xDCFFF0C8u;

using bench_kit::Median;
using bench_kit::PerCall;

// ---- the highlight band ------------------------------------------------------------------------

struct Band {
    KPTR<FBUF> frame = new FBUF(kW, kH);
    POINT corners[4] = {{0, 0}, {kW - 1, 0}, {kW - 1, kH - 1}, {0, kH - 1}};
    Band() { frame->Fill(0xFF203050u); }
    void Paint() {
        // Constructing the painter is the whole operation; no method is called on it. The frame is
        // not refilled between calls, so each pass starts from the pixels the previous one left.
        RAMP_PAINTER painter(frame, 1, corners, kX, kY, kDirection, kThickness, kColour, TRUE);
        benchmark::DoNotOptimize(frame->GetBlock());
    }
};

// cairo: the same band as a linear gradient across the line, its stops the painter's Gaussian.
struct CairoBand {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_pattern_t* gradient = nullptr;
    CairoBand() {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0x50 / 255.0, 0x30 / 255.0, 0x20 / 255.0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // y runs downwards: the line's direction is (cos, -sin), its normal (sin, cos).
        const double r = kDirection * 3.14159265358979323846 / 180, nx = std::sin(r), ny = std::cos(r);
        // The gradient runs along the normal, 50 to each side of the line. For 30 degrees the
        // normal is (0.5, 0.866), so it goes from about (335, 244.7) to (385, 331.3), and offset
        // 0.5 falls on the line itself.
        gradient = cairo_pattern_create_linear(kX - nx * kThickness, kY - ny * kThickness, kX + nx * kThickness,
                                               kY + ny * kThickness);
        const double a = (kColour >> 24) / 255.0;
        // The 33 stops approximate the curve with straight pieces. Index -16 gives offset 0, 0
        // gives 0.5 and 16 gives 1; the weight depends on the distance alone, so -8 and 8 (offsets
        // 0.25 and 0.75) share one weight. Past both ends cairo's default padding repeats the end
        // stop.
        for (int i = -16; i <= 16; i++) {
            const double w = GaussianWeight(std::abs(i) / 16.0, 1.3);
            cairo_pattern_add_color_stop_rgba(gradient, (i + 16) / 32.0, 1.0, 240 / 255.0, 200 / 255.0, a * w);
        }
    }
    ~CairoBand() {
        cairo_pattern_destroy(gradient);
        cairo_surface_destroy(surface);
    }
    void Paint() {
        cairo_t* cr = cairo_create(surface);
        // The extents equal those of Band's corner points, 719 by 575, so cairo leaves the last
        // column and the last row unpainted.
        cairo_rectangle(cr, 0, 0, kW - 1, kH - 1);
        cairo_clip(cr);
        cairo_set_source(cr, gradient);
        cairo_paint(cr);
        cairo_destroy(cr);
        // The flush completes pending drawing before the pixels are read directly, so it belongs
        // to the measured work.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
};

void BM_HighlightBand(benchmark::State& state) {
    Band band;
    for (auto _ : state)
        band.Paint();
    state.counters["Mpixel/s"] = benchmark::Counter(double(kW) * kH * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HighlightBand)->Unit(benchmark::kMillisecond);

void BM_CairoLinearGradient(benchmark::State& state) {
    CairoBand band;
    for (auto _ : state)
        band.Paint();
    state.counters["Mpixel/s"] = benchmark::Counter(double(kW) * kH * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CairoLinearGradient)->Unit(benchmark::kMillisecond);

// ---- the glyph cache ---------------------------------------------------------------------------

// A letter: its character code decides, besides owner and raster.
class BENCH_LETTER : public GLYPH_DESC {
    DECLARE_DYNAMIC(BENCH_LETTER)
    DECLARE_KCLASS(BENCH_LETTER)
public:
    BENCH_LETTER(GLYPH_DESC_LIST* list, const RASTER& raster, int code)
        : GLYPH_DESC(KCLASS_RECORD(BENCH_LETTER), list, raster, 2), m_code(code) {}
    // The cast is unchecked, so other must be a BENCH_LETTER. The character code is compared
    // first, which rejects a different letter without running the base comparison.
    BOOL Matches(const GLYPH_DESC* other) const override {
        auto* o = static_cast<const BENCH_LETTER*>(other);
        return o->m_code == m_code && GLYPH_DESC::Matches(other);
    }
    // The key has to agree with Matches: descriptors that match must give equal keys. Adding the
    // code keeps that, since matching letters have equal codes, and separates letters whose base
    // keys are the same.
    uint64_t GetMatchKey() const override { return GLYPH_DESC::GetMatchKey() * 31 + uint64_t(m_code); }
    int m_code;
};
IMPLEMENT_DYNAMIC(BENCH_LETTER, GLYPH_DESC)
IMPLEMENT_KCLASS(BENCH_LETTER, "bnld")

RASTER Pal() {
    RASTER r;
    r.SetSize(720, 576, 4.0 / 3.0);
    return r;
}

// A font with a look of one white face, as letters are set.
KPTR<FONT> LetterFont() {
    KVAL result;
    kval_copy(eval_command_text("font typeface=\"DejaVu Sans\" size=0.5"), &result);
    KPTR<FONT> font = dynamic_cast<FONT*>(result.Object());
    KPTR<LOOK> look = new LOOK;
    look->AddDetail(new FACE(new KCOLOR(rgba_white), 0, 0, 10, 1));
    // The new look, with its single FACE detail, replaces whatever look the evaluated command gave
    // the font.
    font->m_look = look;
    return font;
}

// n letters of one font held by the manager, rendered; requests equal to each, asked in a shuffled
// order.
struct HeldLetters {
    // Members are initialised in this order, so the manager exists and is installed, through
    // previous, before LetterFont runs.
    GLYPH_MGR mgr;
    GLYPH_MGR* previous;
    KPTR<FONT> font = LetterFont();
    std::vector<KPTR<BENCH_LETTER>> requests;
    // Plain pointers as returned by ObtainGlyph, indexed by character code like requests. They are
    // not used after the destructor flushes the manager.
    std::vector<GLYPH_DESC*> held;
    std::vector<int> order;
    // Hit and HeldHit share this cursor, so one continues in the order where the other stopped.
    size_t next = 0;

    explicit HeldLetters(int n) : previous(SetGlyphMgr(&mgr)) {
        GetDebugOptions()->cache_size = 1000;
        for (int code = 0; code < n; code++) {
            KPTR<BENCH_LETTER> letter = new BENCH_LETTER(font, Pal(), code);
            auto* glyph = new GLYPH;
            // The glyph is marked complete and given its size by hand, so no drawing is needed to
            // fill the cache.
            glyph->m_complete = 1;
            glyph->m_size = 1000;
            letter->SetGlyph(glyph);
            held.push_back(mgr.ObtainGlyph(letter));
            // A second object with the same font, raster and code: Hit therefore asks with a
            // descriptor that is equal to the held one but not identical to it.
            requests.push_back(new BENCH_LETTER(font, Pal(), code));
            order.push_back(code);
        }
        // The fixed seed gives the same order on each run for a given n, and HashLru walks this
        // same order.
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
    }
    // The requests are released first, then the manager is flushed while still installed, and only
    // then does the previous manager return.
    ~HeldLetters() {
        requests.clear();
        mgr.Flush();
        SetGlyphMgr(previous);
    }
    // An equal request for the next letter.
    void Hit() {
        benchmark::DoNotOptimize(mgr.ObtainGlyph(requests[size_t(order[next])]));
        next = next + 1 == order.size() ? 0 : next + 1;
    }
    // The descriptor the letter already holds.
    void HeldHit() {
        benchmark::DoNotOptimize(mgr.ObtainGlyph(held[size_t(order[next])]));
        next = next + 1 == order.size() ? 0 : next + 1;
    }
};

// The same lookups through a hash map into a most-recently-used list: the key (owner, character
// code, raster) read from the same request descriptors.
struct HashLru {
    struct Key {
        const KOBJ* owner;
        int code, width, height;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        // The raster is packed into one number, so 720 x 576 adds 720 * 65536 + 576 = 47186496.
        // Width and height stay apart as long as the height is below 65536.
        size_t operator()(const Key& k) const {
            return std::hash<uint64_t>()((reinterpret_cast<uintptr_t>(k.owner) * 31 + uint32_t(k.code)) * 31 +
                                         (uint64_t(uint32_t(k.width)) << 16 | uint32_t(k.height)));
        }
    };
    struct Entry {
        Key key;
        int size;
    };
    // Only a reference is kept, so the HeldLetters must outlive this object; callers declare it
    // first.
    const HeldLetters& letters;
    std::list<Entry> lru;
    // The stored iterators stay valid when splice moves an entry, so a hit never has to update the
    // map.
    std::unordered_map<Key, std::list<Entry>::iterator, Hash> index;
    size_t next = 0;

    static Key KeyOf(const BENCH_LETTER& l) { return {l.m_owner.Get(), l.m_code, l.m_raster.Width(), l.m_raster.Height()}; }
    explicit HashLru(const HeldLetters& held) : letters(held) {
        for (const KPTR<BENCH_LETTER>& request : held.requests) {
            lru.push_front({KeyOf(*request), 1000});
            index[KeyOf(*request)] = lru.begin();
        }
    }
    void Hit() {
        // The result is used without a test for end(), which holds because the constructor indexed
        // every request.
        auto it = index.find(KeyOf(*letters.requests[size_t(letters.order[next])]));
        // Splicing relinks the node at the front without allocating or copying; an entry already
        // in front stays there.
        lru.splice(lru.begin(), lru, it->second);
        benchmark::DoNotOptimize(&*it->second);
        next = next + 1 == letters.order.size() ? 0 : next + 1;
    }
};

void BM_GlyphCacheHit(benchmark::State& state) {
    HeldLetters letters(static_cast<int>(state.range(0)));
    for (auto _ : state)
        letters.Hit();
    // The two flags together turn the count into elapsed time divided by iterations, that is,
    // seconds per lookup.
    state.counters["ns/lookup"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_GlyphCacheHit)->Arg(1000)->Arg(5000);

void BM_HashLruHit(benchmark::State& state) {
    HeldLetters letters(static_cast<int>(state.range(0)));
    HashLru lru(letters);
    for (auto _ : state)
        lru.Hit();
}
BENCHMARK(BM_HashLruHit)->Arg(1000)->Arg(5000);

}  // namespace

int main(int argc, char** argv) {
    bench_kit::TempRoot root;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    constexpr int kRounds = 7;

    Band band;
    CairoBand cairoBand;
    std::vector<double> own, cairo;
    // Both painters run in each round, so a slow drift in machine speed falls on both sides of the
    // ratio.
    for (int round = 0; round < kRounds; round++) {
        own.push_back(PerCall([&] { band.Paint(); }));
        cairo.push_back(PerCall([&] { cairoBand.Paint(); }));
    }
    std::printf("\nHighlight band over 720x576 (direction 30, thickness 50), medians of %d alternating rounds:\n",
                kRounds);
    std::printf("  RAMP_PAINTER %8.3f ms, cairo linear gradient %8.3f ms, ratio %.2f (goal: within 2)\n",
                Median(own) * 1e3, Median(cairo) * 1e3, Median(own) / Median(cairo));

    std::printf("\nGlyph cache hits, nanoseconds a lookup, medians of %d alternating rounds:\n", kRounds);
    // Index 0 holds the median for 1,000 letters and index 1 that for 5,000; the last line divides
    // them to show how lookup time grows with the number held.
    double perLookup[2] = {0, 0};
    for (int i = 0; i < 2; i++) {
        const int n = i == 0 ? 1000 : 5000;
        HeldLetters letters(n);
        HashLru lru(letters);
        std::vector<double> cache, held, map;
        for (int round = 0; round < kRounds; round++) {
            cache.push_back(PerCall([&] { letters.Hit(); }));
            held.push_back(PerCall([&] { letters.HeldHit(); }));
            map.push_back(PerCall([&] { lru.Hit(); }));
        }
        perLookup[i] = Median(cache);
        std::printf("  %d letters: ObtainGlyph of an equal request %7.1f ns, of the held descriptor %6.1f ns; "
                    "hash-map LRU %6.1f ns; ratio %.2f (goal: within 10)\n",
                    n, Median(cache) * 1e9, Median(held) * 1e9, Median(map) * 1e9, Median(cache) / Median(map));
    }
    std::printf("  5,000 against 1,000 letters: %.2f (goal: at most 2)\n", perLookup[1] / perLookup[0]);
    benchmark::Shutdown();
    return 0;
}
