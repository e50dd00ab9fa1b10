// The widgets of every PDF file of tests/data (but the kept fuzz inputs) and
// of the form fixture that tests/data/annotation/widgets.py makes with
// pikepdf: field type, flags and each inherited attribute as pikepdf's walk
// up /Parent (with /AcroForm as the last resort) finds them, the highlight
// mode, actions and MK as read, and the appearance state as the repair of
// check boxes and radio buttons predicts it. Every widget stored again and
// saved as an update reads the same for pikepdf, with the repaired states
// in the file, and passes qpdf's check; stored untouched, a widget leaves its
// dictionary as it is.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdfwidgetannotation.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "annotation" / "widgets.py";
// Both listings are compared as whole strings, so these keys and their order must agree with what
// the script prints.
constexpr const char* kKeys[] = {"FT", "Ff", "DA", "Q", "MaxLen", "V", "DV", "TU", "Opt"};

// The arguments go into a shell command as they are, so a caller has to put quotes around paths
// itself.
std::string Python(const std::string& arguments) {
    return Testing::Output(std::string(Testing::kPython) + " '" + kScript.string() + "' " + arguments);
}

std::string Printed(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Hex keeps spaces, line ends and zero bytes out of the listing, where spaces separate the fields
// and each widget takes one line.
std::string BytesInHex(const CString& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int index = 0; index < bytes.GetLength(); ++index) {
        // Without the cast a byte above 127 could be negative and index before the table; 0xE9
        // must give "e9".
        const auto byte = static_cast<unsigned char>(bytes[index]);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// qpdf's check: 0 clean, 1 warnings only, 2 errors.
int CheckSeverity(const fs::path& path) {
    const int status = std::system(("qpdf --check '" + path.string() + "' >/dev/null 2>&1").c_str());
    // A check that did not exit normally counts as errors. Of qpdf's exit codes, 3 means warnings
    // only.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
    return code == 0 ? 0 : code == 3 ? 1 : 2;
}

// A value as widgets.py prints it.
std::string Value(const CObjectPtr& value) {
    // A missing value prints as "-", which differs from an empty string, printed as nothing.
    // Arrays show only their length, and streams and dictionaries only their kind, so differences
    // inside them do not show up here.
    if (value == nullptr) return "-";
    if (value->IsBoolean()) return value->GetBooleanValue() ? "true" : "false";
    if (value->IsInteger()) return std::to_string(value->GetIntegerValue());
    if (value->IsReal()) return Printed("%.6g", value->GetRealValue());
    if (value->IsName()) return std::string("/") + value->GetName();
    if (value->IsString()) return BytesInHex(value->GetStringValue());
    if (value->IsArray()) return "[" + std::to_string(value->GetSize()) + "]";
    if (value->IsStream()) return "stream";
    if (value->IsDictionary()) return "<<>>";
    return "?";
}

std::string Colour(const CColor* colour) {
    // No colour at all gives "-", while a colour with zero components gives an empty string; the
    // two are different entries in the file.
    if (colour == nullptr) return "-";
    std::string text;
    for (int index = 0; index < colour->m_count; ++index)
        text += (index > 0 ? "," : "") + Printed("%.6g", colour->m_components[index]);
    return text;
}

std::string Characteristics(const CWidgetAnnotation& widget) {
    const ZAZ::CObjectPtr<CAppearanceCharacts>& mk = widget.GetAppearanceCharacts();
    if (mk == nullptr) return "-";
    return std::to_string(mk->GetRotation()) + "/" + Colour(mk->GetBackgroundColor()) + "/" +
           Colour(mk->GetBorderColor()) + "/" + BytesInHex(mk->GetCaption());
}

std::string Triggers(const CWidgetAnnotation& widget) {
    const ZAZ::CBasicMap& actions = widget.GetAdditionalActions();
    std::vector<std::string> triggers;
    for (int row = actions.GetBegin(); row != actions.GetEnd(); row = actions.GetNext(row)) {
        const char* type = CAction(*static_cast<CObjectPtr*>(actions.GetValue(row))).GetType();
        triggers.push_back(std::string(static_cast<const char*>(actions.GetKey(row))) + ":" +
                           (type != nullptr ? type : "-"));
    }
    // Sorting makes the text independent of the order in which the map yields its rows.
    std::sort(triggers.begin(), triggers.end());
    std::string text;
    for (const std::string& trigger : triggers) text += (text.empty() ? "" : ",") + trigger;
    return text.empty() ? "-" : text;
}

// Builds the part of a listing line after the widget's place. StatesOf later cuts the AS field
// out, so it has to start with " AS=" and be followed by a space, which the first " inh:"
// supplies.
std::string Line(const CWidgetAnnotation& widget, PDF::CObject* form) {
    const char* type = widget.GetAction().GetType();
    const char* state = widget.GetAppearanceState();
    std::string line = "type=" + std::to_string(widget.GetFieldType()) +
                       " flags=" + std::to_string(widget.GetFieldFlags()) +
                       " H=" + g_aszPDFAnnotHighlightMode[widget.GetHighlightMode()] +
                       " A=" + (type != nullptr ? type : "-") + " AA=" + Triggers(widget) +
                       " MK=" + Characteristics(widget) + " AS=" + (state != nullptr ? state : "-");
    // Each key is asked for twice: first as inherited, with the form as the last resort, then as
    // the field attribute without the form.
    for (const char* key : kKeys)
        line += std::string(" inh:") + key + "=" + Value(widget.GetInheritedAttr(key, form));
    for (const char* key : kKeys) line += std::string(" fld:") + key + "=" + Value(widget.GetFieldAttr(key));
    return line;
}

// Calls visit with each widget of the document and its place.
void ForEachWidget(CDocument& document,
                   const std::function<void(const std::string&, CWidgetAnnotation&)>& visit) {
    Testing::ForEachAnnotation(document, [&](int page, int index, CAnnotation& annotation) {
        if (annotation.IsWidget())
            visit("p" + std::to_string(page) + " i" + std::to_string(index),
                  static_cast<CWidgetAnnotation&>(annotation));
    });
}

std::string OurListing(const std::string& bytes) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    // The text returned here can't be taken for a listing, and the test skips such a file. A
    // document without widgets gives an empty string instead.
    if (!document.Open(Testing::Memory(bytes), CTextString(), false)) return "not opened";
    const CObjectPtr form = document.GetCatalog()->GetEntry("AcroForm");
    std::string listing;
    ForEachWidget(document, [&](const std::string& place, CWidgetAnnotation& widget) {
        listing += place + " " + Line(widget, form.Get()) + "\n";
    });
    document.Close();
    return listing;
}

std::string StoredAsUpdate(const std::string& bytes) {
    Testing::CUpdatedDocument updated(bytes);
    if (!updated.opened) return std::string();
    ForEachWidget(updated.document, [](const std::string&, CWidgetAnnotation& widget) {
        // Nothing has changed since loading, so the flag is set by hand to make Store write the
        // widget.
        widget.SetModified(true);
        widget.Store(nullptr);
    });
    return updated.Written();
}

// The widgets of the pages, loaded once and stored untouched: the document
// saved as an update gives the bytes it was read from.
std::string StoredUntouched(const std::string& bytes) {
    Testing::CUpdatedDocument updated(bytes);
    // Pages count from 1 and annotations from 0. A document that did not open skips the loop.
    for (int position = 1; updated.opened && position <= updated.document.GetPageCount(); ++position) {
        CPage_new* page = updated.document.GetPageNew(updated.document.GetPage(position));
        for (int index = 0; page != nullptr && index < page->GetAnnotCount(); ++index) {
            CAnnotation* annotation = page->GetAnnot(index);
            // An unmodified widget must hand back the very object it was read from, not a copy.
            if (annotation->IsWidget()) EXPECT_EQ(annotation->Store(nullptr), annotation->GetObject());
        }
    }
    return updated.Written();
}

// The place and AS of each line of a listing.
std::string StatesOf(const std::string& listing) {
    std::istringstream lines(listing);
    std::string states;
    for (std::string line; std::getline(lines, line);) {
        // For "p1 i0 type=2 … AS=Off inh:FT=…" this finds the space before AS. The search for the
        // end starts one character later, or it would find that same space again; the result is
        // "p1 i0 AS=Off".
        const std::size_t begin = line.find(" AS=");
        const std::size_t end = line.find(' ', begin + 1);
        // The place ends at the second space of the line, after the page and the index.
        const std::size_t place = line.find(' ', line.find(' ') + 1);
        states += line.substr(0, place) + line.substr(begin, end - begin) + "\n";
    }
    return states;
}

std::vector<fs::path> Files(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".pdf" && entry.path().string().find("/fuzz/") == std::string::npos)
            files.push_back(entry.path());
    // The directory iterator promises no order, so sorting keeps the run and its messages the same
    // each time.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(WidgetAnnotationPeers, WidgetsReadAndStoreAsPikepdfWalksThem) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("qpdf --version"))
        GTEST_SKIP() << "pikepdf or qpdf missing";
    // The process number keeps runs at the same time out of each other's folder.
    const fs::path folder = fs::path(::testing::TempDir()) / ("widget-peers-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // Has to run before the loop, which reads the forms.pdf made here like the other files.
    Python("make '" + folder.string() + "'");
    std::vector<fs::path> files = Files(CVRN_TEST_DATA_DIR);
    files.push_back(folder / "forms.pdf");
    int compared = 0, widgets = 0;
    for (const fs::path& file : files) {
        const std::string bytes = Testing::ReadFileBytes(file);
        const std::string ours = OurListing(bytes);
        if (ours == "not opened" || ours.empty()) continue;
        ++compared;
        // Each widget is one line, so the line ends count the widgets.
        widgets += static_cast<int>(std::count(ours.begin(), ours.end(), '\n'));
        const std::string theirs = Python("list '" + file.string() + "'");
        EXPECT_EQ(ours, theirs) << file;
        EXPECT_EQ(StoredUntouched(bytes), bytes) << file;
        const std::string stored = StoredAsUpdate(bytes);
        ASSERT_FALSE(stored.empty()) << file;
        // Files of the same name in different folders share this path. That does no harm, because
        // each saved file is examined before the next one is written.
        const fs::path saved = folder / ("stored-" + file.filename().string());
        Testing::SaveFile(saved, std::vector<unsigned char>(stored.begin(), stored.end()));
        // The expectation is still the listing of the original file, so storing may not change
        // what pikepdf reads.
        EXPECT_EQ(Python("list '" + saved.string() + "'"), theirs) << file;
        // Compares the states found in the saved file with those of the script's first listing,
        // cut down to place and AS.
        EXPECT_EQ(Python("states '" + saved.string() + "'"), StatesOf(theirs)) << file;
        // Some inputs may already draw warnings or errors from qpdf, so the original's own result
        // is the limit instead of 0.
        EXPECT_LE(CheckSeverity(saved), CheckSeverity(file)) << file;
    }
    RecordProperty("files", compared);
    RecordProperty("widgets", widgets);
    std::printf("%d files with %d widgets compared\n", compared, widgets);
    // Guards against a pass in which hardly anything was compared, for example because files
    // stopped opening and were skipped.
    EXPECT_GE(widgets, 15);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
