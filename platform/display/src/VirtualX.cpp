// A private Xvfb for tests that show real windows.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <plat/Display.h>
#include <plat/DisplayTesting.h>

namespace plat::display {
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kSavedNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "KAVLO_HEADLESS",
                                       "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER",
                                       "SDL_FRAMEBUFFER_ACCELERATION"};

std::optional<std::string> GetEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// Waits for the server's child to end, killing it if it will not.
void Reap(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

struct VirtualX::Saved {
    std::optional<std::string> values[std::size(kSavedNames)];
};

bool VirtualX::Available() { return access(kXvfb, X_OK) == 0; }

VirtualX::VirtualX(int width, int height) {
    if (!Available()) {
        error_ = "Xvfb is not installed";
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // Everything the child needs is made before fork: it may only call async-signal-safe functions.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<const char*> argv = {"Xvfb",   "-displayfd", "3",   "-screen", "0",
                                     screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr};
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        // The server goes with the test process, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        if (fds[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(fds[1], 3);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        execv(kXvfb, const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(fds[1]);

    // The server writes its display number once it accepts connections. On a very busy machine its
    // start-up can take tens of seconds; the bound only keeps a server that never answers from
    // holding the caller up until the test's own limit.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error_ = "Xvfb did not report a display in time";
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        int ready = poll(&pfd, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[32];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = "Xvfb ended before reporting a display";
            break;
        }
        number.append(buffer, size_t(n));
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (!error_.empty() || number.empty()) {
        if (error_.empty())
            error_ = "Xvfb reported no display";
        kill(pid, SIGTERM);
        Reap(pid);
        return;
    }
    pid_ = pid;
    name_ = ":" + number;

    saved_ = std::make_unique<Saved>();
    for (size_t i = 0; i < std::size(kSavedNames); ++i)
        saved_->values[i] = GetEnv(kSavedNames[i]);
    setenv("DISPLAY", name_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("KAVLO_HEADLESS");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The server has no graphics hardware: SDL draws by itself rather than through GL emulated by a
    // driver library that is loaded and unloaded with each window and leaves its blocks behind
    // where no leak check can tell whose they were.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
}

VirtualX::~VirtualX() {
    if (pid_ <= 0)
        return;
    // SDL's connection must close before the server goes: Xlib ends a process whose server vanished.
    StopPresenting();
    kill(pid_, SIGTERM);
    Reap(pid_);
    for (size_t i = 0; i < std::size(kSavedNames); ++i) {
        if (saved_->values[i])
            setenv(kSavedNames[i], saved_->values[i]->c_str(), 1);
        else
            unsetenv(kSavedNames[i]);
    }
}

}  // namespace plat::display
