// Killing a process that writes a file, at a point of its own run: the body runs in a forked child
// (same root, same memory image) and reports how far it has got; the parent kills it with SIGKILL
// once it has reported reaching a given point. Nothing is timed: the kill lands wherever the child
// has got to by then, in a write or between two.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

namespace kavlo::test {

using ProgressReport = std::function<void(int)>;

// Answers the last progress the child reported (-1 when it reported none); `killed` tells whether
// the kill came before the child ended on its own (on a busy machine a short run may). The child
// must not use test assertions.
inline int KillChildAfter(int point, const std::function<void(const ProgressReport&)>& body, bool* killed = nullptr) {
    if (killed)
        *killed = false;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return -1;
    }
    if (pid == 0) {
        close(pipeEnds[0]);
        body([out = pipeEnds[1]](int reached) {
            if (write(out, &reached, sizeof reached) != sizeof reached)
                _exit(3);
        });
        _exit(0);  // ended before it was killed
    }
    close(pipeEnds[1]);
    int last = -1, reached = 0;
    while (read(pipeEnds[0], &reached, sizeof reached) == sizeof reached) {
        last = reached;
        if (reached >= point) {
            kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(pipeEnds[0]);
    if (killed)
        *killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return last;
}

}  // namespace kavlo::test
