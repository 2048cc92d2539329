// The editor link served by the running designer, with the host's side played by the test: the
// mapping and mutex made as the title library makes them, requests posted to the main frame, and
// the answers read back from the block.
#include "program_kit.h"

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "VexaLink.h"
#include "app/DOC_MANAGER.h"
#include "app/INSYNC.h"
#include "imaging/FBUF.h"
#include "lang/KPlayer.h"
#include "plat/Dialogs.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"

using namespace program_kit;
using namespace vexalink;

namespace {

constexpr size_t kTextAt = 4096;
constexpr size_t kPictureAt = 8192;

// The host's side of the block.
class Host {
public:
    explicit Host(size_t size, bool withMutex = true) : size_(size) {
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size),
                                      kMappingName);
        block_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (withMutex)
            mutex_ = CreateMutexA(nullptr, FALSE, kMutexName);
        std::memset(block_, 0, size);
        PutInt32(block_, kBlockSize, static_cast<int32_t>(size));
        PutInt32(block_, kVersionAt, kVersion);
        PutText(block_, kHostName, kHostNameWidth, "Kavlo400");
        PutText(block_, kTitleName, kTitleNameWidth, "Title 1.vxt");
        PutText(block_, kPath, kPathWidth, "C:\\Titles\\Title 1.vxt");
        PutText(block_, kDefaultExtension, kDefaultExtensionWidth, "vxt");
        PutInt32(block_, kWidth, 720);
        PutInt32(block_, kHeight, 486);
        PutInt32(block_, kStatus, kStatusReady);
    }
    ~Host() {
        UnmapViewOfFile(block_);
        CloseHandle(mapping_);
        if (mutex_)
            CloseHandle(mutex_);
    }
    uint8_t* B() { return block_; }
    size_t Size() const { return size_; }
    int32_t Int(size_t at) const { return GetInt32(block_, at); }
    std::string Text(size_t at, size_t width) const {
        return std::string(reinterpret_cast<const char*>(block_) + at, TextLength(block_, at, width));
    }
    void WantText(int32_t capacity) {
        PutInt32(block_, kTextOffset, kTextAt);
        PutInt32(block_, kTextCapacity, capacity);
    }
    void WantPicture(int32_t capacity) {
        PutInt32(block_, kPictureOffset, kPictureAt);
        PutInt32(block_, kPictureCapacity, capacity);
    }
    void PutRecord(const std::string& data, int32_t a = 17, int32_t b = 0) {
        std::memset(block_ + kRecord, 0, kRecordHead);
        PutInt32(block_, kRecord + kRecordTotal, static_cast<int32_t>(kRecordHead + data.size()));
        PutInt32(block_, kRecord + kRecordHeadSize, kRecordHead);
        PutInt32(block_, kRecord + kRecordValueA, a);
        PutInt32(block_, kRecord + kRecordValueB, b);
        PutInt32(block_, kRecord + kRecordDataOffset, kRecordHead);
        PutInt32(block_, kRecord + kRecordDataLength, static_cast<int32_t>(data.size()));
        std::memcpy(block_ + kHeaderSize, data.data(), data.size());
    }
    std::string RecordData() const {
        return std::string(reinterpret_cast<const char*>(block_) + kHeaderSize, Int(kRecord + kRecordDataLength));
    }
    void Ready() { PutInt32(block_, kStatus, kStatusReady); }

private:
    size_t size_;
    HANDLE mapping_ = nullptr, mutex_ = nullptr;
    uint8_t* block_ = nullptr;
};

class Link : public ProgramTest {
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
    LRESULT Request(int request, int code = 0) {
        LRESULT answer = Frame()->SendMessage(kMessage, request, code);
        Pump();
        return answer;
    }
    KGEN_DOC* Program() { return dynamic_cast<KGEN_DOC*>(GetDocManager()->FindDoc(-6, 0)); }
    // The program title holds one field with the text.
    void Write(const char* text) {
        SetCurrentKgenDoc(Program());
        Program()->OnNewDocument();
        KVAL result;
        kval_copy(eval_command_text("font typeface=\"DejaVu Sans\" size=0.55"), &result);
        FIELD* field = cmd_field(new FBOX(-3.9, 1, 3.9, -1), nullptr, nullptr, static_cast<FONT*>(result.Object()),
                                 nullptr, nullptr, JUST_OFF, JUST_OFF, 4.0, 0, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        field->SetText(text);
    }
    // A title made in the designer and returned through an edit.
    std::string Made(Host& host, const char* text) {
        host.Ready();
        EXPECT_TRUE(Request(kRequestEdit));
        Write(text);
        EXPECT_TRUE(Request(kRequestContinue, 0));
        EXPECT_EQ(host.Int(kStatus), kStatusDone);
        return host.RecordData();
    }
};

TEST_F(Link, AnEditWithoutTitleReturnsAnEmptyTitleThatReadsBack) {
    Host host(1 << 20);
    ASSERT_TRUE(Request(kRequestEdit));
    EXPECT_EQ(host.Int(kRequestTaken), kRequestEdit);
    EXPECT_EQ(host.Int(kStatus), kStatusTaken);
    EXPECT_TRUE(GetInsync()->IsEditLinked());
    EXPECT_EQ(GetInsync()->GetHostName(), "Kavlo400");
    EXPECT_TRUE(Request(kRequestContinue, 0));
    EXPECT_EQ(host.Int(kStatus), kStatusDone);
    EXPECT_FALSE(GetInsync()->IsEditLinked());
    EXPECT_EQ(host.Int(kRecord + kRecordHeadSize), 64);
    EXPECT_EQ(host.Int(kRecord + kRecordDataOffset), 64);
    EXPECT_GT(host.Int(kRecord + kRecordDataLength), 0);
    EXPECT_EQ(host.Int(kRecord + kRecordTotal), 64 + host.Int(kRecord + kRecordDataLength));
}

// A new title from the host has a text field with the cursor in it: the user types at once, and
// Backspace and undo work on what was typed.
TEST_F(Link, ANewTitleTakesTypedKeys) {
    Host host(1 << 20);
    host.WantText(64);
    ASSERT_TRUE(Request(kRequestEdit));
    KGEN_VIEW* view = GetKgenView(Program());
    ASSERT_TRUE(view);
    for (char c : std::string("Hellox"))
        view->SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    view->SendMessage(WM_KEYDOWN, VK_BACK, 1);
    Pump();
    EXPECT_EQ(Program()->GetCurrentFieldText(), "Hello");
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    EXPECT_EQ(Program()->GetCurrentFieldText(), "Hellox");
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_REDO);
    EXPECT_EQ(Program()->GetCurrentFieldText(), "Hello");
    ASSERT_TRUE(Request(kRequestContinue, 0));
    EXPECT_EQ(host.Int(kStatus), kStatusDone);
    EXPECT_EQ(host.Text(kTextAt, 64), "Hello");
}

// The host's picture behind an edited title fills the canvas whatever its own size (the editor
// sends a small frame of its video).
TEST_F(Link, TheHostsPictureFillsTheCanvas) {
    Host host(1 << 20);
    constexpr int kW = 160, kH = 120;
    constexpr size_t kAt = 65536;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = kW;
    info.biHeight = kH;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::memcpy(host.B() + kAt, &info, sizeof(info));
    uint8_t* bits = host.B() + kAt + sizeof(info);
    for (int i = 0; i < kW * kH; i++) {
        bits[i * 3] = 0;        // blue
        bits[i * 3 + 1] = 200;  // green
        bits[i * 3 + 2] = 0;    // red
    }
    PutInt32(host.B(), kBackgroundOffset, static_cast<int32_t>(kAt));
    PutInt32(host.B(), kBackgroundSize, static_cast<int32_t>(sizeof(info) + kW * kH * 3));
    ASSERT_TRUE(Request(kRequestEdit));
    CString failure;
    KPTR<FBUF> frame = Program()->RenderAtResolution(RECT{0, 0, 720, 486}, failure);
    ASSERT_TRUE(frame) << static_cast<LPCSTR>(failure);
    // Near every corner and in the middle, the picture's green (the resampler softens the last
    // few pixels of the far edges).
    for (POINT p : {POINT{4, 4}, POINT{712, 4}, POINT{360, 243}, POINT{4, 478}, POINT{712, 478}}) {
        const uint8_t* px = frame->Pixel(p.x, p.y);
        EXPECT_GT(px[1], 150) << p.x << "," << p.y;
        EXPECT_LT(px[0] + px[2], 40) << p.x << "," << p.y;
    }
    Request(kRequestContinue, -3);
    EXPECT_EQ(host.Int(kStatus), kStatusFailed);
}

TEST_F(Link, ATitleSentBackComesAgainWithItsText) {
    Host host(1 << 20);
    const std::string data = Made(host, "Hello");
    ASSERT_FALSE(data.empty());
    host.PutRecord(data);
    host.WantText(64);
    host.Ready();
    ASSERT_TRUE(Request(kRequestEdit));
    EXPECT_EQ(Program()->GetCurrentFieldText(), "Hello");
    ASSERT_TRUE(Request(kRequestContinue, 0));
    EXPECT_EQ(host.Text(kTextAt, 64), "Hello");
    // Read back once more, the same title (its selection marks aside, the same bytes' count).
    const std::string again = host.RecordData();
    host.PutRecord(again);
    host.Ready();
    ASSERT_TRUE(Request(kRequestEdit));
    EXPECT_EQ(Program()->GetCurrentFieldText(), "Hello");
    ASSERT_TRUE(Request(kRequestContinue, 0));
    EXPECT_EQ(host.RecordData().size(), again.size());
}

TEST_F(Link, ARenderFillsPictureAndTextAndKeepsTheirBounds) {
    Host host(4 << 20);
    const std::string data = Made(host, "Hello");
    host.PutRecord(data);
    host.WantPicture(static_cast<int32_t>(PictureByteSize(720, 486)));
    // A text area of 4 bytes: three characters and the terminator; the byte after it untouched.
    host.WantText(4);
    host.B()[kTextAt + 4] = 0x5A;
    host.Ready();
    ASSERT_TRUE(Request(kRequestRender));
    EXPECT_EQ(host.Int(kStatus), kStatusDone);
    EXPECT_EQ(host.Text(kTextAt, 4), "Hel");
    EXPECT_EQ(host.B()[kTextAt + 3], 0);
    EXPECT_EQ(host.B()[kTextAt + 4], 0x5A);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(host.B() + kPictureAt);
    EXPECT_EQ(header->biWidth, 720);
    EXPECT_EQ(header->biHeight, 486);
    EXPECT_EQ(header->biBitCount, 32);
    // Some pixel carries the letters.
    bool drawn = false;
    const uint8_t* pixels = host.B() + kPictureAt + kPictureHeaderSize;
    for (size_t i = 0; i < 720u * 486u && !drawn; i++)
        drawn = pixels[i * 4 + 3] != 0;
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(GetInsync()->IsRenderLinked());
}

// The host asks for the same title frame after frame; whatever happened in between, each answer
// is the picture and text a fresh load of the bytes gives.
TEST_F(Link, ARenderOfTheSameTitleAgainIsTheFreshRender) {
    Host host(4 << 20);
    const std::string hello = Made(host, "Hello"), world = Made(host, "World");
    const size_t bytes = PictureByteSize(720, 486);
    host.WantPicture(static_cast<int32_t>(bytes));
    host.WantText(64);
    auto render = [&](const std::string& data) {
        host.PutRecord(data);
        host.Ready();
        EXPECT_TRUE(Request(kRequestRender));
        EXPECT_EQ(host.Int(kStatus), kStatusDone);
        return std::string(reinterpret_cast<const char*>(host.B()) + kPictureAt, bytes);
    };
    const std::string fresh = render(hello);
    ASSERT_EQ(host.Text(kTextAt, 64), "Hello");
    struct Case {
        const char* between;
        std::function<void()> happen;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"the same title once more", [&] { render(hello); }},
        {"another title", [&] { EXPECT_NE(render(world), fresh) << "the changed title drawn"; }},
        {"the document rewritten in the designer", [&] { Write("Changed"); }},
        {"an edit typed into and cancelled",
         [&] {
             host.PutRecord(hello);
             host.Ready();
             ASSERT_TRUE(Request(kRequestEdit));
             for (char c : std::string("Hi"))
                 GetKgenView(Program())->SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
             Request(kRequestContinue, -3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        render(hello);
        c.happen();
        EXPECT_TRUE(render(hello) == fresh) << "not the fresh render's bytes";
        EXPECT_EQ(host.Text(kTextAt, 64), "Hello");
    }
    // At a size not the title's own the document is scaled there and back for each render: the
    // second render, served at once as the host's frames are, is the fresh one's too.
    PutInt32(host.B(), kWidth, 352);
    PutInt32(host.B(), kHeight, 240);
    auto atOnce = [&](const std::string& data) {
        host.PutRecord(data);
        host.Ready();
        EXPECT_TRUE(GetInsync()->OnRequest(kRequestRender, 0));
        return std::string(reinterpret_cast<const char*>(host.B()) + kPictureAt, PictureByteSize(352, 240));
    };
    atOnce(world);
    const std::string small = atOnce(hello);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(atOnce(hello) == small) << "not the fresh render's bytes";
}

TEST_F(Link, ARenderWithoutAreasStillSucceeds) {
    Host host(1 << 20);
    host.PutRecord(Made(host, "Hi"));
    host.Ready();
    ASSERT_TRUE(Request(kRequestRender));
    EXPECT_EQ(host.Int(kStatus), kStatusDone);
}

TEST_F(Link, DoubleHeightModesReturnAPictureOfTheRequestedSize) {
    Host host(4 << 20);
    host.PutRecord(Made(host, "Hi"));
    host.WantPicture(static_cast<int32_t>(PictureByteSize(360, 240)));
    PutInt32(host.B(), kWidth, 360);
    PutInt32(host.B(), kHeight, 240);
    PutInt32(host.B(), kHeightMode, 3);
    host.Ready();
    ASSERT_TRUE(Request(kRequestRender));
    EXPECT_EQ(host.Int(kStatus), kStatusDone);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(host.B() + kPictureAt);
    EXPECT_EQ(header->biWidth, 360);
    EXPECT_EQ(header->biHeight, 240);
}

TEST_F(Link, RefusalsEndWithStatusOneAndTheirMessage) {
    struct Case {
        const char* name;
        void (*damage)(Host&);
        const char* message;  // a part of it; empty: the message is empty
    };
    const Case cases[] = {
        {"another version", [](Host& h) { PutInt32(h.B(), kVersionAt, 2); }, "3"},
        {"record past the mapping",
         [](Host& h) {
             h.PutRecord("x");
             PutInt32(h.B(), kRecord + kRecordDataLength, 1 << 30);
         },
         "TitleVexa"},
        {"negative record offset",
         [](Host& h) {
             h.PutRecord("x");
             PutInt32(h.B(), kRecord + kRecordDataOffset, -2000);
         },
         "TitleVexa"},
        {"damaged record", [](Host& h) { h.PutRecord(std::string(200, '\x7f')); }, "TitleVexa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(1 << 20);
        c.damage(host);
        host.Ready();
        EXPECT_FALSE(Request(kRequestEdit));
        EXPECT_EQ(host.Int(kStatus), kStatusFailed);
        EXPECT_NE(host.Text(kFailureMessage, kFailureMessageWidth).find(c.message), std::string::npos)
            << host.Text(kFailureMessage, kFailureMessageWidth);
        EXPECT_FALSE(GetInsync()->IsEditLinked());
    }
}

// A background picture that cannot be read safely is left out; the title is served without it.
TEST_F(Link, ABackgroundThatCannotBeCopiedIsLeftOut) {
    struct Case {
        const char* name;
        void (*damage)(Host&);
    };
    const Case cases[] = {
        {"larger than its bytes",
         [](Host& h) {
             PutInt32(h.B(), kBackgroundOffset, 65536);
             PutInt32(h.B(), kBackgroundSize, 100);
             PutInt32(h.B(), 65536, 40);
             PutInt32(h.B(), 65536 + 4, 5000);
             PutInt32(h.B(), 65536 + 8, 5000);
         }},
        {"past the mapping",
         [](Host& h) {
             PutInt32(h.B(), kBackgroundOffset, static_cast<int32_t>(h.Size() - 8));
             PutInt32(h.B(), kBackgroundSize, 4096);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(1 << 20);
        c.damage(host);
        host.Ready();
        ASSERT_TRUE(Request(kRequestEdit));
        EXPECT_EQ(host.Int(kStatus), kStatusTaken);
        EXPECT_TRUE(GetInsync()->IsEditLinked());
        EXPECT_EQ(Program()->GetSubBackground(), nullptr) << "no picture shown";
        Request(kRequestContinue, -3);
        EXPECT_EQ(host.Int(kStatus), kStatusFailed);
    }
}

TEST_F(Link, CancelIsStatusOneWithAnEmptyMessage) {
    Host host(1 << 20);
    PutText(host.B(), kFailureMessage, kFailureMessageWidth, "old");
    ASSERT_TRUE(Request(kRequestEdit));
    EXPECT_FALSE(Request(kRequestContinue, -3));
    EXPECT_EQ(host.Int(kStatus), kStatusFailed);
    EXPECT_EQ(host.Text(kFailureMessage, kFailureMessageWidth), "");
}

TEST_F(Link, ATitleAboveTheCapacityIsRefusedAndTheEditStaysOpen) {
    Host host(1 << 20);
    PutInt32(host.B(), kRecordCapacity, 10);
    ASSERT_TRUE(Request(kRequestEdit));
    AnswerBoxes(IDOK);
    Boxes().clear();
    EXPECT_FALSE(Request(kRequestContinue, 0));
    EXPECT_EQ(host.Int(kStatus), kStatusTaken);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(GetInsync()->IsEditLinked());
    PutInt32(host.B(), kRecordCapacity, 0);
    // The capacity was read when the request was taken: the copy still refuses.
    EXPECT_FALSE(Request(kRequestContinue, 0));
    EXPECT_TRUE(Request(kRequestContinue, -3) == FALSE);
}

TEST_F(Link, ValuesAAndBTravelThroughClamped) {
    struct Case {
        int32_t a, b, backA, backB;
    };
    const Case cases[] = {{14, 0, 14, 0}, {17, 4, 17, 4}, {13, 5, 17, 0}, {18, -1, 17, 0}, {15, 6, 15, 6}};
    Host host(1 << 20);
    const std::string data = Made(host, "A");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
        host.PutRecord(data, c.a, c.b);
        host.Ready();
        ASSERT_TRUE(Request(kRequestEdit));
        ASSERT_TRUE(Request(kRequestContinue, 0));
        EXPECT_EQ(host.Int(kRecord + kRecordValueA), c.backA);
        EXPECT_EQ(host.Int(kRecord + kRecordValueB), c.backB);
    }
}

TEST_F(Link, WithoutTheHostsMutexTheRequestIsIgnored) {
    Host host(1 << 20, false);
    EXPECT_FALSE(Request(kRequestEdit));
    EXPECT_EQ(host.Int(kStatus), kStatusReady) << "nothing written";
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kMutexName);
    EXPECT_EQ(mutex, nullptr) << "the designer made no mutex of its own";
    if (mutex)
        CloseHandle(mutex);
}

TEST_F(Link, SaveAndOpenEndTheEditWithTheirPaths) {
    Host host(1 << 20);
    ASSERT_TRUE(Request(kRequestEdit));
    GetInsync()->OnDocSaved();
    Pump();
    EXPECT_EQ(host.Int(kStatus), kStatusSaved);
    EXPECT_EQ(host.Text(kPath, kPathWidth), "Title 1.vxt");
    EXPECT_GT(host.Int(kRecord + kRecordDataLength), 0);
    // With the name cleared (a new title), File Save asks: the -8 handshake, then the dialog.
    host.Ready();
    ASSERT_TRUE(Request(kRequestEdit));
    GetInsync()->ClearPendingName();
    EXPECT_EQ(GetInsync()->GetRequestCopy()[kTitleName], 0);
}

// File > Open while the editor's title is edited: the designer hands the chosen file to the host.
// A file the host cannot take comes back as the title the user had, with the host's reason, and the
// user reads it with the file's name. A reason in a request that follows no open shows nothing.
TEST_F(Link, AFileTheHostDidNotOpenIsNamedWithTheHostsReason) {
    Host host(1 << 20);
    ASSERT_TRUE(Request(kRequestEdit));
    Write("Typed");
    // The host answers the designer's file-dialog handshake, as the title library does.
    std::thread answer([&] {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kMutexName);
        for (bool asked = false; !asked && mutex;) {
            WaitForSingleObject(mutex, INFINITE);
            asked = host.Int(kStatus) == kStatusFileDialog;
            if (asked)
                host.Ready();
            ReleaseMutex(mutex);
            Sleep(10);
        }
        if (mutex)
            CloseHandle(mutex);
    });
    plat::dialogs::PushFileAnswer("C:\\Titles\\Broken.vtl");
    Frame()->SendMessage(WM_COMMAND, ID_FILE_OPEN);
    answer.join();
    Pump();
    ASSERT_EQ(host.Int(kStatus), kStatusOpened);
    EXPECT_EQ(host.Text(kPath, kPathWidth), "C:\\Titles\\Broken.vtl");
    // The host could not open it: the title it was sent comes back with the reason.
    const std::string sent = host.RecordData();
    Boxes().clear();
    auto again = [&](const char* reason) {
        host.PutRecord(sent);
        PutText(host.B(), kFailureMessage, kFailureMessageWidth, reason);
        host.Ready();
        EXPECT_TRUE(Request(kRequestEdit));
    };
    again("It is not a title file.");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "File 'C:\\Titles\\Broken.vtl': It is not a title file.");
    EXPECT_TRUE(GetInsync()->IsEditLinked());
    EXPECT_EQ(std::string(Program()->GetCurrentFieldText()), "Typed");
    again("It is not a title file.");
    EXPECT_EQ(Boxes().size(), 1u) << "a reason after no open";
}

TEST_F(Link, TheEditQuestionIsAskedOnlyAfterARequestAndOnce) {
    Boxes().clear();
    EXPECT_EQ(INSYNC::AskEditWhileLinked(GetInsync()), 1) << "never linked: no question";
    EXPECT_TRUE(Boxes().empty());
    Host host(1 << 20);
    ASSERT_TRUE(Request(kRequestEdit));
    EXPECT_EQ(INSYNC::AskEditWhileLinked(GetInsync()), 1) << "while served: no question";
    EXPECT_TRUE(Request(kRequestContinue, 0));
    AnswerBoxes(IDNO);
    EXPECT_EQ(INSYNC::AskEditWhileLinked(GetInsync()), 0);
    AnswerBoxes(IDYES);
    EXPECT_EQ(INSYNC::AskEditWhileLinked(GetInsync()), 1);
    Boxes().clear();
    EXPECT_EQ(INSYNC::AskEditWhileLinked(GetInsync()), 1);
    EXPECT_TRUE(Boxes().empty()) << "asked once";
    AnswerBoxes(IDOK);
}

TEST_F(Link, DisconnectWritesTenAndClosesTheLink) {
    Host host(1 << 20);
    ASSERT_TRUE(Request(kRequestEdit));
    EXPECT_TRUE(Request(kRequestDisconnect));
    EXPECT_EQ(host.Int(kRequestTaken), kRequestDisconnect);
    EXPECT_EQ(host.Int(kStatus), kStatusFailed);
    EXPECT_EQ(GetInsync()->GetMode(), kRequestDisconnect);
}

}  // namespace
