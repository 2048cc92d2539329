// Processes: a program of the machine root started with an argument vector (posix_spawn, never a
// shell), the process handle as a waitable object, exit codes and the start-up information the
// child reads back.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plat/Kernel.h"
#include "plat/Paths.h"
#include "plat/Process.h"
#include "plat/Root.h"
#include "w32kernel.h"

extern char** environ;

namespace plat {
namespace {

// Poll is the one place that learns of the child's end, and the other methods go through it. An
// ended process stays ended, so a wait on it takes nothing away and later waits succeed too.
class ProcessObject : public Waitable {
public:
    explicit ProcessObject(pid_t pid) : pid_(pid) {}
    ~ProcessObject() override {
        // Nobody waited: the child is collected in the background so that it leaves no zombie.
        if (!Poll()) {
            // The pid is copied because the object is gone by the time the detached thread runs.
            pid_t pid = pid_;
            std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
        }
    }
    const char* TypeName() const override { return "process"; }
    bool IsSignalledFor(uint32_t) const override { return false; }
    // The child's end is learnt from the system, outside the kernel's condition.
    bool IsPolled() const override { return true; }
    PollResult TryAcquirePolled(uint32_t) override { return Poll() ? PollResult::Taken : PollResult::Busy; }

    // True once the process has ended; collects it the first time.
    bool Poll() {
        std::lock_guard<std::mutex> guard(lock_);
        // A child can be collected only once, and its pid may then be given to another process, so
        // waitpid is not called again after the end was seen.
        if (ended_)
            return true;
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            ended_ = true;
            // An exit status keeps 8 bits, so exit(259) is reported as 3. A kill asked for through
            // Terminate reports the caller's code; another signal is added to 0xC0000000, so
            // signal 11 gives 0xC000000B.
            if (WIFEXITED(status))
                exitCode_ = static_cast<DWORD>(WEXITSTATUS(status));
            else if (terminated_ && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                exitCode_ = terminateCode_;
            else if (WIFSIGNALED(status))
                exitCode_ = 0xC0000000u + static_cast<DWORD>(WTERMSIG(status));
        } else if (r < 0 && errno == ECHILD) {
            // Collected elsewhere: it ended, its code is unknown.
            ended_ = true;
            exitCode_ = terminated_ ? terminateCode_ : 0;
        }
        return ended_;
    }
    DWORD ExitCode() {
        // Poll takes lock_ itself and the mutex is not recursive, so it has to run before the
        // guard below.
        Poll();
        std::lock_guard<std::mutex> guard(lock_);
        return ended_ ? exitCode_ : STILL_ACTIVE;
    }
    bool Terminate(DWORD code) {
        if (Poll())
            return false;
        {
            // The code is stored before the signal goes out, so that a Poll on another thread that
            // sees the SIGKILL already finds it. If the child exits by itself first, its own exit
            // code stands.
            std::lock_guard<std::mutex> guard(lock_);
            terminated_ = true;
            terminateCode_ = code;
        }
        return kill(pid_, SIGKILL) == 0;
    }
    pid_t Pid() const { return pid_; }

private:
    std::mutex lock_;
    pid_t pid_;
    bool ended_ = false;
    bool terminated_ = false;
    DWORD terminateCode_ = 0;
    DWORD exitCode_ = STILL_ACTIVE;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A dot counts only after the last separator: "C:\v1.2\tool" has no extension, "C:\v1\tool.exe"
// has one.
bool HasExtension(const std::string& path) {
    size_t slash = path.find_last_of("\\/:");
    size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// The name of the environment entry "NAME=value".
std::string EntryName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Every entry of that name is dropped before the new one is appended, so an inherited duplicate
// cannot hide the new value. Names are compared with case.
void SetEntry(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    for (auto it = env.begin(); it != env.end();)
        it = EntryName(*it) == name ? env.erase(it) : it + 1;
    env.push_back(name + "=" + value);
}

void RemoveEntry(std::vector<std::string>& env, const std::string& name) {
    for (auto it = env.begin(); it != env.end();)
        it = EntryName(*it) == name ? env.erase(it) : it + 1;
}

}  // namespace

// Splits a line into the program's name and its arguments, which follow different quoting rules. A
// blank line gives an empty vector; "C:\my app\a.exe" in quotes followed by x "b c" gives three
// entries.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    size_t i = 0, n = line.size();
    while (i < n && IsBlank(line[i]))
        ++i;
    if (i >= n)
        return args;
    // The program's name: up to a blank, or between quotes; backslashes are path separators there.
    std::string program;
    // The closing quote ends the name even when no blank follows, so "a"b yields a and then b. A
    // missing closing quote takes the rest of the line.
    if (line[i] == '"') {
        ++i;
        while (i < n && line[i] != '"')
            program += line[i++];
        if (i < n)
            ++i;
    } else {
        while (i < n && !IsBlank(line[i]))
            program += line[i++];
    }
    args.push_back(program);
    for (;;) {
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        // Quotes may open and close in the middle of an argument: a" "b is one argument holding a
        // blank. A lone pair of quotes still gives an empty argument.
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(line[i]))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\')
                    ++slashes, ++i;
                if (i < n && line[i] == '"') {
                    // 2n backslashes and a quote: n backslashes, the quote delimits; 2n+1: a quote.
                    arg.append(slashes / 2, '\\');
                    // After an even run the quote is left for the next turn of the loop, which
                    // opens or closes the quoting. Three backslashes and a quote give one
                    // backslash and a literal quote.
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    // Backslashes not followed by a quote stay as they are, so paths such as
                    // C:\a\b need no doubling.
                    arg.append(slashes, '\\');
                }
            } else if (line[i] == '"') {
                // "" inside quotes is a quote.
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

}  // namespace plat

using namespace plat;

BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID environment,
                           LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                           LPPROCESS_INFORMATION processInformation) {
    std::vector<std::string> args = SplitCommandLine(commandLine ? commandLine : "");
    // The application name, when given, decides which file runs, while the first word of the
    // command line still becomes argv[0].
    std::string program = applicationName && *applicationName ? applicationName
                          : args.empty()                      ? std::string()
                                                              : args.front();
    if (program.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (args.empty())
        args.push_back(program);
    std::string full = FullWindowsPath(program);
    std::string linux = ToLinuxPath(full);
    struct stat st {};
    // The name is tried as written first; ".exe" is added only if it has no extension and no such
    // file exists.
    if (!HasExtension(full) && (linux.empty() || stat(linux.c_str(), &st) != 0)) {
        full += ".exe";
        linux = ToLinuxPath(full);
    }
    if (linux.empty() || stat(linux.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (access(linux.c_str(), X_OK) != 0) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return FALSE;
    }
    // The directory is checked here but the child is not moved into it: it travels as a Windows
    // path in KAVLO_CURRENT_DIRECTORY.
    std::string directory = CurrentDirectory();
    if (currentDirectory && *currentDirectory) {
        directory = FullWindowsPath(currentDirectory);
        struct stat dir {};
        std::string linuxDir = ToLinuxPath(directory);
        if (linuxDir.empty() || stat(linuxDir.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }

    std::vector<std::string> env;
    if (environment) {
        // The block is a run of terminated strings closed by an empty one: A=1, B=2 and an empty
        // string give two entries.
        for (const char* p = static_cast<const char*>(environment); *p; p += std::strlen(p) + 1)
            env.emplace_back(p);
    } else {
        for (char** e = environ; e && *e; ++e)
            env.emplace_back(*e);
    }
    // Set even over a caller's own block, so that the child works in the same machine root as this
    // process.
    SetEntry(env, "KAVLO_ROOT", MachineRoot());
    SetEntry(env, "KAVLO_CURRENT_DIRECTORY", directory);
    // Without the flag the entry is removed, or the child would inherit the show value this
    // process was itself started with.
    if (startupInfo && (startupInfo->dwFlags & STARTF_USESHOWWINDOW))
        SetEntry(env, "KAVLO_SHOW_WINDOW", std::to_string(startupInfo->wShowWindow));
    else
        RemoveEntry(env, "KAVLO_SHOW_WINDOW");

    // These arrays point into the strings of args and env, so neither vector may change until
    // posix_spawn has returned.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, linux.c_str(), nullptr, nullptr, argv.data(), envp.data());
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        SetLastError(rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT : rc == EACCES ? ERROR_ACCESS_DENIED
                                                                           : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // If the caller wants no process information, this is the sole reference and its destructor
    // arranges the background collection on return.
    auto process = std::make_shared<ProcessObject>(pid);
    if (processInformation) {
        // Both handles stand for the same object, so waiting on hThread also waits for the end of
        // the process.
        processInformation->hProcess = AddHandle(process);
        processInformation->hThread = AddHandle(process);
        processInformation->dwProcessId = static_cast<DWORD>(pid);
        processInformation->dwThreadId = static_cast<DWORD>(pid);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace plat {

// True means only that the opener was started; whether it could show the file is not known here.
// The error text is optional.
bool OpenWithDesktop(const std::string& windowsPath, std::string* error) {
    std::string opener;
    const char* path = std::getenv("PATH");
    // posix_spawn does not search PATH, so it is walked here. Empty elements are skipped:
    // "/usr/bin::/bin" tries two folders.
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty())
            continue;
        std::string candidate = dir + "/xdg-open";
        if (access(candidate.c_str(), X_OK) == 0) {
            opener = candidate;
            break;
        }
    }
    if (opener.empty()) {
        if (error)
            *error = "xdg-open was not found";
        return false;
    }
    std::string file = ToLinuxPath(FullWindowsPath(windowsPath));
    if (file.empty()) {
        if (error)
            *error = "the file is outside the machine";
        return false;
    }
    std::vector<char*> argv = {opener.data(), file.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        if (error)
            *error = "xdg-open could not be started";
        return false;
    }
    // Collected in the background so that it leaves no zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace plat

void WINAPI GetStartupInfoA(LPSTARTUPINFOA info) {
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    info->cb = sizeof *info;
    // Reads what CreateProcessA put into the environment. If it is absent or empty, the flag stays
    // clear and wShowWindow stays 0.
    if (const char* show = std::getenv("KAVLO_SHOW_WINDOW"); show && *show) {
        info->dwFlags |= STARTF_USESHOWWINDOW;
        info->wShowWindow = static_cast<WORD>(std::atoi(show));
    }
}

BOOL WINAPI GetExitCodeProcess(HANDLE h, LPDWORD code) {
    auto process = LookupHandleAs<ProcessObject>(h);
    // A null result pointer is reported as an invalid handle too.
    if (!process || !code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *code = process->ExitCode();
    return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE h, UINT code) {
    auto process = LookupHandleAs<ProcessObject>(h);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A process that has already ended also ends up here, with ERROR_ACCESS_DENIED.
    if (!process->Terminate(code)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetProcessId(HANDLE h) {
    auto process = LookupHandleAs<ProcessObject>(h);
    return process ? static_cast<DWORD>(process->Pid()) : 0;
}
