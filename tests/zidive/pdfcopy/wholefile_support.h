// The whole-file checks of a page copy: a file copied by some copier and
// compared with its source by qpdf's check, pdftotext, pdffonts, pdfinfo's
// boxes and pdftoppm's drawings, and copied once more without page content.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_file_list.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/pdfcopy/pdfcopyoption.h"

namespace PDF::Testing {

// The copy of source's bytes with every page, under the copy-flags word
// given; nullopt for bytes that are no document with pages, empty when the
// copy fails.
using TPageCopy = std::function<std::optional<std::string>(const std::string& bytes, unsigned flags)>;

// A scratch folder of the process (of one file's checks unless named
// otherwise), removed at its end.
struct CFolder {
    explicit CFolder(const std::string& kind = "all")
        : path(std::filesystem::temp_directory_path() /
               ("cvrn-pages-" + kind + "-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~CFolder() { std::filesystem::remove_all(path); }
    CFolder(const CFolder&) = delete;
    CFolder& operator=(const CFolder&) = delete;
    std::filesystem::path path;
};

// The pages first to last of path (all pages when last is 0) drawn at 72 dpi
// in gray by pdftoppm, in page order.
inline std::vector<std::filesystem::path> Draw(const std::string& path, const std::filesystem::path& folder,
                                               const char* prefix, int first = 1, int last = 0) {
    std::vector<std::filesystem::path> pages;
    const std::string range =
        " -f " + std::to_string(first) + (last > 0 ? " -l " + std::to_string(last) : std::string());
    // The host word copies no annotations: they are not drawn.
    if (!Testing::Succeeds("pdftoppm -r 72 -gray -hide-annotations" + range + " '" + path + "' '" +
                           (folder / prefix).string() + "'"))
        return pages;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(std::string(prefix) + "-", 0) == 0)
            pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The share of pixels of two binary PGM files more than 16 levels apart, in
// thousandths; 1000 when they differ in size or cannot be read.
inline int ApartPerMille(const std::filesystem::path& one, const std::filesystem::path& two) {
    const std::string a = ReadFileBytes(one), b = ReadFileBytes(two);
    if (a.size() != b.size() || a.empty()) return 1000;
    std::size_t apart = 0;
    // The headers are alike for alike sizes; a difference there counts too.
    // Plain pointers: the drawings of a manual are a gigabyte of pixels, and
    // the unoptimised test build calls the string's operator[] for each.
    const auto* pixelOfA = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pixelOfB = reinterpret_cast<const unsigned char*>(b.data());
    for (const unsigned char* end = pixelOfA + a.size(); pixelOfA != end; ++pixelOfA, ++pixelOfB)
        apart += (*pixelOfA > *pixelOfB ? *pixelOfA - *pixelOfB : *pixelOfB - *pixelOfA) > 16;
    return static_cast<int>(apart * 1000 / a.size());
}

inline int FontCount(const std::string& path) {
    const std::string listed = Testing::Output("pdffonts '" + path + "' 2>/dev/null");
    return static_cast<int>(std::count(listed.begin(), listed.end(), '\n'));
}

// The boxes and rotations pdfinfo lists, a rotation that is no quarter turn
// given as 0, as the copy reads it.
inline std::string Boxes(const std::string& path) {
    std::istringstream listed(Testing::Output("pdfinfo -box -f 1 -l 100000 '" + path + "' 2>/dev/null"));
    std::string boxes;
    for (std::string line; std::getline(listed, line);) {
        if (line.rfind("Page ", 0) != 0) continue;
        if (const std::size_t at = line.find("rot:"); at != std::string::npos) {
            const int rotation = std::atoi(line.c_str() + at + 4);
            line = line.substr(0, at) + "rot: " + std::to_string(rotation % 90 != 0 ? 0 : rotation);
        } else if (line.find("Box:") == std::string::npos && line.find("size:") == std::string::npos) {
            continue;
        }
        boxes += line + "\n";
    }
    return boxes;
}

// What qpdf --check finds: whether it exits with 0, and the errors and
// warnings it reports, from one run.
struct TQpdfCheck {
    bool passes = false;
    int errors = 0;
};

inline TQpdfCheck QpdfCheck(const std::string& path) {
    // The status on a line of its own, after a last line without its end.
    std::istringstream listed(Testing::Output("qpdf --check '" + path + "' 2>&1; printf '\\nexit %d\\n' $?"));
    TQpdfCheck check;
    std::string last;
    for (std::string line; std::getline(listed, line); last = line) {
        const bool toolError = line.rfind("qpdf: ", 0) == 0 && line.size() > 6 && line[6] != 'o';
        check.errors += line.rfind("WARNING", 0) == 0 || line.rfind("ERROR", 0) == 0 || toolError;
    }
    check.passes = last == "exit 0";
    return check;
}

inline int PageCount(const std::string& path) {
    const std::string info = Testing::Output("pdfinfo '" + path + "' 2>/dev/null");
    const std::size_t at = info.find("\nPages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 7);
}

// What the tools answer on a source file, to compare its copies with.
struct TSourceAnswers {
    TQpdfCheck check;
    int fonts = 0;
    int pages = 0;
    std::string boxes;
    std::string text;
};

inline TSourceAnswers AskTools(const std::string& path) {
    return {QpdfCheck(path), FontCount(path), PageCount(path), Boxes(path),
            Testing::Output("pdftotext -q '" + path + "' -")};
}

inline std::string Kept(const TSourceAnswers& answers) {
    std::ostringstream kept;
    kept << answers.check.passes << ' ' << answers.check.errors << ' ' << answers.fonts << ' '
         << answers.pages << ' ' << answers.boxes.size() << ' ' << answers.text.size() << '\n'
         << answers.boxes << answers.text;
    return kept.str();
}

inline TSourceAnswers FromKept(const std::string& kept) {
    std::istringstream in(kept);
    TSourceAnswers answers;
    std::size_t boxes = 0, text = 0;
    in >> answers.check.passes >> answers.check.errors >> answers.fonts >> answers.pages >> boxes >> text;
    in.get();
    answers.boxes.resize(boxes);
    answers.text.resize(text);
    in.read(answers.boxes.data(), static_cast<std::streamsize>(boxes));
    in.read(answers.text.data(), static_cast<std::streamsize>(text));
    return answers;
}

// The tools' answers on source. The files of the test data are copied by
// several copiers' cases: with CVRN_PEER_ANSWERS, the folder that CTest
// empties before each run, the first case to come asks the tools and keeps
// their answers there (the others wait on its lock), keyed by the file's
// path and size, which a run does not change.
inline TSourceAnswers SourceAnswers(const std::filesystem::path& source) {
    const char* folder = std::getenv("CVRN_PEER_ANSWERS");
    if (folder == nullptr || *folder == 0) return AskTools(source.string());
    std::filesystem::create_directories(folder);
    const std::filesystem::path absolute = std::filesystem::absolute(source);
    std::ostringstream key;
    key << "pages-" << std::hex << std::hash<std::string>{}(absolute.string()) << "-"
        << std::filesystem::file_size(source);
    const std::filesystem::path entry = std::filesystem::path(folder) / key.str();
    const int lock = open((entry.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock >= 0) flock(lock, LOCK_EX);
    if (!std::filesystem::exists(entry)) {
        // Written whole under another name: a case stopped while writing
        // leaves no entry that others would take as complete.
        const std::filesystem::path partial = entry.string() + ".partial";
        std::ofstream(partial, std::ios::binary) << Kept(AskTools(source.string()));
        std::filesystem::rename(partial, entry);
    }
    if (lock >= 0) close(lock);
    return FromKept(ReadFileBytes(entry));
}

// A thousand-page manual drawn whole takes a gigabyte of pixels per file, and
// several such checks run at once; pages are drawn and compared a batch at a
// time so that a full scratch disk cannot cut the last pages short.
inline constexpr int kPagesDrawnAtOnce = 40;

// Each page of out drawn as its page of in, which has pages, within 5
// thousandths of pixels.
inline void ExpectDrawnAlike(const std::string& out, const std::string& in, int pages,
                             const std::filesystem::path& folder) {
    ASSERT_EQ(PageCount(out), pages);
    for (int first = 1; first <= pages; first += kPagesDrawnAtOnce) {
        const int last = std::min(pages, first + kPagesDrawnAtOnce - 1);
        const auto drawn = Draw(out, folder, "out", first, last),
                   expected = Draw(in, folder, "in", first, last);
        ASSERT_EQ(drawn.size(), static_cast<std::size_t>(last - first + 1))
            << "pages " << first << "-" << last;
        ASSERT_EQ(expected.size(), drawn.size()) << "pages " << first << "-" << last;
        for (std::size_t page = 0; page < drawn.size(); ++page) {
            EXPECT_LE(ApartPerMille(drawn[page], expected[page]), 5) << "page " << first + page;
            std::filesystem::remove(drawn[page]);
            std::filesystem::remove(expected[page]);
        }
    }
}

// The pages with content of each copy 0.pdf, 1.pdf ... of a folder, a line
// for each.
inline constexpr const char* kContentsScript = R"(
import sys, pikepdf
for index in range(int(sys.argv[2])):
    try:
        with pikepdf.open('%s/%d.pdf' % (sys.argv[1], index)) as pdf:
            print(sum('/Contents' in page.obj for page in pdf.pages))
    except Exception as error:
        print('unreadable:', str(error).replace('\n', ' '))
)";

// The copies without page content of a case's files, read at the case's end
// by one pikepdf process: the start of an interpreter that imports pikepdf
// took more processor time than the other checks of a small file together.
class CBareCopies {
public:
    void Add(const std::string& source, const std::string& bytes) {
        std::ofstream(m_folder.path / (std::to_string(m_sources.size()) + ".pdf"), std::ios::binary) << bytes;
        m_sources.push_back(source);
    }

    // No page of any copy has content.
    void ExpectNoPageContent() const {
        if (m_sources.empty()) return;
        std::istringstream counts(Testing::RunPython(
            kContentsScript, "'" + m_folder.path.string() + "' " + std::to_string(m_sources.size())));
        for (const std::string& source : m_sources) {
            std::string count;
            std::getline(counts, count);
            EXPECT_EQ(count, "0") << source;
        }
    }

private:
    CFolder m_folder{"bare"};
    std::vector<std::string> m_sources;
};

// Copies every page of source with flags, closes the copy and compares it
// with the source by the five tools; copies it once more with
// eSkipPageContent added, for bare to check that no page has content.
inline void ExpectCopiedAsItIs(const std::filesystem::path& source, unsigned flags, const TPageCopy& copy,
                               CBareCopies& bare) {
    SCOPED_TRACE(source.string());
    const CFolder folder;
    const std::string bytes = ReadFileBytes(source);
    const std::optional<std::string> made = copy(bytes, flags);
    if (!made) return;  // not a document this copies
    const std::string& copied = *made;
    ASSERT_FALSE(copied.empty());
    const std::string in = source.string(), out = (folder.path / "copy.pdf").string();
    std::ofstream(out, std::ios::binary) << copied;
    const TSourceAnswers expected = SourceAnswers(source);
    EXPECT_LE(QpdfCheck(out).errors, expected.check.errors);
    EXPECT_EQ(Testing::Output("pdftotext -q '" + out + "' -"), expected.text);
    EXPECT_LE(FontCount(out), expected.fonts);
    EXPECT_EQ(Boxes(out), expected.boxes);
    ExpectDrawnAlike(out, in, expected.pages, folder.path);
    const std::optional<std::string> withoutContent = copy(bytes, flags | eSkipPageContent);
    ASSERT_TRUE(withoutContent && !withoutContent->empty());
    bare.Add(in, *withoutContent);
}

// Whether qpdf --check passes source, as the tools answered it.
inline bool QpdfPasses(const std::filesystem::path& source) {
    return SourceAnswers(source).check.passes;
}

inline bool HasWholeFileTools() {
    return Testing::HasPython("pikepdf") && Testing::Succeeds("pdftoppm -v") &&
           Testing::Succeeds("qpdf --version");
}

// The PDF files of folder and below, but the kept fuzz inputs and the forms.
inline std::vector<std::filesystem::path> PdfFilesUnder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files = PdfFilesIn(folder);
    // The forms draw text in the widgets the host word leaves out; the
    // form-field tests compare their copies.
    std::erase_if(files, [](const std::filesystem::path& path) {
        return path.parent_path().filename() == "splmrgforms";
    });
    return files;
}

}  // namespace PDF::Testing
