#pragma once

// Measuring a figure: the best of several timings of each side, and its line of output.

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nmt::bench {

// Seconds of the fastest of `runs` calls; noise only ever adds time.
inline double bestOf(int runs, const std::function<void()>& work) {
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// The middle value (the mean of the two middle ones for an even count).
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Prints "name  ratio 1.08  (bar <= 1.3)  PASS"; true when the ratio is within the bar.
inline bool printFigure(const char* name, double ratio, double bar) {
    const bool pass = ratio <= bar;
    std::printf("%s  ratio %.2f  (bar <= %g)  %s\n", name, ratio, bar, pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass;
}

// Starts a program with the given standard input, output and error (-1 leaves them as they are),
// in `environment` ("NAME=value" entries; this process's own when empty), passing on the
// descriptors in `keep` as they are.
inline pid_t spawn(const QStringList& argv, int in, int out, int err = -1,
                   const std::vector<QByteArray>& environment = {},
                   const std::vector<int>& keep = {}) {
    std::vector<QByteArray> strings;
    std::vector<char*> pointers;
    for (const auto& a : argv) {
        strings.push_back(a.toLocal8Bit());
    }
    for (auto& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    std::vector<char*> variables;
    for (const QByteArray& v : environment) {
        variables.push_back(const_cast<char*>(v.constData()));
    }
    variables.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) {
        posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    }
    if (out >= 0) {
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    }
    if (err >= 0) {
        posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    }
    for (const int fd : keep) {
        posix_spawn_file_actions_adddup2(&actions, fd, fd);  // clears close-on-exec
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(),
                    environment.empty() ? environ : variables.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline void wait(pid_t pid) {
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0) {
    }
}

}  // namespace nmt::bench
