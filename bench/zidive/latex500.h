// The 500-page document pdflatex makes of generated paragraphs (Computer
// Modern Type 1, ligatures, kerns, an occasional formula), made once in the
// benchmarks' data folder; shared by the benchmarks that read whole
// documents.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace PDF::Bench {

inline constexpr int kLatexPages = 500;

// The file; empty when pdflatex fails.
inline std::filesystem::path LatexFile() {
    namespace fs = std::filesystem;
    static constexpr const char* kWords[] = {"office",  "staff", "waffled", "affluent", "fjords",
                                             "shuffle", "the",   "of",      "typeset",  "AVATAR",
                                             "kerning", "naïve", "café",    "words"};
    const fs::path folder = fs::path(CVRN_BENCH_DATA_DIR) / "textextract";
    fs::create_directories(folder);
    const fs::path pdf = folder / "words.pdf";
    if (fs::exists(pdf)) return pdf;
    std::mt19937 random(20261219);
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::ofstream tex(folder / "words.tex");
    tex << "\\documentclass{article}\\usepackage[T1]{fontenc}\\usepackage[utf8]{inputenc}\\begin{document}\n";
    // Seven or so paragraphs of seventy words fill a page.
    for (int paragraph = 0; paragraph < kLatexPages * 36 / 5; ++paragraph) {
        for (int i = 0; i < 70; ++i)
            tex << kWords[word(random)] << (i % 23 == 22 ? " $x_i^2+\\alpha$ " : " ");
        tex << "\n\n";
    }
    tex << "\\end{document}\n";
    tex.close();
    const std::string command =
        "cd '" + folder.string() + "' && pdflatex -interaction=batchmode words.tex >/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return pdf;
}

}  // namespace PDF::Bench
