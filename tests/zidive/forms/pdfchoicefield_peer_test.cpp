// Choice fields against the tools: the items, choices and free texts qpdf
// and pdftk read, and the entries pikepdf reads after a round trip, for the
// forms of tests/data/forms/fields.py (pikepdf, the widget form and
// hyperref's \ChoiceMenu boxes) and the edge cases of
// tests/data/forms/choices.py.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document_support.h"
#include "python_support.h"
#include "textform_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/forms/pdfchoicefield.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::CUpdatedDocument;
using Testing::FieldNamed;
using Testing::U16;
using Testing::Utf8;
using Testing::W;

const fs::path kForms = fs::path(CVRN_TEST_DATA_DIR) / "forms";

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, separator);) cells.push_back(cell);
    return cells;
}

std::string Join(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : "|") + text;
    return joined.empty() ? "-" : joined;
}

std::string Sorted(const std::string& joined) {
    std::vector<std::string> texts = joined == "-" ? std::vector<std::string>() : Split(joined, '|');
    std::sort(texts.begin(), texts.end());
    return Join(texts);
}

// The lines of a choices.py command by the field's name, split at tabs.
std::map<std::string, std::vector<std::string>> Lines(const std::string& command, const std::string& path) {
    std::map<std::string, std::vector<std::string>> lines;
    std::istringstream in(Testing::Output(std::string(Testing::kPython) + " '" +
                                          (kForms / "choices.py").string() + "' " + command + " '" + path +
                                          "'"));
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> cells = Split(line, '\t');
        if (!cells.empty()) lines[cells[0]] = {cells.begin() + 1, cells.end()};
    }
    return lines;
}

// What the tools read of a choice field, as the values command lists it.
struct TRead {
    std::string qpdfChoices, qpdfValue, pdftkOptions, pdftkDisplays, pdftkValue;
};

std::map<std::string, TRead> ToolValues(const std::string& path) {
    std::map<std::string, TRead> read;
    for (const auto& [name, cells] : Lines("values", path))
        if (cells.size() == 5) read[name] = {cells[0], cells[1], cells[2], cells[3], cells[4]};
    return read;
}

// The chosen values of a list box, or the chosen value or free text of a
// combo box, joined as the tools' lists are.
std::string ValueOf(const CChoiceField& field) {
    std::vector<std::string> values;
    if (auto* list = dynamic_cast<const CListBoxField*>(&field)) {
        for (int index = 0; index < list->GetChosenItems().size(); ++index)
            values.push_back(Utf8(list->GetChosenItems()[index]->GetValue()));
    } else if (auto* combo = dynamic_cast<const CComboBoxField*>(&field)) {
        if (combo->GetChosenItem() != nullptr)
            values.push_back(Utf8(combo->GetChosenItem()->GetValue()));
        else if (*combo->GetEditableItemName() != 0)
            values.push_back(Utf8(combo->GetEditableItemName()));
    }
    return Join(values);
}

// pdftk's options are the items' values, its displays those of the items
// that have an export name; qpdf's choices are the items without one.
// Items of empty value neither tool lists.
void ExpectItemsAsRead(const CChoiceField& field, const TRead& read) {
    std::vector<std::string> values, displays, plain;
    const TChoiceItems& items = field.GetChoiceItems();
    for (int index = 0; index < items.size(); ++index) {
        const std::string value = Utf8(items[index]->GetValue());
        if (value.empty()) continue;
        values.push_back(value);
        (items[index]->GetExportName() != nullptr ? displays : plain)
            .push_back(Utf8(items[index]->GetDisplayName()));
    }
    EXPECT_EQ(Sorted(Join(values)), Sorted(read.pdftkOptions));
    EXPECT_EQ(Sorted(Join(displays)), Sorted(read.pdftkDisplays));
    EXPECT_EQ(Join(plain), read.qpdfChoices);
}

class ChoiceFieldPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("qpdf --version") ||
            !Testing::Succeeds("pdftk --version"))
            GTEST_SKIP() << "pikepdf, qpdf or pdftk is missing";
        m_folder = fs::temp_directory_path() / ("cvrn-choices-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
        Testing::Output(std::string(Testing::kPython) + " '" + (kForms / "fields.py").string() + "' make '" +
                        m_folder.string() + "'");
        Testing::Output(std::string(Testing::kPython) + " '" + (kForms / "choices.py").string() +
                        "' edges '" + Path("edges.pdf") + "'");
    }
    void TearDown() override {
        if (!m_folder.empty()) fs::remove_all(m_folder);
    }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    std::vector<std::string> Files() const {
        std::vector<std::string> files = {Path("edges.pdf"), Path("nested.pdf"), Path("widgets.pdf")};
        if (fs::exists(Path("hyperref.pdf"))) files.push_back(Path("hyperref.pdf"));
        return files;
    }

    fs::path m_folder;
};

std::string FileText(const std::string& path) {
    const std::vector<unsigned char> bytes = Testing::LoadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

CChoiceField* ChoiceNamed(CDocument& document, const std::string& name) {
    return FieldNamed<CChoiceField>(document, name.c_str());
}

// Every choice field the tools list has their items, choices and free
// text, but where the load differs on purpose: a V that is no item's value
// chooses nothing, and a combo box whose V is a name is not in the tree.
TEST_F(ChoiceFieldPeer, LoadedFieldsAreWhatTheToolsRead) {
    const std::map<std::string, std::string> ours = {{"vdisplay", "-"}};
    int compared = 0;
    for (const std::string& path : Files()) {
        SCOPED_TRACE(path);
        const std::map<std::string, TRead> tools = ToolValues(path);
        EXPECT_FALSE(tools.empty());
        CUpdatedDocument file(FileText(path));
        ASSERT_TRUE(file.opened);
        for (const auto& [name, read] : tools) {
            SCOPED_TRACE(name);
            CChoiceField* field = ChoiceNamed(file.document, name);
            if (name == "cname") {
                EXPECT_EQ(field, nullptr);
                continue;
            }
            ASSERT_NE(field, nullptr);
            ExpectItemsAsRead(*field, read);
            const auto differing = ours.find(name);
            const std::string value = differing != ours.end() ? differing->second : read.qpdfValue;
            EXPECT_EQ(ValueOf(*field), value);
            if (differing == ours.end()) {
                EXPECT_EQ(read.pdftkValue, value);
            }
            ++compared;
        }
    }
    EXPECT_GE(compared, 18);
}

// Each list box chooses a new item (and its first item when it may choose
// several), each combo box the new item or, when editable, a free text; the
// stored file holds Opt, V, I, TI and Ff as set, qpdf and pdftk read the
// choices, qpdf finds no fault, and the file loads back to the same.
TEST_F(ChoiceFieldPeer, ChoicesAreStoredAsSet) {
    for (const std::string& path : Files()) {
        SCOPED_TRACE(path);
        const auto before = Lines("read", path);
        // By name: the value, V and I as pikepdf is to read them, and the
        // value loaded back, whose items I gives in ascending order.
        std::map<std::string, std::vector<std::string>> set;
        std::string written;
        {
            CUpdatedDocument file(FileText(path));
            ASSERT_TRUE(file.opened);
            for (const auto& [name, read] : ToolValues(path)) {
                CChoiceField* field = ChoiceNamed(file.document, name);
                if (field == nullptr) continue;
                CChoiceItem* added = field->AddNewChoiceItem(W(u"Neu"), W(u"n"));
                std::string values = "(n)", positions = "-", loaded;
                if (auto* list = dynamic_cast<CListBoxField*>(field)) {
                    list->ClearChosenItems();
                    ASSERT_TRUE(list->AppendChosenItem(added));
                    positions = std::to_string(added->GetIndex());
                    if (list->FlagIsSet(CWidgetAnnotation::eMultiSelect)) {
                        CChoiceItem* first = list->GetChoiceItems()[0];
                        ASSERT_TRUE(list->AppendChosenItem(first));
                        values += " (" + Utf8(first->GetValue()) + ")";
                        positions += " 0";
                        loaded = Utf8(first->GetValue()) + "|n";
                    }
                    values = "[" + values + "]";
                    positions = "[" + positions + "]";
                } else if (auto* combo = dynamic_cast<CComboBoxField*>(field);
                           combo->FlagIsSet(CWidgetAnnotation::eEdit)) {
                    combo->SetEditableItemName(W(U16("getippt ü")));
                    values = "(getippt ü)";
                } else {
                    ASSERT_TRUE(combo->SetChosenItem(added));
                }
                const std::string value = ValueOf(*field);
                set[name] = {value, values, positions, loaded.empty() ? value : loaded};
            }
            file.document.SetModified(true);
            written = file.Written();
        }
        const std::string saved = Path("saved.pdf");
        Testing::SaveFile(saved, std::vector<unsigned char>(written.begin(), written.end()));
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + saved + "'"));
        const auto after = Lines("read", saved);
        const auto tools = ToolValues(saved);
        CUpdatedDocument again(written);
        ASSERT_TRUE(again.opened);
        for (const auto& [name, expected] : set) {
            SCOPED_TRACE(name);
            ASSERT_EQ(after.count(name), 1u);
            const std::vector<std::string>& entries = after.at(name);
            const std::vector<std::string>& old = before.at(name);
            const std::string& value = expected[0];
            EXPECT_TRUE(entries[0].ends_with(" [(n) (Neu)]]")) << entries[0];
            EXPECT_EQ(entries[1], expected[1]);
            EXPECT_EQ(entries[2], expected[2]);
            EXPECT_EQ(entries[3], old[3]);
            // Only the list box loaded with two choices gains MultiSelect.
            EXPECT_EQ(entries[4], name == "multi" ? "2097152" : old[4]);
            EXPECT_EQ(tools.at(name).qpdfValue, value);
            EXPECT_EQ(tools.at(name).pdftkValue, value);
            CChoiceField* field = ChoiceNamed(again.document, name);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(ValueOf(*field), expected[3]);
            EXPECT_FALSE(field->IsModified());
        }
    }
}

}  // namespace
}  // namespace PDF
