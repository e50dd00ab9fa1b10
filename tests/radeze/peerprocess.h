// A peer process for the network tests and benchmarks: a server or client
// that nobody here wrote, talked to over loopback.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace ZAZ::Testing {

// A child process with a pipe to its standard input and one from its
// standard output; ended (stdin closed, then SIGTERM) when destroyed.
class CPeer {
public:
    explicit CPeer(const std::vector<std::string>& arguments) {
        int input[2], output[2];
        if (pipe(input) != 0) return;
        if (pipe(output) != 0) {
            close(input[0]);
            close(input[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        m_output = fdopen(output[0], "r");
    }
    ~CPeer() {
        if (m_input >= 0) close(m_input);
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output) fclose(m_output);
    }
    CPeer(const CPeer&) = delete;
    CPeer& operator=(const CPeer&) = delete;

    // The next line of its output without the line end; empty at the end.
    std::string ReadLine() {
        char line[4096];
        if (m_output == nullptr || fgets(line, sizeof(line), m_output) == nullptr) return "";
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
    // Reads lines until one matches; the first group, empty at the end.
    std::string WaitFor(const std::regex& pattern) {
        for (std::string line = ReadLine(); m_output && (!line.empty() || !feof(m_output));
             line = ReadLine()) {
            std::smatch match;
            if (std::regex_search(line, match, pattern)) return match[1];
        }
        return "";
    }
    bool Send(const std::string& text) {
        return m_input >= 0 && write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    FILE* m_output = nullptr;
};

}  // namespace ZAZ::Testing
