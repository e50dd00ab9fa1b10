// Real PDF files, made by pdflatex, pdftocairo and qpdf
// (tests/data/pdffiles/make.sh), are opened and every object that qpdf lists
// is loaded and compared with what qpdf reads: the entry of the
// cross-reference table and the value, both written in the normal form of
// tests/data/pdffiles/reference.py. A larger set is compared the same way
// when CVRN_PDF_CORPUS names a folder of FILE.pdf with FILE.ref beside them
// (tests/data/pdffiles/corpus.sh makes one; encrypted files there are opened
// with the empty user password). Encrypted files made by qpdf
// (tests/data/pdffiles/encrypted/make.sh) are compared the same way, opened
// with their user and with their owner password.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "radeze/bsefilestream.h"
#include "radeze/bsehashcrc32.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/file/pdfxref.h"

namespace {

namespace fs = std::filesystem;
using PDF::CObject;
using PDF::CObjectPtr;

// Differences listed per file before the rest are only counted.
constexpr int kListedDifferences = 20;

// Writes two lowercase digits per byte, high half first, so the byte 0x4A becomes "4a". A length
// of zero appends nothing.
void AppendHex(std::string& out, const unsigned char* bytes, int length) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
}

// Bytes outside 0x21 to 0x7E, the delimiters and '#' itself are written as '#' and two hex digits:
// the name "A B" becomes "/A#20B". Escaping '#' as "#23" keeps a literal '#' in a name apart from
// an escape.
void AppendName(std::string& out, const char* name) {
    static const std::string_view kEscaped = "()<>[]{}/%#";
    out += '/';
    // The bytes are taken as unsigned so that 0x80 and above stay positive; a negative value would
    // be widened with leading ff digits by %02x and no longer fit into code.
    for (const unsigned char c : std::string_view(name)) {
        if (c >= 0x21 && c <= 0x7E && kEscaped.find(static_cast<char>(c)) == std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "#%02x", c);
            out += code;
        }
    }
}

// Declared ahead because dictionaries and values write each other recursively.
void AppendValue(std::string& out, CObject* value);

// Keys in byte order, null entries left out; a stream's Length is left out
// too, its data length is compared instead.
void AppendDictionary(std::string& out, CObject* dictionary, bool ofStream) {
    std::vector<std::pair<std::string, CObjectPtr>> entries;
    for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p)) {
        const std::string key = dictionary->GetKey(p);
        CObjectPtr value = dictionary->GetValue(p);
        // ofStream applies only to the stream's own dictionary. Dictionaries nested in it are
        // written through AppendValue, which passes false, so a Length key inside them is kept and
        // compared.
        if (value && !(ofStream && key == "Length")) entries.emplace_back(key, std::move(value));
    }
    // std::string compares its characters as unsigned bytes, so the order doesn't depend on the
    // signedness of char: "Type" comes before "a", and bytes above 0x7F come last.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out += "<< ";
    for (const auto& [key, value] : entries) {
        AppendName(out, key.c_str());
        out += ' ';
        AppendValue(out, value);
        out += ' ';
    }
    out += ">>";
}

// Recurses through direct arrays and dictionaries only. A reference is written as "12 0 R" and not
// followed, so objects that refer to each other, as a page and its parent do, can't cause endless
// recursion.
void AppendValue(std::string& out, CObject* value) {
    if (!value) {
        out += "null";
        return;
    }
    char number[40];
    switch (value->GetType()) {
        case PDF::eBoolean:
            out += value->GetBooleanValue() ? "true" : "false";
            break;
        case PDF::eInteger:
            out += std::to_string(value->Tell());
            break;
        case PDF::eReal:
            // The prefix keeps a real apart from an integer of the same value: 1.0 gives "r:1",
            // the integer gives "1". Ten significant digits hide small rounding differences, so
            // 0.30000000000000004 is written as "r:0.3".
            std::snprintf(number, sizeof number, "r:%.10g", value->GetRealValue());
            out += number;
            break;
        case PDF::eString: {
            const PDF::CString& bytes = value->GetStringValue();
            out += '<';
            // The stored length is used, not a terminator, so zero bytes inside a string are
            // compared too.
            AppendHex(out, bytes.GetData(), bytes.GetLength());
            out += '>';
            break;
        }
        case PDF::eName:
            AppendName(out, value->GetName());
            break;
        case PDF::eArray:
            out += "[ ";
            // Each element is followed by a space, which gives "[ 1 2 ]" for two integers and "[
            // ]" for an empty array. The reference text must have the same spacing, as the forms
            // are compared as plain strings.
            for (int i = 0; i < value->GetSize(); ++i) {
                AppendValue(out, value->GetAt(i));
                out += ' ';
            }
            out += ']';
            break;
        case PDF::eDictionary:
            AppendDictionary(out, value, false);
            break;
        case PDF::eIndirect:
            out += std::to_string(value->GetObjNumber()) + ' ' + std::to_string(value->GetGenNumber()) + " R";
            break;
        // A type without a form of its own gets a word that no other case writes, so it shows up
        // as a difference instead of being passed over.
        default:
            out += "unexpected";
    }
}

// "stream << dict >> LENGTH CRC32" of the stored data.
std::string StreamForm(CObject* object) {
    std::string out = "stream ";
    AppendDictionary(out, object->GetValueObject(), true);
    const PDF::CByteStreamPtr data = object->GetStream();
    // An object without stream data is treated like one with zero bytes of data, so its form still
    // ends in a length of 0 and a checksum.
    const std::string bytes = data ? PDF::Testing::ReadAll(data) : std::string();
    ZAZ::CHashCRC32 crc;
    unsigned char digest[4];
    crc.BeginHash();
    crc.ContinueHash(bytes.data(), bytes.size());
    crc.EndHash(digest);
    char tail[40];
    // The digest is printed from its last byte to its first, as a number stored with the lowest
    // byte first: the bytes 26 39 f4 cb are written as "cbf43926".
    std::snprintf(tail, sizeof tail, " %zu %02x%02x%02x%02x", bytes.size(), digest[3], digest[2], digest[1],
                  digest[0]);
    return out + tail;
}

// "u OFFSET" or "c STREAM INDEX", as the table holds the entry.
std::string EntryForm(PDF::CXRefTable& table, int number) {
    const PDF::CXRefTable::CEntry& entry = table.GetEntry(number);
    switch (entry.kind) {
        case PDF::CXRefTable::eInUse:
            return "u " + std::to_string(entry.nFirst);
        case PDF::CXRefTable::eCompressed:
            return "c " + std::to_string(entry.nFirst) + ' ' + std::to_string(entry.nSecond);
        default:
            // Can't equal an entry read from a reference, since ReadReference always puts a space
            // after the place word. An object listed by qpdf but not in use in the table is
            // therefore reported.
            return "free";
    }
}

// Content of one reference file. The kind stays 0 when the file has no "kind" line, and that 0 is
// then compared like any other value.
struct TReference {
    int kind = 0;
    struct TObject {
        int number;
        int generation;
        std::string entry;
        std::string value;
    };
    std::vector<TObject> objects;
};

// Reads one object per line, next to a "kind N" line. "12 0 c 7 3 << /Type /Page >>" gives number
// 12, generation 0, entry "c 7 3" and the rest as value; after "u" only one number belongs to the
// entry.
TReference ReadReference(const fs::path& path) {
    TReference reference;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "kind") {
            fields >> reference.kind;
            continue;
        }
        TReference::TObject object{};
        // Throws when the line is blank or doesn't begin with a number, so a malformed reference
        // fails the test instead of being skipped.
        object.number = std::stoi(word);
        std::string place;
        fields >> object.generation >> place;
        std::string first, second;
        fields >> first;
        object.entry = place + ' ' + first;
        if (place == "c") {
            fields >> second;
            object.entry += ' ' + second;
        }
        // Drops the single space before the value. The value has spaces of its own, so it is taken
        // with getline up to the end of the line and not with >>.
        fields.get();
        std::getline(fields, object.value);
        reference.objects.push_back(std::move(object));
    }
    return reference;
}

// Opens pdf (with password, when given), loads every object of its
// reference and returns what differs, one line each ("" when all agree).
std::string Compare(const fs::path& pdf, const fs::path& ref, const char* password = nullptr) {
    const TReference reference = ReadReference(ref);
    // Declared before the file and the stream, which are both given its address, so that it is
    // destroyed after them.
    PDF::Testing::CRecordingHandler handler;
    handler.SetReportThreshold(ZAZ::CErrorHandler::kReportErrors);
    PDF::CFile file(&handler);
    const ZAZ::CObjectPtr<ZAZ::CFileStream> stream =
        new ZAZ::CFileStream(pdf.c_str(), ZAZ::CFileStream::eRead, &handler);
    std::string differences;
    int count = 0;
    // Counts each difference but keeps the text of the first ones only: 25 differences give 20
    // entries and then "5 more". Reported errors go through here as well and share the limit.
    auto differ = [&](const std::string& what) {
        if (++count <= kListedDifferences) differences += what + '\n';
    };
    auto listErrors = [&] {
        for (const TPDFErrorCode code : handler.m_codes) {
            char text[64];
            std::snprintf(text, sizeof text, "error 0x%08" PRIX32 " reported",
                          static_cast<std::uint32_t>(code));
            differ(text);
        }
    };
    if (!file.Open(stream, false)) {
        differ("does not open");
        listErrors();
        return differences;
    }
    // An encrypted file of the larger set opens with the empty user password.
    if (password == nullptr && file.IsEncrypted()) password = "";
    if (password != nullptr && !file.Authenticate(PDF::CTextString(password))) {
        differ(std::string("password \"") + password + "\" refused");
        listErrors();
        return differences;
    }
    if (file.GetXRefKind() != reference.kind)
        differ("cross-reference kind " + std::to_string(file.GetXRefKind()) + ", qpdf's file has " +
               std::to_string(reference.kind));
    for (const auto& expected : reference.objects) {
        const std::string name = std::to_string(expected.number) + ' ' + std::to_string(expected.generation);
        const std::string entry = EntryForm(file.GetXRefTable(), expected.number);
        // Checked before the object is loaded, so a wrong table entry is reported even when
        // loading then fails because of it.
        if (entry != expected.entry) differ(name + ": entry " + entry + ", qpdf has " + expected.entry);
        const CObjectPtr object = file.GetObject(expected.number, expected.generation);
        if (!object || !file.LoadObject(object)) {
            differ(name + ": does not load");
            continue;
        }
        std::string value;
        // Only streams have data to add to their dictionary. For other objects the value is
        // written directly, and a null value object becomes "null".
        if (object->IsStream()) {
            value = StreamForm(object);
        } else {
            AppendValue(value, object->GetValueObject());
        }
        if (value != expected.value) differ(name + ":\n  ours " + value + "\n  qpdf " + expected.value);
    }
    // Done last to include the errors recorded while objects were loaded. A file whose values all
    // agree still counts as different when an error was reported.
    listErrors();
    if (count > kListedDifferences) differences += std::to_string(count - kListedDifferences) + " more\n";
    return differences;
}

// Every FILE.pdf of folder that has FILE.ref beside it, in name order.
std::vector<fs::path> FilesWithReference(const fs::path& folder) {
    std::vector<fs::path> files;
    // Subfolders are not entered, so the encrypted files below the plain ones stay out of the
    // first test. The iteration order is unspecified, hence the sort.
    for (const auto& item : fs::directory_iterator(folder)) {
        fs::path ref = item.path();
        ref.replace_extension(".ref");
        // The extension is tested as well because a .ref file maps to itself and would otherwise
        // be listed too.
        if (item.path().extension() == ".pdf" && fs::exists(ref)) files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void ExpectAsQpdfReads(const fs::path& folder) {
    const std::vector<fs::path> files = FilesWithReference(folder);
    // An empty folder has to fail, as the loop below would otherwise pass without comparing
    // anything. The assertion returns from this function, which must therefore return void.
    ASSERT_FALSE(files.empty()) << folder;
    int agreeing = 0;
    for (const fs::path& pdf : files) {
        fs::path ref = pdf;
        ref.replace_extension(".ref");
        const std::string differences = Compare(pdf, ref);
        if (differences.empty()) {
            ++agreeing;
        } else {
            // Not fatal, so the remaining files are still compared and the summary is printed.
            ADD_FAILURE() << pdf.filename() << ":\n" << differences;
        }
    }
    std::printf("%d of %zu files read as qpdf reads them\n", agreeing, files.size());
}

TEST(PdfFilesTest, EveryObjectLoadsAsQpdfReadsIt) {
    ExpectAsQpdfReads(fs::path(CVRN_TEST_DATA_DIR) / "pdffiles");
}

TEST(PdfFilesTest, EncryptedFilesLoadAsQpdfDecryptsThem) {
    const fs::path folder = fs::path(CVRN_TEST_DATA_DIR) / "pdffiles" / "encrypted";
    const std::vector<fs::path> files = FilesWithReference(folder);
    // Fixes the number of files, so that a missing PDF or reference is noticed and doesn't just
    // shorten the loop.
    ASSERT_EQ(files.size(), 8u);
    for (const fs::path& pdf : files) {
        fs::path ref = pdf;
        ref.replace_extension(".ref");
        // This file has an empty user password; the others are opened with "user".
        const char* user = pdf.filename() == "rc4-40.pdf" ? "" : "user";
        // Compare opens the file anew for each password, so the second one can't profit from the
        // first having been accepted.
        for (const char* password : {user, "owner"}) {
            const std::string differences = Compare(pdf, ref, password);
            EXPECT_TRUE(differences.empty()) << pdf.filename() << " with \"" << password << "\":\n"
                                             << differences;
        }
    }
}

TEST(PdfFilesTest, EncryptedFileRefusesWrongPassword) {
    const fs::path folder = fs::path(CVRN_TEST_DATA_DIR) / "pdffiles" / "encrypted";
    for (const char* name : {"rc4-40.pdf", "rc4-128.pdf", "aes-128.pdf", "aes-256-r5.pdf", "aes-256.pdf"}) {
        PDF::Testing::CRecordingHandler handler;
        PDF::CFile file(&handler);
        const fs::path path = folder / name;
        const ZAZ::CObjectPtr<ZAZ::CFileStream> stream =
            new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, &handler);
        ASSERT_TRUE(file.Open(stream, false)) << name;
        EXPECT_FALSE(file.Authenticate(PDF::CTextString("wrong"))) << name;
        // The whole list is compared: the refusal must report exactly this one code, and opening
        // the file before it must have reported none.
        EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{0x80410112}) << name;
        // The handler is kept: the right password still opens the file.
        EXPECT_TRUE(file.Authenticate(PDF::CTextString("owner"))) << name;
        EXPECT_TRUE(file.GetHandler()->IsAuthenticated()) << name;
    }
}

TEST(PdfFilesTest, LargerSetLoadsAsQpdfReadsIt) {
    const char* folder = std::getenv("CVRN_PDF_CORPUS");
    // An unset and an empty variable are treated alike. The skip leaves the test at once, so the
    // folder is not used and nothing fails.
    if (!folder || !*folder) GTEST_SKIP() << "CVRN_PDF_CORPUS names no folder";
    ExpectAsQpdfReads(folder);
}

}  // namespace
