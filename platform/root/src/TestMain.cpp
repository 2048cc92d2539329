// The main of every test program: GoogleTest's, with a time limit for each test. CTest runs a whole
// test suite in one process, so a test that hangs must end by its own limit and name itself: after
// KAVLO_TEST_TIMEOUT seconds (300 when unset, 0 for none) of one test, the program prints the test's
// name, ends the programs that the test started (a title designer waiting for its host, say: they
// would outlive it and hold CTest's output pipe open) and ends with exit code 124.
//
// The machine roots that tests lay out (kavlo::test::TempRoot) are thrown away, so they are made in
// memory when the machine allows: without a TMPDIR of the caller's, temporary files go to a folder of
// /dev/shm (a tmpfs with at least 2 GiB free), where the registry's and INI files' synced writes
// and the roots' many small files cost no disk.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Ends every process whose parent is this one. Only system calls and the stack: the hanging test
// may hold the allocator's lock.
void EndChildProcesses() {
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return;
    const pid_t self = getpid();
    alignas(8) char entries[8192];
    for (;;) {
        const long n = syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
            at += entry->d_reclen;
            pid_t pid = 0;
            const char* name = entry->d_name;
            for (; *name >= '0' && *name <= '9'; ++name)
                pid = pid * 10 + (*name - '0');
            if (*name || pid <= 0)
                continue;
            char path[64] = "/proc/";
            char* end = path + 6;
            for (const char* c = entry->d_name; *c; ++c)
                *end++ = *c;
            const char tail[] = "/stat";
            for (const char* c = tail; *c; ++c)
                *end++ = *c;
            *end = 0;
            const int file = open(path, O_RDONLY | O_CLOEXEC);
            if (file < 0)
                continue;
            char line[512];
            const ssize_t got = read(file, line, sizeof line - 1);
            close(file);
            if (got <= 0)
                continue;
            line[got] = 0;
            // "pid (name) state ppid ...": the name may hold blanks and parentheses.
            const char* paren = nullptr;
            for (const char* c = line; *c; ++c)
                if (*c == ')')
                    paren = c;
            if (!paren || paren[1] != ' ' || !paren[2] || paren[3] != ' ')
                continue;
            pid_t parent = 0;
            for (const char* c = paren + 4; *c >= '0' && *c <= '9'; ++c)
                parent = parent * 10 + (*c - '0');
            if (parent == self)
                kill(pid, SIGKILL);
        }
    }
    close(proc);
}

class TestTimeLimit : public ::testing::EmptyTestEventListener {
public:
    // The watcher's state lives as long as the process: GoogleTest deletes its listeners at exit
    // (and a test may call exit()), while the watcher still waits on it.
    explicit TestTimeLimit(std::chrono::seconds limit) : s_(new State{limit}) {
        State* s = s_;
        std::thread([s] { Watch(*s); }).detach();
    }

    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard lock(s_->mutex);
        s_->name = std::string(test.test_suite_name()) + "." + test.name();
        s_->deadline = std::chrono::steady_clock::now() + s_->limit;
        s_->running = true;
        s_->changed.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(s_->mutex);
        s_->running = false;
        s_->changed.notify_all();
    }

private:
    struct State {
        const std::chrono::seconds limit;
        std::mutex mutex;
        std::condition_variable changed;
        std::string name;
        std::chrono::steady_clock::time_point deadline;
        bool running = false;
    };

    static void Watch(State& s) {
        std::unique_lock lock(s.mutex);
        for (;;) {
            if (!s.running) {
                s.changed.wait(lock);
                continue;
            }
            const auto deadline = s.deadline;
            if (s.changed.wait_until(lock, deadline, [&] { return !s.running || s.deadline != deadline; }))
                continue;
            const std::string text = "\n[  TIMEOUT ] " + s.name + " did not end within " +
                                     std::to_string(s.limit.count()) + " s: the test program is ended\n";
            // Only write(): the hanging test may hold the stdio lock. Standard output, after the
            // test's "[ RUN      ]" line.
            (void)!write(STDOUT_FILENO, text.data(), text.size());
            EndChildProcesses();
            _exit(124);
        }
    }

    State* s_;
};

void UseMemoryForTemporaryFiles() {
    if (const char* own = std::getenv("TMPDIR"); own && *own)
        return;
    constexpr long kTmpfsMagic = 0x01021994;
    struct statfs fs {};
    struct statvfs vfs {};
    if (statfs("/dev/shm", &fs) != 0 || fs.f_type != kTmpfsMagic || statvfs("/dev/shm", &vfs) != 0 ||
        double(vfs.f_bavail) * double(vfs.f_frsize) < 2.0 * 1024 * 1024 * 1024)
        return;
    const std::string folder = "/dev/shm/kavlo-tests-" + std::to_string(getuid());
    struct stat st {};
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || access(folder.c_str(), W_OK) != 0)
        return;
    setenv("TMPDIR", folder.c_str(), 1);
}

// A test that lays out no root of its own must not see the user's machine root (a root laid out by
// `make run` registers codecs and devices that change what such a test finds): the program's
// default root is an empty folder of its own, removed at exit.
void UseEmptyDefaultRoot() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavlo-default-root.XXXXXX";
    if (!mkdtemp(pattern.data()))
        return;
    static std::string folder;
    static pid_t owner;
    folder = pattern;
    owner = getpid();
    setenv("KAVLO_ROOT", folder.c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        if (getpid() == owner)  // not a forked child that exits normally
            std::filesystem::remove_all(folder, ec);
    });
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    UseMemoryForTemporaryFiles();
    UseEmptyDefaultRoot();
    long seconds = 300;
    if (const char* text = std::getenv("KAVLO_TEST_TIMEOUT"); text && *text)
        seconds = std::strtol(text, nullptr, 10);
    // Listing the tests runs none: no watcher then.
    if (seconds > 0 && !::testing::GTEST_FLAG(list_tests))
        ::testing::UnitTest::GetInstance()->listeners().Append(new TestTimeLimit(std::chrono::seconds(seconds)));
    return RUN_ALL_TESTS();
}
