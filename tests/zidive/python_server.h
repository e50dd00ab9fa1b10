// One Python interpreter for the whole test program that runs the peers'
// scripts in turn, each with its own arguments and globals: starting an
// interpreter and importing pikepdf costs a fifth of a second of processor
// time, more than most scripts spend on a test file, and the comparisons
// over the test data ran it once for each file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "python_support.h"

extern char** environ;

namespace PDF::Testing {

// Reads requests on its input: a count of fields, then each field as its
// length in bytes on a line and its bytes. The first field is "path" or
// "code", the second the script's path or its text, the others its
// arguments. It answers with the length of what the script printed on a
// line and those bytes. A script's failure prints its trace on the standard
// error, as an interpreter of its own would, and answers what it printed.
// The tools a script starts write to the standard error, not into answers.
inline constexpr const char* kPythonServer = R"(
import io, os, runpy, sys, traceback
requests, replies = os.fdopen(os.dup(0), "rb"), os.fdopen(os.dup(1), "wb")
os.dup2(os.open(os.devnull, os.O_RDONLY), 0)
os.dup2(2, 1)
def field():
    return requests.read(int(requests.readline())).decode("utf-8", "surrogateescape")
while True:
    line = requests.readline()
    if not line:
        break
    kind, script, *arguments = [field() for _ in range(int(line))]
    captured = io.BytesIO()
    output = io.TextIOWrapper(captured, encoding="utf-8", errors="surrogateescape", write_through=True)
    saved = sys.stdout, sys.argv, list(sys.path)
    sys.stdout, sys.argv = output, [script if kind == "path" else "-"] + arguments
    try:
        if kind == "path":
            sys.path.insert(0, os.path.dirname(os.path.abspath(script)))
            runpy.run_path(script, run_name="__main__")
        else:
            exec(compile(script, "<script>", "exec"), {"__name__": "__main__"})
    except SystemExit:
        pass
    except BaseException:
        traceback.print_exc()
    finally:
        output.flush()
        sys.stdout, sys.argv = saved[0], saved[1]
        sys.path[:] = saved[2]
    answer = captured.getvalue()
    replies.write(b"%d\n" % len(answer) + answer)
    replies.flush()
)";

class CPythonServer {
public:
    static CPythonServer& Shared() {
        static CPythonServer server;
        return server;
    }

    // What the script at path prints when run with arguments.
    std::string RunFile(const std::string& path, const std::vector<std::string>& arguments) {
        return Run("path", path, arguments);
    }
    // What the script's text prints when run with arguments.
    std::string RunText(const std::string& code, const std::vector<std::string>& arguments) {
        return Run("code", code, arguments);
    }

    ~CPythonServer() { Stop(); }

private:
    CPythonServer() = default;
    CPythonServer(const CPythonServer&) = delete;
    CPythonServer& operator=(const CPythonServer&) = delete;

    std::string Run(const char* kind, const std::string& script, const std::vector<std::string>& arguments) {
        if (m_requests == nullptr && !Start()) return "";
        std::string request = std::to_string(arguments.size() + 2) + "\n";
        for (const std::string& field : {std::string(kind), script}) request += Field(field);
        for (const std::string& argument : arguments) request += Field(argument);
        std::size_t size = 0;
        if (std::fwrite(request.data(), 1, request.size(), m_requests) != request.size() ||
            std::fflush(m_requests) != 0 || std::fscanf(m_replies, "%zu", &size) != 1 ||
            std::fgetc(m_replies) != '\n') {
            Stop();  // the interpreter died: the next script gets a new one
            return "";
        }
        std::string answer(size, '\0');
        if (std::fread(answer.data(), 1, size, m_replies) != size) {
            Stop();
            return "";
        }
        return answer;
    }

    static std::string Field(const std::string& text) { return std::to_string(text.size()) + "\n" + text; }

    bool Start() {
        // A dead interpreter must fail a write, not end the test program.
        signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return false;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char* argv[] = {const_cast<char*>(kPython), const_cast<char*>("-c"), const_cast<char*>(kPythonServer),
                        nullptr};
        const bool started = posix_spawn(&m_pid, kPython, &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        if (!started) {
            close(in[1]);
            close(out[0]);
            return false;
        }
        m_requests = fdopen(in[1], "w");
        m_replies = fdopen(out[0], "r");
        return m_requests != nullptr && m_replies != nullptr;
    }

    void Stop() {
        if (m_requests != nullptr) std::fclose(m_requests);
        if (m_replies != nullptr) std::fclose(m_replies);
        m_requests = m_replies = nullptr;
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

    FILE* m_requests = nullptr;
    FILE* m_replies = nullptr;
    pid_t m_pid = 0;
};

// What the script at path prints with arguments, from the shared interpreter.
inline std::string PythonFileOutput(const std::string& path, const std::vector<std::string>& arguments) {
    return CPythonServer::Shared().RunFile(path, arguments);
}

// Whether the shared interpreter imports module: the checks for a peer that
// each share of a comparison makes cost no interpreter of their own.
inline bool SharedPythonHas(const std::string& module) {
    return CPythonServer::Shared().RunText(
               "try:\n    import " + module + "\n    print('imported')\nexcept ImportError:\n    pass\n",
               {}) == "imported\n";
}

}  // namespace PDF::Testing
