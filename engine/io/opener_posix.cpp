/*
 * Starts the opener program as a child process and leaves a detached thread to wait for it, so the
 * caller goes on at once.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/log.h"
#include "engine/io/private/opener.h"

extern char** environ;

namespace eng::detail {

bool start_opener(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The array must end in null; its pointers borrow the strings of argv.
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // posix_spawnp returns the error number, so errno is not read.
    if (rc != 0) {
        log("browser: could not start {}: {}", argv[0], std::strerror(rc));
        return false;
    }
    // Reap it whenever it ends, without holding up the game.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace eng::detail
