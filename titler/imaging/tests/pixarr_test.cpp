// Pixel arrays: the run-length rules of the encoders, the stored form and its checks, copies, and
// every compose operation with its arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/TARSO_EXCEPTION.h"
#include "imaging/ABUF.h"
#include "imaging/FBUF.h"
#include "imaging/GLYPH_RASTER.h"
#include "imaging/PIXARR.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "lang/MEMFILE.h"
#include "render/RASTER.h"

namespace {

RASTER PixarrRaster() {
    RASTER r;
    r.SetSize(720, 576, 4.0 / 3.0);
    return r;
}

uint32_t Px(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

// A coverage array with the given rows of values (equal lengths).
KPTR<PIXARR> Coverage(const std::vector<std::vector<uint16_t>>& rows) {
    const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    KPTR<PIXARR> p = new PIXARR(FALSE, width, static_cast<int>(rows.size()), PixarrRaster());
    std::vector<std::vector<uint16_t>> copy = rows;
    std::vector<uint16_t*> table;
    for (auto& r : copy)
        table.push_back(r.data());
    EncodeCoverageRows(p, static_cast<int>(rows.size()), width, table.data(), 0);
    return p;
}

// A colour array of one row.
KPTR<PIXARR> PixarrColour(const std::vector<uint32_t>& row) {
    KPTR<FBUF> f = new FBUF(static_cast<int>(row.size()), 1);
    for (size_t i = 0; i < row.size(); i++)
        f->SetPixel(static_cast<int>(i), 0, row[i]);
    RASTER r = PixarrRaster();
    return KPTR<PIXARR>(new PIXARR(f, &r));
}

// Row i's code as signed counts and values, up to and with the end code.
std::vector<int64_t> CodeOf(const PIXARR& p, int row) {
    size_t bytes = 0;
    const uint8_t* c = p.RowCode(row, &bytes);
    const size_t unit = p.colour ? 4 : 1;
    std::vector<int64_t> out;
    auto read = [&](bool asCount) {
        int64_t v;
        if (unit == 1) {
            v = asCount ? static_cast<int8_t>(*c) : *c;
        } else {
            int32_t w;
            std::memcpy(&w, c, 4);
            v = asCount ? w : static_cast<uint32_t>(w);
        }
        c += unit;
        return v;
    };
    for (;;) {
        const int64_t n = read(true);
        out.push_back(n);
        if (n == 0) {
            out.push_back(read(false));
            return out;
        }
        for (int64_t k = 0; k < (n > 0 ? 1 : -n); k++)
            out.push_back(read(false));
    }
}

TEST(PixelArrayCode, RunLengthRules) {
    // 300 equal pixels: 127, 127, 46.
    const uint32_t p = Px(255, 1, 2, 3);
    EXPECT_EQ(CodeOf(*PixarrColour(std::vector<uint32_t>(300, p)), 0),
              (std::vector<int64_t>{127, p, 127, p, 46, p, 0, 0}));
    // Literal groups stop before a value equal to its successor; the last value joins a literal
    // group that reaches it; a lone last value is a run of 1.
    struct Case {
        std::vector<uint16_t> row;
        std::vector<int64_t> code;
    } cases[] = {
        {{5}, {1, 5, 0, 0}},
        {{5, 6}, {-2, 5, 6, 0, 0}},
        {{5, 6, 6}, {-1, 5, 2, 6, 0, 0}},
        {{7, 7, 5, 6, 9}, {2, 7, -3, 5, 6, 9, 0, 0}},
        {{7, 7, 5}, {2, 7, 1, 5, 0, 0}},
        {{255, 255, 255, 255}, {4, 255, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeOf(*Coverage({c.row}), 0), c.code);
    // 300 values that all differ: literal groups of 127, 127 and 46, the last value in the last.
    std::vector<uint16_t> ramp(300);
    for (int i = 0; i < 300; i++)
        ramp[static_cast<size_t>(i)] = static_cast<uint16_t>(i % 251);
    std::vector<int64_t> code = CodeOf(*Coverage({ramp}), 0);
    EXPECT_EQ(code[0], -127);
    EXPECT_EQ(code[128], -127);
    EXPECT_EQ(code[256], -46);
    EXPECT_EQ(code[256 + 46], 299 % 251);
    EXPECT_EQ(code.size(), 256u + 47u + 2u);
    // 128 that differ: a literal group of 127 and the last value alone.
    ramp.resize(128);
    code = CodeOf(*Coverage({ramp}), 0);
    EXPECT_EQ(code[0], -127);
    EXPECT_EQ(code[128], 1);
    // Scaled coverage: the full value becomes 255 and the rest a share of it.
    KPTR<PIXARR> scaled = new PIXARR(FALSE, 3, 1, PixarrRaster());
    std::vector<uint16_t> cells = {30000, 0, 0};
    uint16_t* table[1] = {cells.data()};
    EncodeCoverageRows(scaled, 1, 3, table, 1);
    EXPECT_EQ(CodeOf(*scaled, 0), (std::vector<int64_t>{-1, 255, 2, 0, 0, 0}));
}

std::vector<uint8_t> Stored(PIXARR& p) {
    MEMFILE file;
    {
        CArchive ar(&file, CArchive::store);
        p.Serialize(ar);
        ar.Close();
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Loads stored bytes into a new array; the error text, or "" on success.
std::string PixarrLoad(const std::vector<uint8_t>& bytes, KPTR<PIXARR>* out = nullptr) {
    MEMFILE file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    KPTR<PIXARR> p = new PIXARR;
    try {
        CArchive ar(&file, CArchive::load);
        p->Serialize(ar);
    } catch (TARSO_EXCEPTION* e) {
        std::string text = static_cast<const char*>(e->m_text);
        e->Delete();
        return text;
    } catch (CException* e) {
        e->Delete();
        return "archive";
    }
    if (out)
        *out = p;
    return "";
}

void PixarrPut32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

TEST(PixelArrayStore, StoredFormAndLoadChecks) {
    KPTR<PIXARR> p = Coverage({{0, 0, 9, 9}, {1, 2, 3, 4}, {7, 7, 7, 7}});
    p->origin_x = 5;
    p->pass = 2;
    std::vector<uint8_t> b = Stored(*p);
    // schema, node part (schema, end of children), colour, pass, size, origin, raster, sizes.
    const size_t head = 2 + 2 + 2 + 1 + 1 + 16 + 4 + 4 + 8 + 4 + 4;
    const int32_t dataBytes = static_cast<int32_t>(p->DataBytes());
    ASSERT_EQ(b.size(), head + 3 * 4 + static_cast<size_t>(dataBytes));
    int32_t v;
    std::memcpy(&v, &b[head - 8], 4);
    EXPECT_EQ(v, 12);
    std::memcpy(&v, &b[head + 4], 4);
    EXPECT_EQ(v, 6);  // row 1 starts after (2, 0, 2, 9, 0, 0)
    KPTR<PIXARR> back;
    ASSERT_EQ(PixarrLoad(b, &back), "");
    EXPECT_EQ(back->origin_x, 5);
    EXPECT_EQ(back->pass, 2);
    EXPECT_EQ(back->Width(), 4);
    EXPECT_EQ(back->raster.Width(), 720);
    for (int r = 0; r < 3; r++)
        EXPECT_EQ(CodeOf(*back, r), CodeOf(*p, r));

    // Height 0: sizes 0 and back empty.
    KPTR<PIXARR> none = new PIXARR(FALSE, 4, 0, PixarrRaster());
    std::vector<uint8_t> e = Stored(*none);
    EXPECT_EQ(e.size(), head);
    KPTR<PIXARR> empty;
    EXPECT_EQ(PixarrLoad(e, &empty), "");
    EXPECT_EQ(empty->Height(), 0);

    const std::string bad = "Error in input file: bad PIXARR";
    struct Damage {
        const char* what;
        size_t at;
        int32_t value;
    } damages[] = {
        {"first offset not 0", head, 1},
        {"offsets not rising", head + 8, 6},
        {"offset past the data", head + 8, dataBytes},
        {"row table of another height", head - 8, 8},
        {"rows without data", head - 4, 0},
        {"run longer than the row", head + 12 + 6 + 0, 0x00000905},
        {"literal past its row", head + 12 + 6, 0x000001FB},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> c = b;
        if (std::string(d.what).rfind("run", 0) == 0 || std::string(d.what).rfind("literal", 0) == 0)
            c[d.at] = static_cast<uint8_t>(d.value & 0xFF);
        else
            PixarrPut32(c, d.at, d.value);
        EXPECT_EQ(PixarrLoad(c), bad) << d.what;
    }
    // A row without its end code: the last row's 0, 0 cut off along with the data's size.
    std::vector<uint8_t> cut(b.begin(), b.end() - 2);
    PixarrPut32(cut, head - 4, dataBytes - 2);
    EXPECT_EQ(PixarrLoad(cut), bad);
    // Data shorter than stated: refused, and a stated height the file does not hold allocates
    // nothing large before the reading fails.
    std::vector<uint8_t> shorter(b.begin(), b.end() - 3);
    EXPECT_NE(PixarrLoad(shorter), "");
    std::vector<uint8_t> tall(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(head));
    PixarrPut32(tall, 12, 100000000);
    PixarrPut32(tall, head - 8, 400000000);
    EXPECT_NE(PixarrLoad(tall), "");
}

TEST(PixelArrayStore, ALongRowLoadsAsABlockOfItsOwn) {
    // A colour row of 1.1 million differing pixels codes to more than 4 MB.
    const int n = 1100000;
    KPTR<FBUF> f = new FBUF(n, 2);
    for (int x = 0; x < n; x++) {
        f->SetPixel(x, 0, static_cast<uint32_t>(x * 2654435761u) | 0xFF000000u);
        f->SetPixel(x, 1, 7);
    }
    RASTER r = PixarrRaster();
    KPTR<PIXARR> p = new PIXARR(f, &r);
    ASSERT_GT(p->DataBytes(), 4194304);
    std::string trace;
    set_debug_sink([&trace](const char* t) { trace += t; });
    KPTR<PIXARR> back;
    const std::string result = PixarrLoad(Stored(*p), &back);
    set_debug_sink(nullptr);
    ASSERT_EQ(result, "");
    EXPECT_EQ(trace, "Long line 0 in pixarr\n");
    KPTR<FBUF> g = new FBUF(*back);
    EXPECT_EQ(g->GetPixel(n - 1, 0), f->GetPixel(n - 1, 0));
    EXPECT_EQ(g->GetPixel(5, 1), 7u);
}

TEST(PixelArrayStore, CopiesShareNothingAndClampToAlpha) {
    KPTR<PIXARR> a = PixarrColour({Px(100, 150, 20, 120), Px(100, 150, 20, 120), Px(0, 9, 9, 9)});
    KPTR<PIXARR> b = PIXARR::Clone(a);
    a = nullptr;
    KPTR<FBUF> f = new FBUF(*b);
    EXPECT_EQ(f->GetPixel(0, 0), Px(100, 150, 20, 120));
    b->ClampToAlpha();
    KPTR<FBUF> g = new FBUF(*b);
    EXPECT_EQ(g->GetPixel(1, 0), Px(100, 100, 20, 100));
    EXPECT_EQ(g->GetPixel(2, 0), 0u);
    EXPECT_EQ(CodeOf(*b, 0)[0], 2);  // the codes are unchanged
}

KPTR<FBUF> Filled(int w, int h, uint32_t v) {
    KPTR<FBUF> f = new FBUF(w, h);
    f->Fill(v);
    return f;
}

struct ShapedVideo {
    explicit ShapedVideo(int v) : old(GetShapedVideo()) { SetShapedVideo(v); }
    ~ShapedVideo() { SetShapedVideo(old); }
    int old;
};

TEST(Compose, MonoComposeInBothModels) {
    const uint32_t C = Px(200, 100, 50, 20), D = Px(100, 80, 40, 10);
    KPTR<PIXARR> cov = Coverage({{0, 128, 255, 128}});
    {
        ShapedVideo shaped(1);
        KPTR<FBUF> f = Filled(4, 1, D);
        f->SetPixel(3, 0, 0);
        cov->MonoComposeFbuf(f, C);
        EXPECT_EQ(f->GetPixel(0, 0), D);  // coverage 0 leaves it
        // m = 128 x 200 >> 8 = 100, colours 50, 25, 10; k = 155: 50 + (155 x 80 + 128 >> 8) = 98.
        EXPECT_EQ(f->GetPixel(1, 0), Px(161, 98, 49, 16));
        // Full coverage of a colour with alpha 200 blends: k = 55.
        EXPECT_EQ(f->GetPixel(2, 0), Px(200 + ((55 * 100 + 128) >> 8), 100 + ((55 * 80 + 128) >> 8),
                                        50 + ((55 * 40 + 128) >> 8), 20 + ((55 * 10 + 128) >> 8)));
        EXPECT_EQ(f->GetPixel(3, 0), Px(100, 50, 25, 10));  // over alpha 0: the source
        KPTR<FBUF> o = Filled(4, 1, D);
        cov->MonoComposeFbuf(o, Px(255, 1, 2, 3));
        EXPECT_EQ(o->GetPixel(2, 0), Px(255, 1, 2, 3));  // opaque: written
    }
    {
        ShapedVideo straight(0);
        KPTR<FBUF> f = Filled(4, 1, Px(128, 0, 100, 200));
        cov->MonoComposeFbuf(f, Px(255, 200, 100, 0));
        // m = 127, colours unchanged; w = 128 + 127 - (128 x 127 + 255 >> 8) = 191, v = 127 x 256 / w.
        const int w = 128 + 127 - ((128 * 127 + 255) >> 8);
        const int v = 127 * 256 / w;
        EXPECT_EQ(w, 191);
        EXPECT_EQ(f->GetPixel(1, 0), Px(w, ((200 * v + 128) >> 8), 100, 200 + ((-200 * v + 128) >> 8)));
    }
}

TEST(Compose, ColourArraysWithOpacityAndMask) {
    ShapedVideo shaped(1);
    KPTR<PIXARR> src = PixarrColour({Px(255, 200, 100, 50), Px(0, 0, 0, 0), Px(128, 64, 32, 16)});
    KPTR<FBUF> f = Filled(3, 1, Px(255, 0, 200, 0));
    src->ComposeToFbuf(f, 255, nullptr);
    EXPECT_EQ(f->GetPixel(0, 0), Px(255, 200, 100, 50));
    // Alpha 0 still blends in the shaped model: b becomes 255 x b + 128 >> 8.
    EXPECT_EQ(f->GetPixel(1, 0), Px((255 * 255 + 128) >> 8, 0, (255 * 200 + 128) >> 8, 0));
    // Opacity 128: alpha and colours (128 x c) >> 8, then over the destination.
    KPTR<FBUF> h = Filled(3, 1, Px(255, 0, 0, 0));
    src->ComposeToFbuf(h, 128, nullptr);
    EXPECT_EQ(h->GetPixel(0, 0), Px(127 + ((128 * 255 + 128) >> 8), 100, 50, 25));
    {
        ShapedVideo straight(0);
        // Alpha 128 over alpha 128: 128 + 128 - 64 = 192.
        KPTR<FBUF> s = Filled(1, 1, Px(128, 0, 0, 0));
        PixarrColour({Px(128, 255, 0, 0)})->ComposeToFbuf(s, 255, nullptr);
        EXPECT_EQ(s->GetPixel(0, 0) >> 24, 192u);
        EXPECT_EQ((s->GetPixel(0, 0) >> 16) & 0xFF, static_cast<uint32_t>((255 * (128 * 256 / 192) + 128) >> 8));
    }
    // Through a mask: 0 leaves, 255 keeps the source, 128 scales it; every byte used once.
    KPTR<ABUF> mask = new ABUF(4, 1);
    mask->Fill(0);
    mask->Row(0)[0] = 255;
    mask->Row(0)[2] = 128;
    KPTR<FBUF> m = Filled(3, 1, Px(255, 9, 9, 9));
    KPTR<PIXARR> two = PixarrColour({Px(255, 200, 100, 50), Px(255, 1, 1, 1), Px(200, 100, 100, 100)});
    two->ComposeToFbuf(m, 255, mask);
    EXPECT_EQ(m->GetPixel(0, 0), Px(255, 200, 100, 50));
    EXPECT_EQ(m->GetPixel(1, 0), Px(255, 9, 9, 9));
    // t = 128: m = 100, colours 50; k = 155 over 9s and 255.
    EXPECT_EQ(m->GetPixel(2, 0), Px(100 + ((155 * 255 + 128) >> 8), 50 + ((155 * 9 + 128) >> 8),
                                    50 + ((155 * 9 + 128) >> 8), 50 + ((155 * 9 + 128) >> 8)));
    EXPECT_EQ(mask->Row(0)[0], 0);
    EXPECT_EQ(mask->Row(0)[2], 0);
    KPTR<FBUF> again = Filled(3, 1, Px(255, 9, 9, 9));
    two->ComposeToFbuf(again, 255, mask);
    EXPECT_EQ(again->GetPixel(0, 0), Px(255, 9, 9, 9));
}

TEST(Compose, RemoveAndAlphaBuffers) {
    KPTR<PIXARR> cov = Coverage({{255, 128, 1, 0}});
    KPTR<FBUF> f = Filled(4, 1, Px(200, 100, 50, 20));
    f->SetPixel(2, 0, Px(10, 200, 0, 0));  // colour above alpha
    std::string trace;
    set_debug_sink([&trace](const char* t) { trace += t; });
    cov->MonoRemoveFbuf(f);
    set_debug_sink(nullptr);
    EXPECT_EQ(f->GetPixel(0, 0), 0u);
    EXPECT_EQ(f->GetPixel(1, 0), Px(127 * 200 >> 8, 127 * 100 >> 8, 127 * 50 >> 8, 127 * 20 >> 8));
    EXPECT_EQ(f->GetPixel(2, 0), Px(254 * 10 >> 8, 254 * 200 >> 8, 0, 0));
    EXPECT_EQ(trace, "PIXARR::MonoRemoveFbuf(): Invalid shaped video\n");
    EXPECT_EQ(f->GetPixel(3, 0), Px(200, 100, 50, 20));

    auto abuf = [](std::vector<uint8_t> v) {
        KPTR<ABUF> a = new ABUF(static_cast<int>(v.size()), 1);
        std::memcpy(a->Row(0), v.data(), v.size());
        return a;
    };
    // Add: 128 over 128 at opacity 255 is 192; over 0 it is the coverage; 200 over 100 is
    // 100 + 200 - 20000 / 255; the maximum rule.
    KPTR<PIXARR> add = Coverage({{128, 128, 0, 200}});
    KPTR<ABUF> a = abuf({128, 0, 77, 100});
    add->MonoAddAbuf(a, 255, 0);
    EXPECT_EQ(std::vector<uint8_t>(a->Row(0), a->Row(0) + 4), (std::vector<uint8_t>{192, 128, 77, 222}));
    KPTR<ABUF> mx = abuf({150, 100, 77, 250});
    add->MonoAddAbuf(mx, 255, 1);
    EXPECT_EQ(std::vector<uint8_t>(mx->Row(0), mx->Row(0) + 4), (std::vector<uint8_t>{150, 128, 77, 250}));
    // Opacity 128: (128 x 255 + 255) >> 8 = 128, but 127 for the run the skip ends in.
    KPTR<PIXARR> run = Coverage({{255, 255, 255, 255}});
    KPTR<ABUF> o = abuf({0, 0, 0, 0});
    RECT two{0, 0, 2, 1};
    POINT skip{1, 0};
    run->MonoAddAbuf(o, 128, 0, &two, &skip);
    EXPECT_EQ(o->Row(0)[0], 127);
    KPTR<ABUF> o2 = abuf({0, 0, 0, 0});
    run->MonoAddAbuf(o2, 128, 0);
    EXPECT_EQ(o2->Row(0)[0], 128);
    KPTR<ABUF> zero = abuf({90, 0, 0, 0});
    run->MonoAddAbuf(zero, 0, 0);
    EXPECT_EQ(zero->Row(0)[0], 90);  // nothing is added at opacity 0
    // Subtract: d - (c x c + 255 >> 8), 0 when c > d, 0 stays 0.
    KPTR<PIXARR> sub = Coverage({{100, 100, 100, 0}});
    KPTR<ABUF> s = abuf({200, 50, 0, 70});
    sub->MonoSubtractAbuf(s, 255);
    EXPECT_EQ(std::vector<uint8_t>(s->Row(0), s->Row(0) + 4), (std::vector<uint8_t>{200 - 40, 0, 0, 70}));
    // The alpha of colour pixels: d - c, 0 below, and 0 where the alpha equals the opacity.
    KPTR<PIXARR> col = PixarrColour({Px(100, 0, 0, 0), Px(100, 0, 0, 0), Px(255, 0, 0, 0), Px(0, 1, 1, 1)});
    KPTR<ABUF> t = abuf({150, 50, 200, 60});
    col->SubtractAlphaAbuf(t, 255);
    EXPECT_EQ(std::vector<uint8_t>(t->Row(0), t->Row(0) + 4), (std::vector<uint8_t>{50, 0, 0, 60}));
}

// Rows composed from their start and rows entered part way give the same pixels: long runs and
// long literal groups (split at 127), coverage 0, and a picture narrower than the array.
TEST(Compose, RowsFromTheirStartMatchRowsEnteredPartWay) {
    std::vector<uint16_t> row(300, 0);
    for (int x = 10; x < 210; x++)
        row[static_cast<size_t>(x)] = 255;
    for (int x = 210; x < 290; x++)
        row[static_cast<size_t>(x)] = static_cast<uint16_t>((x * 37) % 256);
    for (int x = 0; x < 10; x++)
        row[static_cast<size_t>(x)] = static_cast<uint16_t>(x * 25);
    KPTR<PIXARR> cov = Coverage({row, std::vector<uint16_t>(row.rbegin(), row.rend())});
    const uint32_t ground = Px(255, 10, 20, 30), ink = Px(255, 200, 100, 50);
    for (int width : {300, 250, 5}) {
        KPTR<FBUF> whole = Filled(width, 2, ground), split = Filled(width, 2, ground);
        cov->MonoComposeFbuf(whole, ink);
        // Column 0 from the start, the rest entered at column 1.
        RECT first{0, 0, 1, 2}, rest{1, 0, width, 2};
        POINT from{1, 0};
        cov->MonoComposeFbuf(split, ink, &first);
        cov->MonoComposeFbuf(split, ink, &rest, &from);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < width; x++)
                ASSERT_EQ(whole->GetPixel(x, y), split->GetPixel(x, y)) << width << ": " << x << ", " << y;
        EXPECT_NE(whole->GetPixel(std::min(width - 1, 100), 0), ground);
    }
}

TEST(Compose, OutsideAreasChangeNothing) {
    KPTR<PIXARR> cov = Coverage({{255, 255}, {255, 255}});
    KPTR<FBUF> f = Filled(4, 4, Px(255, 1, 1, 1));
    RECT outside{10, 10, 12, 12};
    cov->MonoComposeFbuf(f, Px(255, 9, 9, 9), &outside);
    POINT beyond{5, 0};
    cov->MonoComposeFbuf(f, Px(255, 9, 9, 9), nullptr, &beyond);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(f->GetPixel(x, y), Px(255, 1, 1, 1));
    // Placed at (3, 3): only the one pixel inside the buffer.
    RECT corner{3, 3, 5, 5};
    cov->MonoComposeFbuf(f, Px(255, 9, 9, 9), &corner);
    EXPECT_EQ(f->GetPixel(3, 3), Px(255, 9, 9, 9));
    EXPECT_EQ(f->GetPixel(2, 3), Px(255, 1, 1, 1));
}

}  // namespace
