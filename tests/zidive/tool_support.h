// Running the Debian tools that serve the tests as references.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace PDF::Testing {

// What command writes to its standard output; empty when it cannot run.
inline std::string Output(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

// Whether command runs and exits with 0, its output dropped.
inline bool Succeeds(const std::string& command) {
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace PDF::Testing
