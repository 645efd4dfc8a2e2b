#pragma once
// Running a part of a test as a user without the right to read every file: run as root (as CI
// does), a file whose permissions forbid reading is read all the same, so the refusal a person
// meets is never seen. The part runs in a child process that gives up root for the nobody user
// (65534); run by anyone else it keeps its user, who already meets the permissions.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace ordinary_user {

constexpr uid_t kNobody = 65534;

// Lets every user reach and read what lies at and below path, so that only the permissions a
// test takes away later stand in the way.
inline void OpenToEveryone(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    const auto everyone = fs::perms::others_read | fs::perms::group_read;
    const auto through = fs::perms::others_exec | fs::perms::group_exec;
    for (fs::path up = path; !up.empty() && up != up.root_path(); up = up.parent_path()) {
        if (fs::is_directory(up, ignored))
            fs::permissions(up, through, fs::perm_options::add, ignored);
    }
    if (!fs::is_directory(path, ignored))
        return;
    fs::permissions(path, everyone | through, fs::perm_options::add, ignored);
    for (fs::recursive_directory_iterator it(path, ignored), end; !ignored && it != end; it.increment(ignored))
        fs::permissions(it->path(), everyone | (it->is_directory(ignored) ? through : fs::perms::none),
            fs::perm_options::add, ignored);
}

// Runs body as an ordinary user and gives what it returned in said. False, with why, when no
// ordinary user could be taken or the child ended without an answer.
inline bool Run(const std::function<std::string()>& body, std::string& said, std::string& why)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        why = "no pipe";
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        why = "no child process";
        return false;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0
                                  || setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(77);
        const std::string text = body();
        size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = write(pipeEnds[1], text.data() + written, text.size() - written);
            if (n <= 0)
                _exit(1);
            written += size_t(n);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    said.clear();
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        why = "the user could not be changed";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "the child process failed";
        return false;
    }
    return true;
}

} // namespace ordinary_user
