// TitleVexa: the title designer program. With a display its window is shown on the screen and
// takes the mouse and keyboard; without one it runs headless. It comes up as its starter asked:
// hidden when the editor's title library starts it.
#include <cstdio>
#include <string>

#include "app/TARSO_APP.h"
#include "plat/Display.h"

namespace {

TARSO_APP theApp;

std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!line.empty())
            line += ' ';
        line += arg.find(' ') != std::string::npos ? '"' + arg + '"' : arg;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    const int show = startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : SW_SHOWNORMAL;
    // Started hidden to serve the editor, the designer's windows come and go over the editor's:
    // its real window shows only while one of them does.
    plat::display::SetHideWhileEmpty(show == SW_HIDE);
    if (!plat::display::StartPresenting("TitleVexa"))
        std::fprintf(stderr, "TitleVexa: no display; running headless.\n");
    std::string line = CommandLine(argc, argv);
    const int result = AfxWinMain(::GetModuleHandleA(NULL), NULL, &line[0], show);
    plat::display::StopPresenting();
    return result;
}
