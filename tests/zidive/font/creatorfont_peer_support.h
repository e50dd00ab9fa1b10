// What the peer tests of the creating document's fonts share: the text a
// font shows as fontTools reads its character map
// (tests/data/creatorfonts/page_text.py), a page showing it, and a scratch
// folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "creatorfont_support.h"
#include "document/pdfbtree.h"
#include "python_support.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Testing::CreatorFonts {

struct TShown {
    std::string codes;
    std::map<int, int> widths;  // code: advance
    int glyphs = 0;
    bool missing = false;
};

inline TShown Shown(const std::string& font, const char* face, bool gid, const std::string& text) {
    std::ifstream script(CVRN_TEST_DATA_DIR + "/creatorfonts/page_text.py");
    std::istringstream lines(
        RunPython(std::string(std::istreambuf_iterator<char>(script), {}),
                  "'" + font + "' '" + face + "' " + (gid ? "gid" : "winansi") + " '" + text + "'"));
    TShown shown;
    for (std::string word; lines >> word;) {
        if (word == "missing") shown.missing = true;
        if (word == "codes") lines >> shown.codes;
        if (word == "glyphs") lines >> shown.glyphs;
        if (word == "width") {
            int code = 0, width = 0;
            lines >> code >> width;
            shown.widths[code] = width;
        }
    }
    return shown;
}

// A page showing codes in font.
inline void AddPage(CCreator& creator, CFont* font, const std::string& codes) {
    const CObjectPtr contents = creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
    const std::string text = "BT /F1 20 Tf 40 700 Td <" + codes + "> Tj ET";
    contents->Encode(Memory(text).Get(), "FlateDecode", CObjectPtr());
    contents->Store(true);
    const CObjectPtr fonts(new CDictionaryObject());
    fonts->AddEntry("F1", static_cast<const CObjectPtr&>(*font));
    const CObjectPtr resources(new CDictionaryObject());
    resources->AddEntry("Font", fonts);
    CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("Resources", resources);
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 612, 792)));
    page->AddEntry("Contents", contents);
    ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
}

// A folder of the test's own, removed however the test ends.
struct CScratchFolder {
    CScratchFolder()
        : path(std::filesystem::path(::testing::TempDir()) / ("creatorfonts-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~CScratchFolder() { std::filesystem::remove_all(path); }

    const std::filesystem::path path;
};

}  // namespace PDF::Testing::CreatorFonts
