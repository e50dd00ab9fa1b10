// Runs small Python scripts whose output the tests compare with.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace PDF::Testing {

// The system's interpreter, with the Debian python3-xxx packages.
inline constexpr const char* kPython = "/usr/bin/python3";

inline bool HasPython(const char* module) {
    const std::string command = std::string(kPython) + " -c 'import " + module + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// What script writes to its standard output when run with arguments (quoted
// by the caller as the shell needs).
inline std::string RunPython(const std::string& script, const std::string& arguments = "") {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-script-" + std::to_string(getpid()) + ".py");
    std::ofstream(path) << script;
    std::string output;
    const std::string command = std::string(kPython) + " '" + path.string() + "' " + arguments;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    std::filesystem::remove(path);
    return output;
}

}  // namespace PDF::Testing
