#include "program_kit.h"

#include "app/DOC_MANAGER.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TarsoSysvars.h"
#include "imaging/FBUF.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"
#include "render/RESOLUTION_LISTENER.h"

namespace program_kit {

namespace {
std::vector<Box> g_boxes;
int g_answer = IDOK;

int RecordBox(LPCTSTR text, UINT type, UINT) {
    g_boxes.push_back({text ? text : "", type});
    return g_answer;
}
}  // namespace

std::vector<Box>& Boxes() { return g_boxes; }
void AnswerBoxes(int answer) { g_answer = answer; }

ProgramTest::ProgramTest() {
    g_boxes.clear();
    g_answer = IDOK;
    AfxSetMessageBoxHandler(RecordBox);
}

ProgramTest::~ProgramTest() {
    Stop();
    AfxSetMessageBoxHandler(nullptr);
}

BOOL ProgramTest::Start(const std::string& commandLine, int show) {
    // As in a fresh process: no output raster, the 6-unit canvas and no preferences yet (an
    // earlier run in this process leaves its own, and start-up takes over what it finds).
    // Objects that outlive a run (the language's cached values) scale with the canvas as they would
    // within one run.
    RASTER::Current() = RASTER();
    const double height = CANVAS::Current().Height();
    CANVAS::Current().Set(6.0, 4.0 / 3.0);
    if (height > 0 && height != 6.0)
        NotifyResolutionScale(6.0 / height);
    tarso_sysvar_store(tarso_sysvar_row("preference"), nullptr);
    app = std::make_unique<TARSO_APP>();
    line = commandLine;
    AfxWinInit(::GetModuleHandleA(NULL), NULL, &line[0], show);
    started = app->InitInstance();
    Pump();
    return started;
}

void ProgramTest::Stop() {
    if (!app)
        return;
    if (app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd())
        app->m_pMainWnd->DestroyWindow();
    Pump();
    app->ExitInstance();
    app.reset();
    // The frame's end asked the thread to quit; the next test's pumps must not see it.
    MSG quit;
    while (::PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void ProgramTest::Pump() { plat::user::PumpUntilIdle(); }

void ProgramTest::PumpAsTheProgram() {
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
        if (app && app->PreTranslateMessage(&m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    Pump();
}

std::string ProgramTest::Run(const char* text) {
    try {
        execute_command_text(text);
    } catch (TARSO_EXCEPTION* e) {
        std::string error = static_cast<LPCSTR>(e->m_text);
        e->Delete();
        return error;
    } catch (CException* e) {
        e->Delete();
        return "exception";
    }
    return "";
}

CRect InkBox(FBUF* picture) {
    CRect ink(picture->Width(), picture->Height(), -1, -1);
    const uint32_t ground = picture->GetPixel(0, 0);
    for (int y = 0; y < picture->Height(); y++)
        for (int x = 0; x < picture->Width(); x++)
            if (picture->GetPixel(x, y) != ground) {
                ink.left = std::min<int>(ink.left, x);
                ink.top = std::min<int>(ink.top, y);
                ink.right = std::max<int>(ink.right, x + 1);
                ink.bottom = std::max<int>(ink.bottom, y + 1);
            }
    return ink;
}

int ProgramTest::CountBoxes(const std::string& part) const {
    int n = 0;
    for (const Box& box : g_boxes)
        n += box.text.find(part) != std::string::npos;
    return n;
}

}  // namespace program_kit
