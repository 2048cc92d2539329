/*
 * Prepares the process once for the object system's tests and lets them observe it. Message boxes
 * and debug lines go into process-wide lists that grow until a test clears them, so a test can see
 * what earlier ones left. Thrown MFC exceptions become plain values, and command rows can be lent
 * a test body.
 */
#include "lang_kit.h"

#include <afxapp.h>
#include <gtest/gtest.h>
#include <kavlo/TempRoot.h>
#include <windows.h>

#include "app/PREFERENCE.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_EXCEPTION.h"
#include "lang/KClass.h"
#include "lang/KFRAME.h"
#include "lang/KStrings.h"
#include "test_classes.h"

namespace {

std::vector<RecordedBox> g_boxes;
int g_answer = IDOK;
std::vector<std::string> g_traces;

// Returns at once with g_answer in place of a user's click; a null text is recorded as an empty
// string.
int RecordBox(LPCTSTR text, UINT type, UINT) {
    g_boxes.push_back({text ? text : "", type});
    return g_answer;
}

class LangEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        root_ = new kavlo::test::TempRoot;
        TarsoRegisterKClasses();
        register_test_kclasses();
        // The base frame is a static K object that lives for the run, as the anchors do in the
        // program, so the object base keeps its lists.
        kframe_current();
        AfxSetMessageBoxHandler(RecordBox);
        if (HMODULE texts = LoadLibraryA("V400ResUs.dll"))
            AfxSetResourceHandle(texts);
        // As at start-up, the preferences are applied before anything reads them.
        GetPreference();
        set_debug_sink([](const char* text) { g_traces.push_back(text); });
    }
    void TearDown() override {
        delete root_;
        root_ = nullptr;
    }

private:
    kavlo::test::TempRoot* root_ = nullptr;
};

// The initializer registers the environment before the tests run; googletest then owns the object
// and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new LangEnvironment);

}  // namespace

std::vector<RecordedBox>& Boxes() { return g_boxes; }
void ClearBoxes() { g_boxes.clear(); }
void SetBoxAnswer(int answer) { g_answer = answer; }

std::vector<std::string>& Traces() { return g_traces; }
void ClearTraces() { g_traces.clear(); }

Thrown Catch(const std::function<void()>& body) {
    Thrown thrown;
    // CException is caught last: placed earlier, it would also take the archive exceptions, which
    // derive from it. Fields are copied out before Delete, which may free the object.
    try {
        body();
    } catch (TARSO_EXCEPTION* e) {
        thrown.tarso = true;
        thrown.text = static_cast<LPCSTR>(e->m_text);
        thrown.code = e->m_code;
        e->Delete();
    } catch (CArchiveException* e) {
        thrown.archive = true;
        thrown.cause = e->m_cause;
        e->Delete();
    } catch (CException* e) {
        thrown.other = true;
        e->Delete();
    }
    return thrown;
}

PluggedCommand::PluggedCommand(const char* name, CMD_WRAPPER wrapper, const void* routine) : m_name(name) {
    for (int t = 0; t < K_TABLE_COUNT; t++)
        for (CMD_DESC* row = command_table(t); row->name; row++)
            if (m_name == row->name) {
                m_wrapper = row->wrapper;
                m_routine = row->routine;
                m_direct = row->direct;
            }
    // Must come after the search above, which saves the body that this call replaces.
    k_plug_command(name, wrapper, routine);
}

// Two objects for one command must end in reverse order of creation, because the second has saved
// the first one's test body.
PluggedCommand::~PluggedCommand() {
    if (m_direct)
        k_plug_command(m_name.c_str(), m_direct);
    else
        k_plug_command(m_name.c_str(), m_wrapper, m_routine);
}
