#include "child_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

ChildRun run_in_child(const std::function<void()>& body) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        std::abort();
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_ends[0]);
        dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[1]);
        body();
        _exit(0);
    }
    close(pipe_ends[1]);
    ChildRun run;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipe_ends[0], buffer, sizeof buffer)) != 0) {
        if (got > 0) {
            run.stderr_text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(pipe_ends[0]);
    waitpid(pid, &run.status, 0);
    return run;
}
