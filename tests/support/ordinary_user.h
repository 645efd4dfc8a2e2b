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

// Whether an ordinary user may open what lies at path in the way mode says (access's R_OK, X_OK):
// every folder on the way must let it through. Anyone but root is that user already.
inline bool CanReach(const std::string& path, int mode)
{
    if (geteuid() != 0)
        return true;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0
            || setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(2);
        _exit(access(path.c_str(), mode) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A path to the program, or to a copy of it (with the folders beside it, withItsFolder: an
// application's resources), that an ordinary user can run. A clone inside a
// folder only its owner may enter (as mktemp -d makes, or root's home) keeps its build out of that
// user's reach: the copy goes to into, which is opened to everyone. Files are linked rather than
// copied where they can be. Empty, with why, when no copy could be made.
inline std::string ReachableProgram(
    const std::string& program, bool withItsFolder, const std::string& into, std::string& why)
{
    namespace fs = std::filesystem;
    if (CanReach(program, X_OK))
        return program;
    std::error_code failed;
    const auto linkOrCopy = [&failed](const fs::path& from, const fs::path& to) {
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        std::error_code notLinked;
        fs::copy(from, to, options | fs::copy_options::create_hard_links, notLinked);
        if (notLinked)
            fs::copy(from, to, options, failed);
    };
    fs::create_directories(into, failed);
    linkOrCopy(program, fs::path(into) / fs::path(program).filename());
    // The build's own files beside the program (its objects) are not the application's.
    if (withItsFolder) {
        for (fs::directory_iterator it(fs::path(program).parent_path(), failed), end; !failed && it != end;
             it.increment(failed)) {
            if (it->is_directory() && it->path().filename() != "CMakeFiles")
                linkOrCopy(it->path(), fs::path(into) / it->path().filename());
        }
    }
    if (failed) {
        why = "the program " + program
            + " cannot be reached by an ordinary user, and no copy of it could be made in " + into + ": "
            + failed.message();
        return "";
    }
    OpenToEveryone(into);
    const std::string copy = (fs::path(into) / fs::path(program).filename()).string();
    if (!CanReach(copy, X_OK)) {
        why = "neither the program " + program + " nor its copy " + copy + " can be run by an ordinary user";
        return "";
    }
    return copy;
}

} // namespace ordinary_user
