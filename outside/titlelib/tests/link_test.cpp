// The link to the title designer, against scripted designers that open the shared block as the
// designer does: the fields of each request, the answers 0, 1, -4, -5 and -8, renders, damaged
// answers and a designer that goes away mid-request. The designer program is started from the
// program folder: there, it is this test program again ($KAVLO_TITLELIB_DESIGNER).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TitleVexa.h"
#include "VexaLink.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Paths.h"

using namespace vexalink;

namespace {

// ---- the designer's side -----------------------------------------------------------------------

// The shared objects as the designer opens them for one request.
class DesignerBlock {
public:
    // The objects are opened and not created, so a host must have made them first; otherwise the
    // handles stay null and Ok answers false. A mapping length of 0 takes in the whole block.
    DesignerBlock() {
        mapping_ = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kMappingName);
        mutex_ = OpenMutexA(SYNCHRONIZE, FALSE, kMutexName);
        block_ = mapping_ ? static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
    }
    // Each part is released on its own, since the constructor may have managed to open only some
    // of them.
    ~DesignerBlock() {
        if (block_)
            UnmapViewOfFile(block_);
        if (mapping_)
            CloseHandle(mapping_);
        if (mutex_)
            CloseHandle(mutex_);
    }
    bool Ok() const { return block_ && mutex_; }
    // Runs the work on the block while holding the mutex.
    template <class F>
    void Locked(F work) {
        WaitForSingleObject(mutex_, INFINITE);
        work(block_);
        ReleaseMutex(mutex_);
    }
    uint8_t* Raw() const { return block_; }

private:
    HANDLE mapping_ = nullptr, mutex_ = nullptr;
    uint8_t* block_ = nullptr;
};

// Writes a sound record. The head is zeroed first, so fields not set here read as 0, and a test
// that wants damage must apply it after this call. The total counts head and data together:
// "TITLE-1" gives kRecordHead + 7.
void PutRecord(uint8_t* b, const std::string& data, int32_t a = 17, int32_t valueB = 0) {
    std::memset(b + kRecord, 0, kRecordHead);
    PutInt32(b, kRecord + kRecordTotal, static_cast<int32_t>(kRecordHead + data.size()));
    PutInt32(b, kRecord + kRecordHeadSize, kRecordHead);
    PutInt32(b, kRecord + kRecordValueA, a);
    PutInt32(b, kRecord + kRecordValueB, valueB);
    PutInt32(b, kRecord + kRecordDataOffset, kRecordHead);
    PutInt32(b, kRecord + kRecordDataLength, static_cast<int32_t>(data.size()));
    std::memcpy(b + kHeaderSize, data.data(), data.size());
}

// The record the host holds: the head as the designer writes it, then the data.
std::string Record(const std::string& data, int32_t a = 17) {
    std::vector<uint8_t> block(kHeaderSize + data.size());
    PutRecord(block.data(), data, a);
    // The copy runs from the head straight into the data, which relies on the record's head ending
    // exactly at kHeaderSize, where PutRecord places the data.
    return std::string(reinterpret_cast<const char*>(block.data()) + kRecord, kRecordHead + data.size());
}

// A total of 0 means that the request carries no record, as for a new title, and gives an empty
// string.
std::string RecordData(const uint8_t* b) {
    const int32_t length = GetInt32(b, kRecord + kRecordDataLength);
    return GetInt32(b, kRecord + kRecordTotal) ? std::string(reinterpret_cast<const char*>(b + kHeaderSize), length)
                                               : std::string();
}

// The host lays out the block: the place and the capacity of the text area are read from its
// header, so this works only on a block that already carries a request.
void PutAreaText(uint8_t* b, const std::string& text) {
    PutText(b, static_cast<size_t>(GetInt32(b, kTextOffset)), static_cast<size_t>(GetInt32(b, kTextCapacity)),
            text.c_str());
}

// A render's answer: a picture of the requested size in the designer's form, each pixel's four
// bytes (b, g, r, a).
void PutPicture(uint8_t* b, int width, int height, uint32_t bgra, int32_t compression = BI_BITFIELDS) {
    // The picture's place comes from the request too. The size is the caller's choice, which lets
    // a test answer with another one than was asked for.
    uint8_t* p = b + GetInt32(b, kPictureOffset);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = static_cast<DWORD>(compression);
    std::memcpy(p, &h, sizeof h);
    // The three colour masks follow the 40-byte header: red, green, blue. They are written for
    // BI_RGB as well, so the pixels start at the same place in both forms.
    PutInt32(p, 40, 0x00FF0000);
    PutInt32(p, 44, 0x0000FF00);
    PutInt32(p, 48, 0x000000FF);
    // By those masks 0x80FF8040 is red FF, green 80 and blue 40, with 80 left in the fourth byte.
    for (int i = 0; i < width * height; ++i)
        PutInt32(p + kPictureHeaderSize, static_cast<size_t>(i) * 4, static_cast<int32_t>(bgra));
}

// A designer on a thread of its own: a "VexaMainClass" window whose requests the script answers.
class ScriptedDesigner {
public:
    using Script = std::function<void(ScriptedDesigner&, int request)>;

    // The window has to be made on the thread that pumps its messages. The constructor returns
    // only once it exists, so a library used afterwards finds this designer and has no need to
    // start the program.
    explicit ScriptedDesigner(Script script) : script_(std::move(script)) {
        thread_ = std::thread([this] { Run(); });
        while (!ready_)
            std::this_thread::yield();
    }
    // The window may be gone already after Vanish. Otherwise WM_CLOSE is posted, because only the
    // owning thread can destroy the window; the default handling destroys it, WM_DESTROY ends the
    // message loop, and the join can finish.
    ~ScriptedDesigner() {
        if (IsWindow(window_))
            PostMessageA(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    // Takes the request: copies the header and marks it taken.
    void Take(DesignerBlock& block, int request) {
        // The header and the record's data are copied because later requests and answers overwrite
        // the block. The test reads the copies by request number, starting at 0.
        block.Locked([&](uint8_t* b) {
            headers.emplace_back(b, b + kHeaderSize);
            records.push_back(RecordData(b));
            PutInt32(b, kRequestTaken, request);
            PutInt32(b, kStatus, kStatusTaken);
        });
    }
    // Waits for the host's answer to -8.
    void WaitForHost(DesignerBlock& block) {
        // The mutex is let go between two looks, so the host can get in to write its answer. Call
        // this outside Locked.
        for (int32_t status = 0; status != kStatusReady;) {
            Sleep(10);
            block.Locked([&](uint8_t* b) { status = GetInt32(b, kStatus); });
        }
    }
    // Only for use inside a script, which runs on the designer's thread: DestroyWindow fails for a
    // window of another thread.
    void Vanish() { DestroyWindow(window_); }

    // One entry for each Take, in the order of the requests, renders included.
    std::vector<std::vector<uint8_t>> headers;
    std::vector<std::string> records;
    // Raised after the script returns, so inside a script it is the number of requests answered
    // before this one. Scripts use it to choose their step.
    std::atomic<int> served{0};
    std::atomic<int> disconnects{0};

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<ScriptedDesigner*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // Messages that arrive while the window is being created find no object in the user data
        // yet and get the default handling.
        if (message == kMessage && self) {
            // A disconnect is only counted. It does not reach the script and does not raise
            // served, so it cannot shift a script's steps.
            if (wParam == kRequestDisconnect) {
                ++self->disconnects;
                return 0;
            }
            self->script_(*self, static_cast<int>(wParam));
            ++self->served;
            return 0;
        }
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    void Run() {
        WNDCLASSA c{};
        c.lpfnWndProc = Proc;
        c.lpszClassName = kMainWindowClass;
        RegisterClassA(&c);
        window_ = CreateWindowExA(0, kMainWindowClass, "Scripted designer", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
        // The object is attached before ready_ is set, so no request sent after the constructor
        // returns can miss it.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ready_ = true;
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0)
            DispatchMessageA(&m);
        // The class name is given back once the loop has ended, so the next designer in this
        // process can register it again.
        UnregisterClassA(kMainWindowClass, nullptr);
    }

    Script script_;
    std::thread thread_;
    HWND window_ = nullptr;
    std::atomic<bool> ready_{false};
};

// ---- the designer program, for the start-up tests ---------------------------------------------

LRESULT CALLBACK ProgramProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Answers renders only, with one fixed colour and text, by which a test can tell that the
    // answer came from the started program and not from a scripted designer.
    if (message == kMessage && wParam == kRequestRender) {
        DesignerBlock block;
        block.Locked([](uint8_t* b) {
            PutPicture(b, GetInt32(b, kWidth), GetInt32(b, kHeight), 0x80102030);
            PutAreaText(b, "From the program");
            PutInt32(b, kStatus, kStatusDone);
        });
        return 0;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

int DesignerProgram(const std::string& mode) {
    // The way the host asked for the window to be shown is written to a file, since the test runs
    // in another process. wShowWindow means something only when STARTF_USESHOWWINDOW is set;
    // without it the file says "none".
    STARTUPINFOA info;
    GetStartupInfoA(&info);
    std::ofstream(plat::ToLinuxPath("C:\\designer.txt"))
        << ((info.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(info.wShowWindow) : "none") << "\n";
    // This mode makes no window and does not end by itself, so the host has to give up waiting.
    if (mode == "silent")
        for (;;)
            Sleep(1000);
    WNDCLASSA c{};
    c.lpfnWndProc = ProgramProc;
    c.lpszClassName = kMainWindowClass;
    RegisterClassA(&c);
    CreateWindowExA(0, kMainWindowClass, "TitleVexa", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);
    return 0;
}

// Runs while the globals are initialised, before main. A process started with the variable set
// therefore acts as the designer and leaves through _Exit without running a test; with the
// variable unset or empty the tests run as usual.
[[maybe_unused]] const int kDesignerHook = [] {
    const char* mode = std::getenv("KAVLO_TITLELIB_DESIGNER");
    if (mode && *mode)
        std::_Exit(DesignerProgram(mode));
    return 0;
}();

// ---- the host's side ---------------------------------------------------------------------------

class Host : public VexaUlCallback {
public:
    int ShowOnTv(BITMAPINFOHEADER*) override { return 1; }
    int Grab(void*) override { return 0; }
    // The hook runs before openAnswer is read, so onOpen can still decide the answer, and the
    // reason, for the very call it is in.
    int OnOpenFile(const char* path) override {
        events.push_back(std::string("open ") + path);
        if (onOpen)
            onOpen();
        return openAnswer;
    }
    const char* OnGetOpenError() override { return openError.c_str(); }
    int OnSaveFile(const char* path) override {
        events.push_back(std::string("save ") + path);
        if (onSave)
            onSave();
        return 1;
    }
    const char* OnGetTitleName() override {
        events.push_back("name");
        return "C:\\Titles\\Hello";
    }
    // The callbacks in the order they came, as "open <path>", "save <path>" and "name".
    std::vector<std::string> events;
    std::function<void()> onOpen, onSave;
    int openAnswer = 1;
    std::string openError;
};

class LinkTest : public ::testing::Test {
protected:
    // Sets up the link back end for each test: the setting is written as 0 and a designer program
    // is put into the folder. Both must be there before MakeUl, because the VexaUl constructor
    // makes the choice.
    LinkTest() {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Kavlo 400\\Title Library", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
        DWORD no = 0;
        RegSetValueExA(key, "Stand-in", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&no), sizeof no);
        RegCloseKey(key);
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, sizeof self);
        std::string folder(self);
        folder = folder.substr(0, folder.find_last_of('\\') + 1);
        program = plat::ToLinuxPath(folder + "TitleVexa.exe");
        // The scripted designer stands in for the real one the program folder holds.
        std::filesystem::remove(program);
        // The link names the resolved path of this test program. A link to /proc/self/exe itself
        // would mean whichever process opens it.
        std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), program);
    }
    // The environment outlives the fixture, so the mode is removed here; otherwise a program
    // started in a later test would take it up.
    ~LinkTest() override { unsetenv("KAVLO_TITLELIB_DESIGNER"); }

    // No main window is given, and the extension, sizes and aspect ratio set here are the values
    // the edit test looks for in the request's header.
    std::unique_ptr<VexaUl> MakeUl() {
        auto ul = std::make_unique<VexaUl>("Kavlo400", nullptr, &host);
        ul->SetFileExtension(".vtl", "Kavlo Titles");
        ul->SetTvSize(720, 480);
        ul->SetAspectRatio(4, 3);
        return ul;
    }
    std::string Data(VexaUl& ul) {
        return std::string(static_cast<const char*>(ul.GetPrivateData()), static_cast<size_t>(ul.GetPrivateDataSize()));
    }

    // Declared first, so it is built before the constructor's body touches the registry and the
    // folder, and destroyed after the other members.
    kavlo::test::TempRoot root;
    std::string program;
    Host host;
};

TEST_F(LinkTest, TheSettingAndTheProgramFolderChooseTheBackEnd) {
    const char* keyName = "Software\\Velmora Systems\\Kavlo 400\\Title Library";
    struct Case {
        const char* setting;  // nullptr: no value; "" no key
        bool standIn;
    } cases[] = {{"", false}, {nullptr, false}, {"0", false}, {"1", true}, {"text", false}};
    for (const Case& c : cases) {
        // Each case starts without the key. The empty setting leaves it that way, while nullptr
        // creates the key again but writes no value.
        RegDeleteKeyA(HKEY_CURRENT_USER, keyName);
        if (!c.setting || *c.setting) {
            HKEY key = nullptr;
            RegCreateKeyExA(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
            if (c.setting && std::string(c.setting) == "text")
                RegSetValueExA(key, "Stand-in", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
            else if (c.setting) {
                const DWORD value = static_cast<DWORD>(std::stoi(c.setting));
                RegSetValueExA(key, "Stand-in", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
            }
            RegCloseKey(key);
        }
        EXPECT_EQ(MakeUl()->UsesStandIn() != 0, c.standIn) << (c.setting ? c.setting : "no value");
    }
    // Without a designer in the program folder the stand-in serves, whatever the setting.
    RegDeleteKeyA(HKEY_CURRENT_USER, keyName);
    std::filesystem::remove(program);
    EXPECT_TRUE(MakeUl()->UsesStandIn());
}

TEST_F(LinkTest, AnEditRequestCarriesTheHostsFieldsAndTheTitleComesBack) {
    ScriptedDesigner designer([](ScriptedDesigner& d, int request) {
        DesignerBlock block;
        ASSERT_TRUE(block.Ok());
        d.Take(block, request);
        // Value B is given as 6 here, unlike the 0 that Record writes, to show that the designer's
        // head fields come back as sent.
        block.Locked([](uint8_t* b) {
            PutRecord(b, "TITLE-1", 15, 6);
            PutAreaText(b, "Hello");
            PutInt32(b, kStatus, kStatusDone);
        });
    });
    auto ul = MakeUl();
    ASSERT_FALSE(ul->UsesStandIn());
    ul->SetFilename("C:\\Titles\\Old.vtl");
    // 16 pixels of 24 bits make rows of 48 bytes, which need no padding, so the size is the header
    // plus 576 bytes. The fill of 0x5A gives the comparison further down something to find.
    std::vector<uint8_t> background(sizeof(BITMAPINFOHEADER) + 16 * 12 * 3, 0x5A);
    BITMAPINFOHEADER bh{sizeof(BITMAPINFOHEADER), 16, 12, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(background.data(), &bh, sizeof bh);
    ASSERT_NE(ul->SetBackground(reinterpret_cast<BITMAPINFOHEADER*>(background.data())), 0);
    ASSERT_EQ(ul->Compose(), 1);
    // Only the first eight bytes are held against a built record, because Record leaves value B at
    // 0. The values and the data are checked one by one below.
    EXPECT_EQ(Data(*ul), Record("TITLE-1", 15).substr(0, 8) + Data(*ul).substr(8));
    EXPECT_EQ(Data(*ul).substr(kRecordHead), "TITLE-1");
    EXPECT_EQ(GetInt32(Data(*ul).data(), kRecordValueA), 15);
    EXPECT_EQ(GetInt32(Data(*ul).data(), kRecordValueB), 6);
    EXPECT_STREQ(ul->GetTextString(), "Hello");

    // The copy made when the request was taken; the block itself has since been changed by the
    // answer.
    ASSERT_EQ(designer.headers.size(), 1u);
    const uint8_t* h = designer.headers[0].data();
    EXPECT_EQ(GetInt32(h, kVersionAt), 3);
    // An edit asks for no picture, so the request names no place for one.
    EXPECT_EQ(GetInt32(h, kPictureOffset), 0);
    EXPECT_GT(GetInt32(h, kTextOffset), static_cast<int32_t>(kHeaderSize));
    EXPECT_GE(GetInt32(h, kTextCapacity), 256);
    EXPECT_EQ(GetInt32(h, kBackgroundSize), static_cast<int32_t>(background.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + kHostName)), "Kavlo400");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + kTitleName)), "C:\\Titles\\Old.vtl");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + kPath)), "C:\\Titles\\Old.vtl");
    // The length is spelled out because the text holds NULs: 20 + 1 for the description, 5 + 1 for
    // the pattern, 15 + 1 and 3 + 1 for all files, and the closing NUL make 48.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + kFilter), 48),
              std::string("Kavlo Titles (*.vtl)\0*.vtl\0All Files (*.*)\0*.*\0\0", 48));
    // The dot of ".vtl" is dropped here, although the filter keeps it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + kDefaultExtension)), "vtl");
    EXPECT_EQ(GetInt32(h, kWidth), 720);
    EXPECT_EQ(GetInt32(h, kHeight), 480);
    EXPECT_EQ(GetInt32(h, kCanvasWidth), 720);
    EXPECT_EQ(GetInt32(h, kCanvasHeight), 480);
    EXPECT_EQ(GetInt16(h, kAspectX), 4);
    EXPECT_EQ(GetInt16(h, kAspectY), 3);
    EXPECT_EQ(GetInt32(h, kFlags), 0);
    EXPECT_GT(GetInt32(h, kRecordCapacity), 1 << 20);
    EXPECT_EQ(GetInt32(h, kStatus), kStatusReady);
    // A new title: no record.
    EXPECT_EQ(designer.records[0], "");

    // The background travelled as given; the title goes back for the next edit.
    DesignerBlock block;
    // The shared objects are still open after Compose returned, since the library holds them
    // between requests. No request is running, so Raw may be read without the mutex.
    ASSERT_TRUE(block.Ok());
    EXPECT_EQ(std::memcmp(block.Raw() + GetInt32(h, kBackgroundOffset), background.data(), background.size()), 0);
    // The script gives the same answer again; what matters is that this request carries the title
    // and value A from the first one.
    ASSERT_EQ(ul->Compose(), 1);
    EXPECT_EQ(designer.records[1], "TITLE-1");
    EXPECT_EQ(GetInt32(designer.headers[1].data(), kRecord + kRecordValueA), 15);
    // The library says goodbye when it goes; a designer it did not start stays. (The bound of the
    // waits below only guards against a hang.)
    ul.reset();
    for (int i = 0; i < 60000 && designer.disconnects == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(designer.disconnects, 1);
    // The window must still be found, because the scripted designer was running before the library
    // came.
    EXPECT_NE(FindWindowA(kMainWindowClass, nullptr), nullptr);
}

TEST_F(LinkTest, ACancelOrARefusalEndsWithTheDesignersMessageAndKeepsTheTitle) {
    // A designer that speaks another version refuses, as an old one would.
    ScriptedDesigner designer([](ScriptedDesigner& d, int request) {
        DesignerBlock block;
        d.Take(block, request);
        block.Locked([&](uint8_t* b) {
            // The first answer has an empty message, as when the user cancels; the second gives a
            // reason. Both use kStatusFailed, so only the message tells them apart.
            const char* message = d.served == 0 ? "" : "TitleVexa: protocol 4 wanted, 3 found.";
            PutText(b, kFailureMessage, kFailureMessageWidth, message);
            PutInt32(b, kStatus, kStatusFailed);
        });
    });
    auto ul = MakeUl();
    const std::string kept = Record("KEPT");
    ASSERT_TRUE(ul->SetPrivateData(kept.data(), static_cast<int>(kept.size())));
    EXPECT_EQ(ul->Compose(), 0);
    EXPECT_STREQ(ul->GetErrorString(), "");
    EXPECT_EQ(ul->Compose(), 0);
    EXPECT_STREQ(ul->GetErrorString(), "TitleVexa: protocol 4 wanted, 3 found.");
    // Neither of the two failed edits touched the title, and the first request had carried it to
    // the designer.
    EXPECT_EQ(Data(*ul), kept);
    EXPECT_EQ(designer.records[0], "KEPT");
}

TEST_F(LinkTest, OpeningAndSavingInTheDesignerCallTheHostAndTheEditGoesOn) {
    auto ul = MakeUl();
    VexaUl* raw = ul.get();
    ScriptedDesigner designer([&](ScriptedDesigner& d, int request) {
        DesignerBlock block;
        d.Take(block, request);
        const int n = d.served;
        block.Locked([&](uint8_t* b) {
            // The kind of request is looked at before the count, because the render made during
            // the save raises the count too. The order is edit 0, edit 1, render 2, edit 3.
            if (request == kRequestRender) {
                PutPicture(b, GetInt32(b, kWidth), GetInt32(b, kHeight), 0xFF0000FF);
                PutInt32(b, kStatus, kStatusDone);
            } else if (n == 0) {
                PutRecord(b, "BEFORE-OPEN");
                PutText(b, kPath, kPathWidth, "C:\\Titles\\Other.vtl");
                PutInt32(b, kStatus, kStatusOpened);
            } else if (n == 1) {
                PutRecord(b, "SAVED");
                PutAreaText(b, "Saved text");
                PutText(b, kPath, kPathWidth, "C:\\Titles\\Saved.vtl");
                PutInt32(b, kStatus, kStatusSaved);
            } else {
                PutRecord(b, "FINAL");
                PutInt32(b, kStatus, kStatusDone);
            }
        });
    });
    // The host loads the opened file; while saving it renders the title it was given.
    const std::string opened = Record("OTHER-FILE");
    // Setting a title inside the callback replaces "BEFORE-OPEN", and the next edit request must
    // carry this one.
    host.onOpen = [&] { raw->SetPrivateData(opened.data(), static_cast<int>(opened.size())); };
    std::string atSave;
    BITMAPINFOHEADER rendered{};
    host.onSave = [&] {
        atSave = Data(*raw);
        // Rendering inside the callback is allowed because it runs on the thread that is
        // composing. The header is copied, since the picture belongs to the library.
        if (BITMAPINFOHEADER* picture = raw->Render(160, 120))
            rendered = *picture;
    };
    ASSERT_EQ(ul->Compose(), 1);
    EXPECT_EQ(host.events, (std::vector<std::string>{"open C:\\Titles\\Other.vtl", "save C:\\Titles\\Saved.vtl"}));
    // The edit went on with the opened title, and the saved title was the host's while it saved.
    ASSERT_EQ(designer.records.size(), 4u);
    EXPECT_EQ(designer.records[1], "OTHER-FILE");
    EXPECT_EQ(atSave.substr(kRecordHead), "SAVED");
    EXPECT_EQ(rendered.biWidth, 160);
    EXPECT_EQ(rendered.biHeight, 120);
    // Request 2 is the render and request 3 the edit that follows the save; both carry the title
    // that was just saved.
    EXPECT_EQ(designer.records[2], "SAVED");
    EXPECT_EQ(designer.records[3], "SAVED");
    EXPECT_EQ(Data(*ul).substr(kRecordHead), "FINAL");
}

// A file the user opened that the host does not take: the edit goes on with the title the designer
// sent, and its request says why the file did not open (the host's reason, or the library's when
// the host gives none). A request after a file that opened says nothing.
TEST_F(LinkTest, AnOpenedFileTheHostRefusesComesBackWithItsReason) {
    ScriptedDesigner designer([&](ScriptedDesigner& d, int request) {
        DesignerBlock block;
        d.Take(block, request);
        const int n = d.served;
        block.Locked([&](uint8_t* b) {
            // Three edits in a row end with an opened file and the fourth ends the composing,
            // which leaves one request after each of the host's answers.
            if (n < 3) {
                PutRecord(b, "TYPED");
                PutText(b, kPath, kPathWidth, "C:\\Titles\\Broken.vtl");
                PutInt32(b, kStatus, kStatusOpened);
            } else {
                PutRecord(b, "FINAL");
                PutInt32(b, kStatus, kStatusDone);
            }
        });
    });
    auto ul = MakeUl();
    VexaUl* raw = ul.get();
    const std::string other = Record("OTHER-FILE");
    int opens = 0;
    // The first opening is refused with a reason, the second without one, and the third is
    // accepted and loads the other title.
    host.onOpen = [&] {
        host.openAnswer = opens == 2 ? 1 : 0;
        host.openError = opens == 0 ? "It is not a title file." : "";
        if (opens == 2)
            raw->SetPrivateData(other.data(), static_cast<int>(other.size()));
        opens++;
    };
    ASSERT_EQ(ul->Compose(), 1);
    ASSERT_EQ(designer.headers.size(), 4u);
    // Reads the message field of a request's copied header. The note in request i speaks of the
    // file opened in the answer to request i - 1, so request 0 has none.
    auto note = [&](int i) { return std::string(reinterpret_cast<const char*>(designer.headers[i].data() + kFailureMessage)); };
    EXPECT_EQ(note(0), "");
    EXPECT_EQ(note(1), "It is not a title file.");
    EXPECT_EQ(designer.records[1], "TYPED");
    EXPECT_EQ(note(2), "The file could not be opened as a title.");
    EXPECT_EQ(designer.records[2], "TYPED");
    EXPECT_EQ(note(3), "");
    EXPECT_EQ(designer.records[3], "OTHER-FILE");
}

TEST_F(LinkTest, TheFileDialogHandshakeFillsTheFieldsWithTheSuggestedName) {
    std::string path, name, extension;
    ScriptedDesigner designer([&](ScriptedDesigner& d, int request) {
        DesignerBlock block;
        d.Take(block, request);
        // The path is emptied on purpose, so the one found after the handshake can only have come
        // from the host's OnGetTitleName.
        block.Locked([](uint8_t* b) {
            PutRecord(b, "CURRENT");
            PutAreaText(b, "Hello");
            PutText(b, kPath, kPathWidth, "");
            PutInt32(b, kStatus, kStatusFileDialog);
        });
        // Waits with the mutex free; inside Locked the host could never write kStatusReady and
        // both sides would hang.
        d.WaitForHost(block);
        // The same request goes on after the handshake. No new record is written, so the title
        // that comes back is the "CURRENT" sent with the dialog's status.
        block.Locked([&](uint8_t* b) {
            path = reinterpret_cast<const char*>(b + kPath);
            name = reinterpret_cast<const char*>(b + kTitleName);
            extension = reinterpret_cast<const char*>(b + kDefaultExtension);
            PutInt32(b, kStatus, kStatusDone);
        });
    });
    auto ul = MakeUl();
    ul->SetFilename("Untitled.vtl");
    ASSERT_EQ(ul->Compose(), 1);
    EXPECT_EQ(path, "C:\\Titles\\Hello");
    EXPECT_EQ(name, "Untitled.vtl");
    EXPECT_EQ(extension, "vtl");
    EXPECT_EQ(host.events, (std::vector<std::string>{"name"}));
    // The title sent before the dialog is kept to the end of the edit.
    EXPECT_EQ(Data(*ul).substr(kRecordHead), "CURRENT");
}

TEST_F(LinkTest, ARenderIsCheckedAgainstWhatWasAskedFor) {
    struct Case {
        const char* what;
        std::function<void(uint8_t*)> answer;
        bool good;
    };
    const Case cases[] = {
        {"as asked", [](uint8_t* b) { PutPicture(b, 64, 48, 0x80FF8040); }, true},
        {"top-down", [](uint8_t* b) {
             PutPicture(b, 64, 48, 0x80FF8040);
             // Offset 8 is the header's height; a negative one marks the rows as running from the
             // top down.
             PutInt32(b + GetInt32(b, kPictureOffset), 8, -48);
         }, true},
        {"plain colours", [](uint8_t* b) { PutPicture(b, 64, 48, 0x80FF8040, BI_RGB); }, true},
        {"another width", [](uint8_t* b) { PutPicture(b, 65, 48, 0); }, false},
        {"another height", [](uint8_t* b) { PutPicture(b, 64, 4800, 0); }, false},
        {"24 bits", [](uint8_t* b) {
             PutPicture(b, 64, 48, 0);
             // Offset 12 holds two 16-bit fields: the low half is 1 plane, the high half 0x18,
             // which is 24 bits.
             PutInt32(b + GetInt32(b, kPictureOffset), 12, 0x00180001);
         }, false},
        {"other masks", [](uint8_t* b) {
             PutPicture(b, 64, 48, 0);
             // Offset 40 is the red mask, so the picture claims another colour order than the one
             // agreed on.
             PutInt32(b + GetInt32(b, kPictureOffset), 40, 0xFF);
         }, false},
        {"a header of another size", [](uint8_t* b) {
             PutPicture(b, 64, 48, 0);
             // Offset 0 is the header's own size, which would put the pixels somewhere else than
             // expected.
             PutInt32(b + GetInt32(b, kPictureOffset), 0, 124);
         }, false},
    };
    const Case* current = nullptr;
    std::vector<int32_t> asked;
    ScriptedDesigner designer([&](ScriptedDesigner& d, int request) {
        DesignerBlock block;
        d.Take(block, request);
        block.Locked([&](uint8_t* b) {
            // Noted before the answer is written, because the answer may overwrite parts of the
            // block.
            asked = {GetInt32(b, kWidth), GetInt32(b, kHeight), GetInt32(b, kPictureCapacity)};
            current->answer(b);
            PutAreaText(b, "Rendered");
            PutInt32(b, kStatus, kStatusDone);
        });
    });
    auto ul = MakeUl();
    for (const Case& c : cases) {
        // The script reads this pointer on its own thread. It may be changed here because Render
        // returns only after the request has ended.
        current = &c;
        BITMAPINFOHEADER* picture = ul->Render(64, 48);
        ASSERT_EQ(picture != nullptr, c.good) << c.what;
        EXPECT_EQ(asked[0], 64);
        EXPECT_EQ(asked[1], 48);
        EXPECT_GE(asked[2], static_cast<int32_t>(PictureByteSize(64, 48)));
        if (!picture) {
            EXPECT_STRNE(ul->GetErrorString(), "") << c.what;
            continue;
        }
        // Whichever form the designer used, the caller gets a plain BI_RGB picture without masks,
        // so the first pixel follows directly after the header.
        EXPECT_EQ(picture->biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(picture->biSizeImage, 64u * 48 * 4);
        EXPECT_EQ(GetInt32(picture + 1, 0), static_cast<int32_t>(0x80FF8040)) << c.what;
        EXPECT_STREQ(ul->GetTextString(), "Rendered");
    }
    // Within the 4096 limit of VexaUl::Render, so the refusal has to come from behind that check.
    EXPECT_EQ(ul->Render(2000, 2000), nullptr);
}

TEST_F(LinkTest, DamagedTitlesFromTheDesignerAreRefusedAndNothingIsLost) {
    // Each entry damages one field of a record that is otherwise sound: a length that is zero,
    // negative or far too large, a total of 12, and data said to start elsewhere.
    const std::function<void(uint8_t*)> answers[] = {
        [](uint8_t* b) { PutInt32(b, kRecord + kRecordDataLength, 0); },
        [](uint8_t* b) { PutInt32(b, kRecord + kRecordDataLength, -5); },
        [](uint8_t* b) { PutInt32(b, kRecord + kRecordDataLength, 0x7FFFFFFF); },
        [](uint8_t* b) { PutInt32(b, kRecord + kRecordTotal, 12); },
        [](uint8_t* b) { PutInt32(b, kRecord + kRecordDataOffset, 128); },
    };
    int which = 0;
    ScriptedDesigner designer([&](ScriptedDesigner& d, int request) {
        DesignerBlock block;
        d.Take(block, request);
        block.Locked([&](uint8_t* b) {
            PutRecord(b, "BROKEN");
            // The damage comes after PutRecord, which would otherwise write the good values over
            // it.
            answers[which](b);
            // A text area without its terminator is cut at its end.
            std::memset(b + GetInt32(b, kTextOffset), 'x', static_cast<size_t>(GetInt32(b, kTextCapacity)));
            PutInt32(b, kStatus, kStatusDone);
        });
    });
    auto ul = MakeUl();
    const std::string kept = Record("KEPT");
    ASSERT_TRUE(ul->SetPrivateData(kept.data(), static_cast<int>(kept.size())));
    // The script holds this counter by reference, so each Compose meets the next kind of damage.
    // The title must be the kept one after each of them.
    for (which = 0; which < 5; ++which) {
        EXPECT_EQ(ul->Compose(), 0) << which;
        EXPECT_STRNE(ul->GetErrorString(), "");
        EXPECT_EQ(Data(*ul), kept);
    }
    // The host refuses such records from its caller as well.
    std::string bad = kept;
    // "KEPT" has 4 bytes, so a length of 3 no longer agrees with the total. The offset is used
    // without kRecord because the string begins at the record's head.
    PutInt32(bad.data(), kRecordDataLength, 3);
    EXPECT_EQ(ul->SetPrivateData(bad.data(), static_cast<int>(bad.size())), 0);
    EXPECT_EQ(Data(*ul), kept);
}

TEST_F(LinkTest, ADesignerThatGoesAwayMidRequestIsAnErrorAndNothingIsLost) {
    ScriptedDesigner designer([](ScriptedDesigner& d, int request) {
        DesignerBlock block;
        d.Take(block, request);
        // The request has been taken but gets no final status, so the host can learn of the end
        // only from the window's disappearance.
        d.Vanish();
    });
    auto ul = MakeUl();
    const std::string kept = Record("KEPT");
    ASSERT_TRUE(ul->SetPrivateData(kept.data(), static_cast<int>(kept.size())));
    EXPECT_EQ(ul->Compose(), 0);
    EXPECT_NE(std::string(ul->GetErrorString()).find("closed"), std::string::npos) << ul->GetErrorString();
    EXPECT_EQ(Data(*ul), kept);
}

TEST_F(LinkTest, TheDesignerIsStartedHiddenFromTheProgramFolder) {
    // A window left over from elsewhere would serve the request, and the program would not be
    // started at all.
    ASSERT_EQ(FindWindowA(kMainWindowClass, nullptr), nullptr);
    // The started program inherits the variable, and kDesignerHook turns it into a designer.
    setenv("KAVLO_TITLELIB_DESIGNER", "serve", 1);
    {
        auto ul = MakeUl();
        BITMAPINFOHEADER* picture = ul->Render(32, 24);
        ASSERT_NE(picture, nullptr) << ul->GetErrorString();
        EXPECT_EQ(GetInt32(picture + 1, 0), static_cast<int32_t>(0x80102030));
        EXPECT_STREQ(ul->GetTextString(), "From the program");
        // The program's "C:\designer.txt" as seen from the Linux side of the temporary root.
        std::ifstream shown(root.Linux("drive_c/designer.txt"));
        std::string show;
        shown >> show;
        EXPECT_EQ(show, "0");  // hidden
    }
    // The designer this library started has ended by the time the library is gone.
    EXPECT_EQ(FindWindowA(kMainWindowClass, nullptr), nullptr);
}

TEST_F(LinkTest, ADesignerThatShowsNoWindowInTimeIsAnError) {
    kavlo::test::HeldClock clock;
    // The program starts and stays alive without a window, so what is tested is the wait for the
    // window and not a failed start.
    setenv("KAVLO_TITLELIB_DESIGNER", "silent", 1);
    auto ul = MakeUl();
    EXPECT_EQ(ul->Render(32, 24), nullptr);
    EXPECT_NE(std::string(ul->GetErrorString()).find("in time"), std::string::npos) << ul->GetErrorString();
    ul.reset();
    // A program that is not one cannot be started.
    std::filesystem::remove(program);
    std::ofstream(program) << "not a program";
    auto another = MakeUl();
    EXPECT_EQ(another->Render(32, 24), nullptr);
    EXPECT_NE(std::string(another->GetErrorString()).find("started"), std::string::npos);
}

}  // namespace
