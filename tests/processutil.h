// The command-line tools run as a user runs them: a real process, its
// output, and what it leaves in a folder.
#pragma once

#include "testutil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace lokvar::test {

struct Result {
    int status = -1;  // 128 + the signal for a program a signal ended
    std::string out;
    std::string err;
};

// Starts `program` (looked up in PATH when it has no "/") with its standard
// output and error going to the files named; -1 when it cannot start.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& outPath = "/dev/null", const std::string& errPath = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Runs `program` with its output caught in files of a folder of its own.
inline Result RunProgram(const std::string& program, const std::vector<std::string>& args) {
    static TempFolder logs;
    static int runs = 0;
    const std::string outPath = logs.path("out" + std::to_string(runs));
    const std::string errPath = logs.path("err" + std::to_string(runs++));
    Result result;
    const pid_t pid = StartProgram(program, args, outPath, errPath);
    if (pid < 0) {
        result.err = "cannot start " + program;
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

// `args` and then `more`, for a run that adds options to a common set.
inline std::vector<std::string> Args(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Runs a bash script, its arguments $0, $1 and on: a way to hand a tool a
// pipe as `<(...)`.
inline Result RunBash(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> all{"-c", script};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("bash", all);
}

// Every failure leaves the output as it was: here a file from an earlier
// run, with nothing beside it but the inputs.
inline void ExpectOutputUntouched(const TempFolder& dir, const std::string& out, std::set<std::string> inputs) {
    EXPECT_EQ(ReadFile(out), "earlier");
    inputs.insert(std::filesystem::path(out).filename());
    EXPECT_EQ(FolderContents(dir.path("")), inputs);
}

}  // namespace lokvar::test
