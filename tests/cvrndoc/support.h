// Running the Debian tools and Python scripts the colour tests compare with.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cvrndoc/docdefaultcms.h"

namespace DOC::Testing {

// The built-in engine without table, recording the black-point compensation
// of each transform it makes.
class CRecordingCMS : public CDefaultCMS {
public:
    CRecordingCMS() : CDefaultCMS(nullptr) {}
    CColorTransform* CreateTransform(CColorProfile* input, CColorProfile* output, TColorFormat inputFormat,
                                     TColorFormat outputFormat, TRenderingIntent intent, bool compensate,
                                     bool optimize) override {
        m_made.push_back(compensate);
        return CDefaultCMS::CreateTransform(input, output, inputFormat, outputFormat, intent, compensate,
                                            optimize);
    }

    std::vector<bool> m_made;
};

// The system's interpreter, with the Debian python3-xxx packages.
inline constexpr const char* kPython = "/usr/bin/python3";

inline bool HasPython(const char* module) {
    const std::string command = std::string(kPython) + " -c 'import " + module + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

inline bool HasTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A file in the temporary folder named for this process.
inline std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("cvrndoc-" + std::to_string(getpid()) + "-" + name);
}

// What command writes to its standard output when `input` is its standard
// input; empty when it cannot run.
inline std::string RunWithInput(const std::string& command, const std::string& input) {
    const std::filesystem::path in = TempPath("stdin");
    std::ofstream(in) << input;
    std::string output;
    if (FILE* pipe = popen((command + " < '" + in.string() + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
        pclose(pipe);
    }
    std::filesystem::remove(in);
    return output;
}

inline std::string RunPythonWithInput(const std::string& script, const std::string& input,
                                      const std::string& arguments = "") {
    const std::filesystem::path path = TempPath("script.py");
    std::ofstream(path) << script;
    const std::string output =
        RunWithInput(std::string(kPython) + " '" + path.string() + "' " + arguments, input);
    std::filesystem::remove(path);
    return output;
}

}  // namespace DOC::Testing
