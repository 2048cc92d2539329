// The clipboard: registered formats travelling between windows and between processes of a root,
// who may open it, text and bitmap formats made from each other, and delayed rendering.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "UserTestKit.h"
#include "../src/clipboard/ClipInternal.h"

namespace {

using usertest::Recorder;
using usertest::UserTest;

// Makes a movable global block holding exactly these bytes, with no terminator added; text formats
// need one in the string itself. A successful SetClipboardData takes the block over, otherwise it
// stays the caller's to free.
HGLOBAL Block(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

std::string ClipBytes(HANDLE h) {
    if (!h)
        return "<none>";
    std::string out(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

class ClipboardTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        a_ = Make(&ra_, Class("ClipA"), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        b_ = Make(&rb_, Class("ClipB"), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    }
    // Puts data on the clipboard as window `w`.
    static void Put(HWND w, UINT format, const std::string& bytes) {
        // A failed ASSERT here leaves only Put, not the test that called it.
        ASSERT_TRUE(OpenClipboard(w));
        // Emptying also makes w the owner, which the owner checks and WM_DESTROYCLIPBOARD depend
        // on.
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_NE(SetClipboardData(format, Block(bytes)), nullptr);
        ASSERT_TRUE(CloseClipboard());
    }
    static std::string Get(HWND w, UINT format) {
        if (!OpenClipboard(w))
            return "<closed>";
        // The bytes are copied before closing, since the handle is only good while the clipboard
        // is open.
        std::string out = ClipBytes(GetClipboardData(format));
        CloseClipboard();
        return out;
    }
    Recorder ra_, rb_;
    HWND a_ = nullptr, b_ = nullptr;
};

TEST_F(ClipboardTest, ARegisteredFormatTravelsBetweenTwoWindows) {
    UINT clips = RegisterClipboardFormatA("ZandorMovieClipList");
    // Registered formats are numbered from 0xC000 to 0xFFFF, apart from the predefined ones such
    // as CF_TEXT.
    EXPECT_GE(clips, 0xC000u);
    // Names are compared without regard to case.
    EXPECT_EQ(RegisterClipboardFormatA("zandormovieCLIPLIST"), clips);
    EXPECT_NE(RegisterClipboardFormatA("ZandorLibraryClipList"), clips);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    char name[64];
    // The length without the terminator. A predefined format has no registered name, so CF_TEXT
    // answers 0 below.
    EXPECT_EQ(GetClipboardFormatNameA(clips, name, sizeof name), 19);
    EXPECT_STREQ(name, "ZandorMovieClipList");
    EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);

    // The length is given because the data hold a zero byte, where a plain C string would end.
    std::string payload("\x02\x00\xff\xff\x01\x00clip", 10);
    Put(a_, clips, payload);
    EXPECT_TRUE(IsClipboardFormatAvailable(clips));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardOwner(), a_);
    EXPECT_EQ(CountClipboardFormats(), 1);
    EXPECT_EQ(Get(b_, clips), payload);
    // Emptying by another window tells the owner its data are gone.
    ASSERT_TRUE(OpenClipboard(b_));
    ASSERT_TRUE(EmptyClipboard());
    CloseClipboard();
    EXPECT_TRUE(ra_.Has(WM_DESTROYCLIPBOARD));
    // Emptying alone makes b_ the owner, even though it puts nothing on the clipboard.
    EXPECT_EQ(GetClipboardOwner(), b_);
    EXPECT_FALSE(IsClipboardFormatAvailable(clips));
    EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST_F(ClipboardTest, OneWindowAtATimeAndNothingWithoutOpening) {
    ASSERT_TRUE(OpenClipboard(a_));
    EXPECT_TRUE(OpenClipboard(a_));  // the same window again
    EXPECT_FALSE(OpenClipboard(b_));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetOpenClipboardWindow(), a_);
    ASSERT_TRUE(CloseClipboard());
    // One close undoes both opens: opening again from the same window is not counted.
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    HGLOBAL h = Block("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    // The refused call did not take the block, so the test frees it.
    GlobalFree(h);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(EnumClipboardFormats(0), 0u);
}

TEST_F(ClipboardTest, TextFormatsAreMadeFromEachOtherAfterTheRealOnes) {
    UINT mine = RegisterClipboardFormatA("VEXA_GRAPHIC");
    ASSERT_TRUE(OpenClipboard(a_));
    EmptyClipboard();
    SetClipboardData(mine, Block("graphic"));
    SetClipboardData(CF_TEXT, Block(std::string("Caf\xe9\0", 5)));
    std::vector<UINT> order;
    // 0 asks for the first format and comes back after the last, which ends the loop.
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
        order.push_back(f);
    // The formats set come first, in the order they were set; those made from CF_TEXT follow.
    EXPECT_EQ(order, (std::vector<UINT>{mine, CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}));
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    const auto* w = static_cast<const char16_t*>(GlobalLock(wide));
    EXPECT_EQ(std::u16string(w), u"Caf\u00e9");
    GlobalUnlock(wide);
    std::string oem = ClipBytes(GetClipboardData(CF_OEMTEXT));
    EXPECT_EQ(oem, std::string("Caf\x82\0", 5));  // e acute in the OEM code page
    CloseClipboard();
    // Two formats set and two made from them; the made ones count too.
    EXPECT_EQ(CountClipboardFormats(), 4);
    UINT wanted[] = {CF_DIB, CF_UNICODETEXT, CF_TEXT};
    // The order of the wanted list decides: there is no CF_DIB, so Unicode text wins over CF_TEXT
    // although only the latter was really set.
    EXPECT_EQ(GetPriorityClipboardFormat(wanted, 3), static_cast<int>(CF_UNICODETEXT));
    UINT missing[] = {CF_DIB};
    EXPECT_EQ(GetPriorityClipboardFormat(missing, 1), -1);

    // Setting Unicode text the other way round.
    ASSERT_TRUE(OpenClipboard(b_));
    EmptyClipboard();
    const char16_t text[] = u"\u00c0 la carte";
    // sizeof counts the terminating zero, which comes out again as the last of the 11 bytes of
    // CF_TEXT.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(GlobalLock(h), text, sizeof text);
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
    EXPECT_EQ(ClipBytes(GetClipboardData(CF_TEXT)), std::string("\xc0 la carte\0", 11));
    CloseClipboard();
}

TEST_F(ClipboardTest, BitmapsAndDibsAreMadeFromEachOther) {
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 4, 3);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, 4, 3};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &all, red);
    SetPixel(mem, 0, 0, RGB(0, 0, 255));
    // The bitmap is taken out of the DC before the DC is deleted and before the bitmap is handed
    // to the clipboard.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(red);
    ReleaseDC(nullptr, screen);

    ASSERT_TRUE(OpenClipboard(a_));
    EmptyClipboard();
    // The clipboard owns the bitmap from here on, which is why the test does not delete it.
    SetClipboardData(CF_BITMAP, bmp);
    HANDLE dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    const auto* info = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(info->biWidth, 4);
    EXPECT_EQ(info->biHeight, 3);
    EXPECT_EQ(info->biBitCount, 24);
    // Bottom-up rows of 12 bytes: the first pixel of the top row is blue.
    const auto* bits = reinterpret_cast<const uint8_t*>(info) + info->biSize;
    // 4 pixels of 3 bytes make 12, already a multiple of 4, so rows have no padding. The top one
    // of three rows is the last, at index 2.
    const uint8_t* top = bits + 2 * 12;
    // The bytes of a pixel run blue, green, red: index 0 is blue and index 2 is red.
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(bits[2], 255);  // red elsewhere
    GlobalUnlock(dib);
    CloseClipboard();
}

TEST_F(ClipboardTest, PromisedDataAreRenderedByTheOwnerWhenAskedOrWhenItGoes) {
    UINT fmt = RegisterClipboardFormatA("KavloDelayed");
    int renders = 0, all = 0;
    // Plays the owner that keeps its promises: one format is rendered when asked for, the text
    // only when the owner goes. The counters show how often each request came.
    ra_.handler = [&](HWND, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
        if (m == WM_RENDERFORMAT && w == fmt) {
            ++renders;
            SetClipboardData(fmt, Block("rendered"));  // without opening, as the owner does
        }
        if (m == WM_RENDERALLFORMATS) {
            ++all;
            // Unlike the single request, this one has the owner open the clipboard itself. It does
            // not empty it, as that would throw away the format already rendered.
            OpenClipboard(a_);
            SetClipboardData(CF_TEXT, Block(std::string("late\0", 5)));
            CloseClipboard();
        }
        return 0;
    };
    ASSERT_TRUE(OpenClipboard(a_));
    EmptyClipboard();
    // A null handle promises the data for later. The answer is null here too, so it does not tell
    // a promise from a failure.
    EXPECT_EQ(SetClipboardData(fmt, nullptr), nullptr);
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    CloseClipboard();
    // A promise counts as available before anything is rendered.
    EXPECT_TRUE(IsClipboardFormatAvailable(fmt));
    EXPECT_EQ(Get(b_, fmt), "rendered");
    EXPECT_EQ(Get(b_, fmt), "rendered");
    // The second read found the rendered data kept, so the owner was asked once.
    EXPECT_EQ(renders, 1);
    // The text is still only promised, so the owner is asked to render it on its way out. Both
    // formats then outlive the window.
    DestroyWindow(a_);
    EXPECT_EQ(all, 1);
    EXPECT_EQ(Get(b_, CF_TEXT), std::string("late\0", 5));
    EXPECT_EQ(Get(b_, fmt), "rendered");
}

TEST_F(ClipboardTest, DataTravelBetweenTwoProcessesOfTheRoot) {
    UINT fmt = RegisterClipboardFormatA("ZandorLibraryClipList");
    Put(a_, fmt, std::string("album\0clips", 11));
    DWORD before = GetClipboardSequenceNumber();
    // The exit code tells the parent how far the child came: 0 for success, 1 to 5 for the step
    // that failed.
    int child = kavlo::test::RunInChildProcess([fmt] {
        // The same name is the same format in the other process.
        if (RegisterClipboardFormatA("ZandorLibraryClipList") != fmt)
            return 1;
        if (!IsClipboardFormatAvailable(fmt))
            return 2;
        // A null window opens the clipboard for the process without naming a window.
        if (!OpenClipboard(nullptr))
            return 3;
        std::string got = ClipBytes(GetClipboardData(fmt));
        if (got != std::string("album\0clips", 11))
            return 4;
        EmptyClipboard();
        SetClipboardData(CF_TEXT, Block(std::string("from the child\0", 15)));
        CloseClipboard();
        // Left open at exit: the clipboard is free again once the process is gone.
        return OpenClipboard(nullptr) ? 0 : 5;
    });
    ASSERT_EQ(child, 0);
    // The number moved on although the change was made in the other process.
    EXPECT_NE(GetClipboardSequenceNumber(), before);
    EXPECT_FALSE(IsClipboardFormatAvailable(fmt));
    EXPECT_EQ(Get(b_, CF_TEXT), std::string("from the child\0", 15));
    // 15 characters with the terminator, at 2 bytes each, make 30.
    EXPECT_EQ(Get(b_, CF_UNICODETEXT).size(), 30u);  // made here from the child's text
}

// The store file is shared with other processes, so it can arrive damaged; one that lists a
// format twice (or format 0) must not make the enumeration cycle.
TEST_F(ClipboardTest, AStoreListingAFormatTwiceEnumeratesEachOnce) {
    using plat::clip::StoredFormat;
    // The two CF_TEXT entries hold different bytes, so the read below shows which one was used.
    StoredFormat text{CF_TEXT, false, plat::clip::Kind::Global, {'a', 0}};
    StoredFormat zero{0, false, plat::clip::Kind::Global, {'z'}};
    StoredFormat again{CF_TEXT, false, plat::clip::Kind::Global, {'b', 0}};
    StoredFormat oem{CF_OEMTEXT, false, plat::clip::Kind::Global, {'c', 0}};
    // Written straight to the store, past the clipboard calls. Looking up the current format by
    // its first match would go from CF_OEMTEXT to the second CF_TEXT and from there to CF_OEMTEXT
    // again, without end.
    ASSERT_NE(plat::clip::store::Publish(nullptr, {text, oem, again, zero}), 0u);
    ASSERT_TRUE(OpenClipboard(a_));
    std::vector<UINT> seen;
    // The limit of 10 turns an endless enumeration into a failed check instead of a hanging test.
    for (UINT f = EnumClipboardFormats(0); f && seen.size() < 10; f = EnumClipboardFormats(f))
        seen.push_back(f);
    std::string first = ClipBytes(GetClipboardData(CF_TEXT));
    CloseClipboard();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), UINT(CF_TEXT)), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), UINT(0)), 0);
    EXPECT_LT(seen.size(), 10u);
    EXPECT_EQ(first, std::string("a\0", 2));  // the first entry of a format holds
}

}  // namespace
