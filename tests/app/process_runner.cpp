/*
 * Starts a program with posix_spawn, its standard output and standard error leading into two
 * pipes, reads both until they end and then collects the exit status. The helpers build the
 * child's environment and the null-terminated pointer arrays that the call takes. The order
 * matters: the parent gives up its write ends before it reads, and waits for the child only after
 * reading. When a pipe or the start fails, the result keeps its status of -1.
 */
#include "tests/app/process_runner.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace {

// Everything of the environment but the names given, then the given ones that have a value.
std::vector<std::string> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        // The "=" is part of the comparison, so a change to PATH does not also drop a variable
        // called PATHS.
        for (const auto& [name, value] : changes)
            replaced |= text.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) entries.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty()) entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers lead into the given strings, so these must stay alive and unchanged until the child
// is started.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ProcessResult RunProcess(const ProcessRequest& request) {
    ProcessResult result;
    int out[2];
    int err[2];
    if (pipe(out) != 0) return result;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    // The directory changes before the program is executed, so a relative program path is looked
    // up from there.
    if (!request.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());

    std::vector<std::string> arguments = request.arguments;
    std::vector<std::string> environment = ChildEnvironment(request.environment);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, the pipe would never report its end and the loop below
    // would wait forever.
    close(out[1]);
    close(err[1]);

    // Both pipes are drained together, so that neither fills while the other is waited for.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (spawned == 0 && open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up without data also sets revents; read then returns 0 and the pipe is
            // finished. Its descriptor becomes -1, which poll ignores.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    close(out[0]);
    close(err[0]);
    int status = 0;
    if (spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}
