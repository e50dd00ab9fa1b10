// Running the Debian tools that serve the tests as references.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The bytes of a file the tools read or wrote from offset from on; empty when
// it cannot be read. Read at once: a character iterator costs a call per byte
// in the unoptimised test build, and the checks read every installed font.
inline std::vector<unsigned char> LoadFile(const std::filesystem::path& path, std::streamoff from = 0) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size < from) return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size - from));
    in.seekg(from);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return {};
    return bytes;
}

// The samples of a binary PGM file (a tool's drawing of a page); empty when
// it is none.
inline std::vector<unsigned char> GraySamples(const std::filesystem::path& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    if (!(in >> magic >> width >> height >> maximum) || magic != "P5") return {};
    in.get();
    return LoadFile(path, in.tellg());
}

inline void SaveFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace PDF::Testing
