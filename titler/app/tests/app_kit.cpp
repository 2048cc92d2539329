/*
 * Runs the application tests without a user: message boxes and debug traces go into two
 * process-wide lists that tests read through Boxes() and Traces(). A global environment prepares
 * the process once, and DocsTest gives each test its own document manager and emptied lists. Catch
 * turns thrown MFC exceptions into plain values, which Run builds on.
 */
#include "app_kit.h"

#include <afxapp.h>
#include <kavlo/TempRoot.h>
#include <windows.h>

#include <fstream>
#include <sstream>

#include "app/DOC_MANAGER.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"

namespace {

std::vector<RecordedBox> g_boxes;
std::vector<std::string> g_traces;

// Answers IDOK at once, so the calling code carries on as if the user had pressed OK. A null text
// is recorded as empty, since a std::string cannot be built from null.
int RecordBox(LPCTSTR text, UINT type, UINT help) {
    g_boxes.push_back({text ? text : "", type, help});
    return IDOK;
}

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        root_ = new kavlo::test::TempRoot;
        TarsoRegisterKClasses();
        kframe_current();
        AfxSetMessageBoxHandler(RecordBox);
        if (HMODULE texts = LoadLibraryA("V400ResUs.dll"))
            AfxSetResourceHandle(texts);
        // As at start-up, the preferences are applied before anything reads them.
        GetPreference();
        // Set last, so traces from the steps above are not recorded.
        set_debug_sink([](const char* text) { g_traces.push_back(text); });
    }
    void TearDown() override {
        SetDocManager(nullptr);
        delete root_;
        root_ = nullptr;
    }

private:
    kavlo::test::TempRoot* root_ = nullptr;
};

// Registered during static initialisation, before RUN_ALL_TESTS; googletest owns and deletes the
// environment.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

std::vector<RecordedBox>& Boxes() { return g_boxes; }
std::vector<std::string>& Traces() { return g_traces; }

Thrown Catch(const std::function<void()>& body) {
    Thrown thrown;
    try {
        body();
    } catch (TARSO_EXCEPTION* e) {
        thrown.tarso = true;
        // Text and code are copied out before Delete() frees the exception.
        thrown.text = static_cast<LPCSTR>(e->m_text);
        thrown.code = e->m_code;
        e->Delete();
    } catch (CException* e) {
        thrown.other = true;
        e->Delete();
    }
    return thrown;
}

KVAL Evaluate(const std::string& text) {
    KVAL result;
    kval_copy(eval_command_text(text.c_str()), &result);
    return result;
}

Bytes& Bytes::raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data.insert(data.end(), b, b + n);
    return *this;
}

Bytes& Bytes::text(const std::string& s) {
    // The length goes first: "AB" becomes the bytes 02 41 42.
    u8(static_cast<uint8_t>(s.size()));
    return raw(s.data(), s.size());
}

std::vector<uint8_t> FileBytes(CFile& file) {
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    // Reads from the start wherever the file's position stood; a non-empty file is left at its
    // end.
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

std::string ReadLinuxFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void DocsTest::SetUp() {
    SetDocManager(new DOC_MANAGER);
    TARSO_APP::RegisterDocTemplates();
    // Emptied after the manager is set up, so nothing recorded during set-up counts towards the
    // test.
    g_boxes.clear();
    g_traces.clear();
}

// Resets shared state that SetUp does not itself set, so one test's closing flag or preferences do
// not reach the next.
void DocsTest::TearDown() {
    SetDocManager(nullptr);
    TARSO_APP::SetClosing(FALSE);
    PREFERENCE* preference = GetPreference();
    preference->m_capSize = 0;
    preference->m_promptIfClosing = 0;
    preference->m_promptIfClearing = 0;
    k_unwind_frames(3);
}

TARSO_DOC* DocsTest::NewDoc(int type, int number, int channel) {
    return GetDocManager()->CreateDoc(type, number, channel, TRUE);
}

// Catch fills the text only for a TARSO_EXCEPTION, so another CException also yields an empty
// string.
std::string DocsTest::Run(const char* text) {
    Thrown thrown = Catch([&] { execute_command_text(text); });
    return thrown.text;
}
