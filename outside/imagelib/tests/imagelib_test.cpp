// The image library through its ordinals, loaded as the editor loads it: round trips through every
// format it writes, hand-made Targa and run-length bitmap files, and the error stack.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "windows.h"

namespace {

typedef int (*ReadFileProc)(const char*, DWORD*);
typedef int (*GetInfoProc)(DWORD, BITMAPINFO**);
typedef int (*GetBitsProc)(DWORD, void**);
typedef int (*FromDibProc)(const BITMAPINFO*, DWORD*);
typedef int (*WriteProc)(DWORD, const char*, int);
typedef int (*ReleaseProc)(DWORD);
typedef int (*CountProc)();
typedef int (*ErrorProc)(int, char*, int, int*, int*, void*, void*);
typedef int (*ClearProc)();

struct Picture {
    BITMAPINFO* info = nullptr;
    const uint8_t* bits = nullptr;
    int W() const { return info->bmiHeader.biWidth; }
    int H() const { return std::abs(info->bmiHeader.biHeight); }
    const uint8_t* Row(int y) const {  // from the top
        LONG h = info->bmiHeader.biHeight;
        size_t stride = ((size_t(W()) * info->bmiHeader.biBitCount + 31) / 32) * 4;
        return bits + (h < 0 ? y : H() - 1 - y) * stride;
    }
};

class ImageLib : public ::testing::Test {
protected:
    kavlo::test::TempRoot root;
    HMODULE lib = nullptr;
    ReadFileProc read = nullptr;
    GetInfoProc getInfo = nullptr;
    GetBitsProc getBits = nullptr;
    FromDibProc fromDib = nullptr;
    WriteProc write = nullptr;
    ReleaseProc release = nullptr;
    CountProc count = nullptr;
    ErrorProc error = nullptr;
    ClearProc clear = nullptr;

    template <class T>
    void Get(T& f, int ordinal) {
        f = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCE(ordinal))));
        ASSERT_NE(f, nullptr) << ordinal;
    }
    void SetUp() override {
        lib = LoadLibraryA("GEAR32SD.dll");
        ASSERT_NE(lib, nullptr);
        Get(read, 7010);
        Get(getInfo, 5150);
        Get(getBits, 5170);
        Get(fromDib, 5030);
        Get(write, 9010);
        Get(release, 5010);
        Get(count, 14030);
        Get(error, 14010);
        Get(clear, 14020);
        clear();
    }
    void TearDown() override {
        if (lib)
            FreeLibrary(lib);
    }
    void Put(const char* path, const std::vector<uint8_t>& data) {
        HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        WriteFile(f, data.data(), DWORD(data.size()), &n, nullptr);
        CloseHandle(f);
    }
    Picture Open(DWORD h) {
        Picture p;
        void* bits = nullptr;
        EXPECT_EQ(getInfo(h, &p.info), 0);
        EXPECT_EQ(getBits(h, &bits), 0);
        p.bits = static_cast<const uint8_t*>(bits);
        return p;
    }
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (int i = 0, n = count(); i < n; ++i) {
            char text[128];
            int where = 0, code = 0;
            EXPECT_EQ(error(i, text, 128, &where, &code, nullptr, nullptr), 0);
            out.push_back(std::to_string(code) + " " + text + "/" + std::to_string(where));
        }
        return out;
    }
};

// A 24-bit picture 5 x 3 (odd width: padded rows), pixel (x, y) from the top has red 40x, green
// 80y, blue 200.
struct Source24 {
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 5, 3, 1, 24, BI_RGB, 48, 0, 0, 0, 0};
    uint8_t rows[3][16]{};
    Source24() {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                uint8_t* p = rows[2 - y] + 3 * x;
                p[0] = 200;
                p[1] = uint8_t(80 * y);
                p[2] = uint8_t(40 * x);
            }
    }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&h); }
};

TEST_F(ImageLib, WrittenFilesReadBackInEveryFormat) {
    Source24 src;
    DWORD h = 0;
    ASSERT_EQ(fromDib(src.Info(), &h), 0);
    ASSERT_NE(h, 0u);
    struct Case {
        const char* path;
        int format;
        int tolerance;
    } cases[] = {
        {"C:\\pic.bmp", 0, 0}, {"C:\\pic.tif", 0, 0}, {"C:\\pic.tga", 0, 0},
        {"C:\\pic.jpg", 0, 24},  {"C:\\PIC2.TIF", 3, 0}, {"C:\\pic.dat", 0, 0},  // no known extension: BMP
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(write(h, c.path, c.format), 0);
        DWORD back = 0;
        ASSERT_EQ(read(c.path, &back), 0) << ::testing::PrintToString(Errors());
        Picture p = Open(back);
        ASSERT_EQ(p.W(), 5);
        ASSERT_EQ(p.H(), 3);
        ASSERT_EQ(p.info->bmiHeader.biBitCount, 24);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const uint8_t* px = p.Row(y) + 3 * x;
                EXPECT_NEAR(px[0], 200, c.tolerance);
                EXPECT_NEAR(px[1], 80 * y, c.tolerance);
                EXPECT_NEAR(px[2], 40 * x, c.tolerance);
            }
        EXPECT_EQ(release(back), 0);
    }
    // a .bmp is the picture's own bytes behind a file header
    HANDLE f = CreateFileA("C:\\pic.bmp", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    uint8_t file[54 + 48];
    DWORD n = 0;
    ReadFile(f, file, sizeof file, &n, nullptr);
    CloseHandle(f);
    ASSERT_EQ(n, sizeof file);
    EXPECT_EQ(std::memcmp(file, "BM", 2), 0);
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(std::memcmp(file + 54, src.rows, 48), 0);
    EXPECT_EQ(release(h), 0);
    EXPECT_EQ(count(), 0);
}

TEST_F(ImageLib, TargaRunLengthColourMappedAndTopDown) {
    // type 9 (run-length, colour-mapped), 3 x 2, top row first; map of two 24-bit entries
    std::vector<uint8_t> tga = {0, 1, 9, 0, 0, 2, 0, 24, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0x20,
                                0, 0, 255,  // entry 0 red
                                0, 255, 0,  // entry 1 green
                                0x82, 1,    // run of three 1s (top row)
                                0x01, 0, 1, // two raw: 0, 1
                                0x80, 0};   // run of one 0
    Put("C:\\mapped.tga", tga);
    DWORD h = 0;
    ASSERT_EQ(read("C:\\MAPPED.TGA", &h), 0) << ::testing::PrintToString(Errors());
    Picture p = Open(h);
    ASSERT_EQ(p.info->bmiHeader.biBitCount, 8);
    EXPECT_EQ(p.info->bmiColors[0].rgbRed, 255);
    EXPECT_EQ(p.info->bmiColors[1].rgbGreen, 255);
    const uint8_t top[] = {1, 1, 1}, bottom[] = {0, 1, 0};
    EXPECT_EQ(std::memcmp(p.Row(0), top, 3), 0);
    EXPECT_EQ(std::memcmp(p.Row(1), bottom, 3), 0);
    release(h);

    // 32-bit true colour keeps its alpha; a file that ends early is an error
    std::vector<uint8_t> alpha = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8, 1, 2, 3, 77};
    Put("C:\\alpha.tga", alpha);
    ASSERT_EQ(read("C:\\alpha.tga", &h), 0);
    p = Open(h);
    ASSERT_EQ(p.info->bmiHeader.biBitCount, 32);
    const uint8_t bgra[] = {1, 2, 3, 77};
    EXPECT_EQ(std::memcmp(p.Row(0), bgra, 4), 0);
    release(h);
    alpha.pop_back();
    Put("C:\\short.tga", alpha);
    EXPECT_NE(read("C:\\short.tga", &h), 0);
    EXPECT_EQ(h, 0u);
    EXPECT_GE(count(), 1);
}

// A header may claim a picture far larger than the file's data can fill: the reader refuses such a
// file before it makes the picture. Read in a child process whose address space leaves no room for
// the claimed 168 MB, so that making it first would show as "picture too large".
TEST_F(ImageLib, TargaWhoseDataCannotFillItsPictureIsRefusedBeforeItIsMade) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
    // run-length true colour, 7480 x 7480 at 24 bits, then 138 bytes of packets: 156 bytes in all
    std::vector<uint8_t> tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x38, 0x1D, 0x38, 0x1D, 24, 0x20};
    for (int i = 0; i < 34; ++i)
        tga.insert(tga.end(), {0xFF, 10, 20, 30});
    tga.insert(tga.end(), {0xFF, 1});
    ASSERT_EQ(tga.size(), 156u);
    Put("C:\\claims.tga", tga);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
        rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
        DWORD h = 0;
        if (read("C:\\claims.tga", &h) == 0)
            _exit(2);
        auto errors = Errors();
        _exit(!errors.empty() && errors[0].find("TGA: file is truncated") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: read, 1: refused for another reason than its data";

    // Run-length packets that can fill the picture are still read to the end.
    std::vector<uint8_t> runs = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 24, 0x20};
    runs.insert(runs.end(), {0xFF, 1, 2, 3, 0xFF, 4, 5, 6});  // two runs of 128: 256 x 1
    Put("C:\\runs.tga", runs);
    DWORD h = 0;
    ASSERT_EQ(read("C:\\runs.tga", &h), 0) << ::testing::PrintToString(Errors());
    Picture p = Open(h);
    EXPECT_EQ(p.W(), 256);
    EXPECT_EQ(p.Row(0)[3 * 200 + 2], 6);
    release(h);
}

TEST_F(ImageLib, RunLengthBitmapIsExpanded) {
    // 4 x 2 RLE8: bottom row 1 1 2 2, top row 3 then an early end (rest 0)
    std::vector<uint8_t> rle = {2, 1, 2, 2, 0, 0, 1, 3, 0, 1};
    std::vector<uint8_t> file(14 + 40 + 16, 0);
    file[0] = 'B';
    file[1] = 'M';
    file[10] = uint8_t(file.size());
    BITMAPINFOHEADER h{40, 4, 2, 1, 8, BI_RLE8, DWORD(rle.size()), 0, 0, 4, 0};
    std::memcpy(file.data() + 14, &h, 40);
    file.insert(file.end(), rle.begin(), rle.end());
    Put("C:\\runs.rle", file);  // the content decides: this one is a bitmap
    DWORD pic = 0;
    ASSERT_EQ(read("C:\\runs.rle", &pic), 0) << ::testing::PrintToString(Errors());
    Picture p = Open(pic);
    EXPECT_EQ(p.info->bmiHeader.biCompression, DWORD(BI_RGB));
    const uint8_t top[] = {3, 0, 0, 0}, bottom[] = {1, 1, 2, 2};
    EXPECT_EQ(std::memcmp(p.Row(0), top, 4), 0);
    EXPECT_EQ(std::memcmp(p.Row(1), bottom, 4), 0);
    release(pic);
}

TEST_F(ImageLib, FormatsWithoutAReaderFillTheErrorStack) {
    for (const char* path : {"C:\\photo.pcd", "C:\\mac.PCT", "C:\\utah.rle", "C:\\drawing.wmf"}) {
        SCOPED_TRACE(path);
        Put(path, std::vector<uint8_t>(600, 0x11));
        DWORD h = 123;
        EXPECT_NE(read(path, &h), 0);
        EXPECT_EQ(h, 0u);
        auto errors = Errors();
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find("not supported/7010"), std::string::npos) << errors[0];
        EXPECT_NE(errors[1].find(std::string("can't read file ") + path), std::string::npos) << errors[1];
        EXPECT_EQ(clear(), 0);
        EXPECT_EQ(count(), 0);
    }
}

TEST_F(ImageLib, FailuresAndTheErrorEntries) {
    DWORD h = 0;
    EXPECT_NE(read("C:\\missing.jpg", &h), 0);
    Put("C:\\junk.gif", std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'});
    EXPECT_NE(read("C:\\junk.gif", &h), 0);
    Put("C:\\broken.jpg", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 2});
    EXPECT_NE(read("C:\\broken.jpg", &h), 0);
    EXPECT_NE(release(999), 0);
    BITMAPINFO* info = nullptr;
    EXPECT_NE(getInfo(999, &info), 0);
    Source24 src;
    src.h.biBitCount = 7;
    EXPECT_NE(fromDib(src.Info(), &h), 0);
    auto errors = Errors();
    ASSERT_GE(errors.size(), 6u);
    EXPECT_EQ(errors[0].rfind("-2030 can't open file C:\\missing.jpg/7010", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("-2100 unknown file format", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("-2102 JPEG:", 0), 0u) << errors[2];
    EXPECT_EQ(errors.back().rfind("-3003", 0), 0u) << errors.back();
    // the text is cut to the caller's buffer
    char small[8];
    int where = 0, code = 0;
    EXPECT_EQ(error(0, small, 8, &where, &code, nullptr, nullptr), 0);
    EXPECT_STREQ(small, "can't o");
    EXPECT_EQ(where, 7010);
    EXPECT_EQ(code, -2030);
    EXPECT_NE(error(int(errors.size()), small, 8, &where, &code, nullptr, nullptr), 0);
    clear();
    EXPECT_EQ(count(), 0);
}

// A JPEG of 232 bytes whose frame says 31,237 x 2,051 in three components (64 million pixels,
// under the library's cap) and whose data end after a few blocks: refused as truncated, not read
// into a picture of made-up rows. So is the same file whose data end at the end-of-picture mark.
std::vector<uint8_t> CutShortJpeg() {
    std::vector<uint8_t> f = {0xFF, 0xD8};
    auto segment = [&](uint8_t marker, std::vector<uint8_t> payload) {
        size_t n = payload.size() + 2;
        f.insert(f.end(), {0xFF, marker, uint8_t(n >> 8), uint8_t(n)});
        f.insert(f.end(), payload.begin(), payload.end());
    };
    std::vector<uint8_t> quant(65, 1);
    quant[0] = 0;
    segment(0xDB, quant);
    segment(0xC0, {8, 0x08, 0x03, 0x7A, 0x05, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});  // 2051 high, 31237 wide
    // DC and AC tables of one one-bit code each (symbol 0), so that every zero bit ends a block.
    for (uint8_t table : {0x00, 0x10}) {
        std::vector<uint8_t> huff(18, 0);
        huff[0] = table;
        huff[1] = 1;
        segment(0xC4, huff);
    }
    segment(0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 63, 0});
    f.resize(232, 0);
    return f;
}

// A picture whose writer left off the end mark has all its rows: it reads as written.
TEST_F(ImageLib, JpegWithoutItsEndMarkReadsWhole) {
    Source24 src;
    DWORD h = 0;
    ASSERT_EQ(fromDib(src.Info(), &h), 0);
    ASSERT_EQ(write(h, "C:\\whole.jpg", 0), 0);
    EXPECT_EQ(release(h), 0);
    HANDLE f = CreateFileA("C:\\whole.jpg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    std::vector<uint8_t> file(1 << 16);
    DWORD n = 0;
    ReadFile(f, file.data(), DWORD(file.size()), &n, nullptr);
    CloseHandle(f);
    file.resize(n);
    ASSERT_GT(n, 2u);
    ASSERT_EQ(file[n - 2], 0xFF);
    ASSERT_EQ(file[n - 1], 0xD9);
    file.resize(n - 2);
    Put("C:\\open.jpg", file);
    DWORD back = 0;
    ASSERT_EQ(read("C:\\open.jpg", &back), 0) << ::testing::PrintToString(Errors());
    Picture p = Open(back);
    ASSERT_EQ(p.W(), 5);
    ASSERT_EQ(p.H(), 3);
    for (int x = 0; x < 5; ++x)
        EXPECT_NEAR(p.Row(2)[3 * x + 2], 40 * x, 24);
    EXPECT_EQ(release(back), 0);
}

TEST_F(ImageLib, JpegCutShortIsRefusedAsTruncated) {
    std::vector<uint8_t> ended = CutShortJpeg();
    ended.insert(ended.end() - 60, {0xFF, 0xD9});
    for (const auto& file : {CutShortJpeg(), ended}) {
        SCOPED_TRACE(file.size());
        Put("C:\\cut.jpg", file);
        DWORD h = 77;
        EXPECT_NE(read("C:\\cut.jpg", &h), 0);
        EXPECT_EQ(h, 0u);
        auto errors = Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], "-2102 JPEG: file is truncated/7010");
        clear();
    }
}

}  // namespace
