// Kavlo400: the editor program. With a display the desktop is shown in a real window that takes
// the mouse and keyboard; without one the editor runs headless.
#include <cstdio>
#include <string>

#include "plat/Display.h"
#include "plat/Trace.h"
#include "shell/MessageLog.h"
#include "shell/ZandorApp.h"

namespace {

ZandorApp theApp;

// The program's arguments as one command line, each with spaces quoted.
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

// What the platform notices goes to the message log once it is open, like the editor's own traces.
void TraceToMessageLog(std::string_view line) {
    const bool ended = !line.empty() && line.back() == '\n';
    if (MessageLog::IsLogging())
        LogMessage("%.*s%s", static_cast<int>(line.size()), line.data(), ended ? "" : "\n");
    else
        std::fprintf(stderr, "%.*s%s", static_cast<int>(line.size()), line.data(), ended ? "" : "\n");
}

}  // namespace

int main(int argc, char** argv) {
    plat::SetTraceSink(TraceToMessageLog);
    if (!plat::display::StartPresenting("Kavlo 400"))
        std::fprintf(stderr, "Kavlo400: no display; running headless.\n");
    std::string line = CommandLine(argc, argv);
    int result = AfxWinMain(::GetModuleHandleA(NULL), NULL, &line[0], SW_SHOWNORMAL);
    plat::display::StopPresenting();
    plat::SetTraceSink(nullptr);
    return result;
}
