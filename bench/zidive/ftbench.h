// FreeType's own measurement of a font (ftbench, freetype2-demos): the file
// preloaded, opened and every glyph loaded unscaled, its test "New_Face &
// load glyph(s)" with -s 0 -f 1, repeated rounds times.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

namespace PDF::Bench {

// Microseconds per glyph and the glyphs loaded over all rounds; false when
// ftbench did not run. Of a collection, ftbench opens the first font.
inline bool Ftbench(const std::string& path, int rounds, double& microseconds, long long& loaded) {
    const std::string command =
        "ftbench -b l -s 0 -f 1 -p -c " + std::to_string(rounds) + " '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    bool found = false;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const char* result = std::strstr(line, "load glyph(s)");
        if (result != nullptr && std::sscanf(result + 13, "%lf us/op %lld done", &microseconds, &loaded) == 2)
            found = true;
    }
    return pclose(pipe) == 0 && found;
}

}  // namespace PDF::Bench
