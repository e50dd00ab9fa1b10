// The code mappings of PDF fonts through the format-neutral model: simple
// encodings and Differences read from fonts and created, ToUnicode maps and
// CMap encodings (predefined, with the character collection of every
// predefined name, and embedded) read and created. Created objects are
// written and read back with pikepdf (Debian package python3-pikepdf); a
// created ToUnicode map decodes as its program does through the text
// helper, and an embedded CMap encoding gives each code the CID the font
// layer reads from its program. The checks against pikepdf are skipped
// without it.
#include "zidive/pdfdoc/pdfdocencoding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cvrndoc/doctounicodedecoder.h"
#include "font/font_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdffontencoding.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdoccmapencoding.h"

namespace PDFDOC {
namespace {

using PDF::Testing::CLogCapture;
using PDF::Testing::Memory;
using PDF::Testing::ReadAll;

// The code expected in the error that CreateStandardCmapEncoding throws for a CMap name it does
// not know; CreatedPredefinedCMaps compares it exactly.
constexpr TPDFErrorCode kNotImplemented = 0x80300050;

// A document that writes into memory. Objects made through document can be checked directly; Close
// ends the document and hands its bytes to a peer, so a test calls it last, after finalizing what
// it created.
struct CWritten {
    CWritten() : document(CDocument::Create(output, nullptr)) {}
    // The file written at close.
    std::string Close() {
        // An EXPECT and not an ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns a string.
        EXPECT_TRUE(document->Close());
        // Rewinds the stream that the document has just written, so that the bytes are read from
        // the first one.
        output->Reset();
        return ReadAll(output.Get());
    }

    // Has to stay declared before document. Members are initialized in the order of declaration,
    // and the constructor passes output to CDocument::Create; the other way round it would use a
    // pointer not yet constructed.
    ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
    ZAZ::CObjectPtr<CDocument> document;
};

// What pikepdf prints for script (reading the file as pdf) over file.
std::string Pikepdf(const std::string& file, const std::string& script) {
    // The process number keeps test processes that run side by side from overwriting each other's
    // file. Calls within one process reuse the name, which works because each call removes the
    // file before it returns.
    const std::string path = testing::TempDir() + "pdfdocencoding-" + std::to_string(getpid()) + ".pdf";
    {
        // The inner block ends the stream's life, which flushes and closes the file before Python
        // opens it. Without the block the end of the data could still be in the buffer.
        std::ofstream out(path, std::ios::binary);
        out << file;
    }
    const std::string output = PDF::Testing::RunPython(
        "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\n" + script, "'" + path + "'");
    std::remove(path.c_str());
    return output;
}

// The text of a PDF array of integers and names, as pikepdf prints it.
std::string ArrayText(const PDF::CObjectPtr& array) {
    std::string text;
    for (int i = 0; i < array->GetSize(); ++i) {
        const PDF::CObjectPtr element = array->GetAt(i);
        if (!text.empty()) text += ' ';
        // An element that is not a name is taken as an integer, so this suits Differences arrays
        // and little else. The array [65 /A 200 /D] gives "65 /A 200 /D", and an empty array gives
        // an empty string.
        text += element->IsName() ? std::string("/") + element->GetName()
                                  : std::to_string(element->GetIntegerValue());
    }
    return text;
}

// Keeps the low byte of each 16-bit unit, which is right for ASCII text such as CMap names and
// loses the rest. The text must not be null and must end with a zero unit.
std::string Narrow(const unsigned short* text) {
    std::string narrow;
    for (; *text != 0; ++text) narrow += static_cast<char>(*text);
    return narrow;
}

std::string Text(ZAZ::IBasicStream<unsigned char>* stream) {
    if (stream == nullptr) return "<none>";
    stream->Reset();
    return ReadAll(stream);
}

// ------------------------------------------------------ Simple encodings

TEST(AdapterSimpleEncoding, DifferencesAreWrittenInRunsOfCodes) {
    // names holds the glyph name given to each code, and differences the text that ArrayText must
    // make of the array written for them.
    struct Case {
        std::map<int, const char*> names;
        const char* differences;
    };
    // A number opens each run and the names after it take consecutive codes: 65 to 67 share one
    // number, while 200 does not follow 67 and needs its own. With no names at all the Differences
    // entry is still there, as an empty array.
    const Case cases[] = {
        {{{65, "A"}, {66, "B"}, {67, "C"}, {200, "D"}}, "65 /A /B /C 200 /D"},
        {{{32, "a"}, {33, "b"}, {34, "c"}, {40, "d"}}, "32 /a /b /c 40 /d"},
        // An empty name ends the run, but the encoding still takes it.
        {{{32, "a"}, {33, ""}, {34, "c"}, {40, "d"}}, "32 /a 34 /c 40 /d"},
        {{{0, "first"}, {255, "last"}}, "0 /first 255 /last"},
        {{}, ""},
    };
    CWritten written;
    for (const Case& c : cases) {
        // The braces set all 256 entries to null, which stands for a code without a difference.
        // That is not the same as the empty name of the third case, which is passed on as a name.
        std::array<const char*, 256> names{};
        for (const auto& [code, name] : c.names) names[code] = name;
        const auto encoding = written.document->CreateDifferenceEncoding(names.data(), nullptr);
        const auto* adapter = dynamic_cast<CDifferenceEncoding*>(encoding.Get());
        ASSERT_NE(adapter, nullptr);
        const PDF::CObjectPtr& dictionary = adapter->GetObject();
        EXPECT_TRUE(dictionary->GetEntry("Type")->NameIs("Encoding"));
        EXPECT_EQ(dictionary->GetEntry("BaseEncoding"), nullptr);
        EXPECT_EQ(ArrayText(dictionary->GetEntry("Differences")), c.differences);
        EXPECT_EQ(encoding->GetBase(), nullptr);
        // Asks the encoding behind the adapter, not the written array. In the third case code 33
        // is absent from Differences, yet Decode must still give the empty name.
        for (const auto& [code, name] : c.names) EXPECT_STREQ(adapter->GetEncoding()->Decode(code), name);
        // Without a base every name is handed out.
        std::array<const char*, 256> read{};
        encoding->GetDifferences(read.data());
        // Codes that were never named come back as empty strings, not as null. EXPECT_STREQ tells
        // the two apart, hence the replacement of null by "" in the expected value.
        for (int code = 0; code < 256; ++code)
            EXPECT_STREQ(read[code], names[code] != nullptr ? names[code] : "") << code;
    }
}

// Checks first that unusable arguments give null instead of an exception, then each predefined
// encoding alone and as the base of a difference encoding.
TEST(AdapterSimpleEncoding, PredefinedEncodingsAreTheirNames) {
    using TType = DOC::IPredefinedSimpleEncoding::TType;
    const std::pair<TType, const char*> cases[] = {{TType::eMacRomanEncoding, "MacRomanEncoding"},
                                                   {TType::eMacExpertEncoding, "MacExpertEncoding"},
                                                   {TType::eWinAnsiEncoding, "WinAnsiEncoding"}};
    CWritten written;
    // The value 3 is none of the three types: each of those gets an adapter in the loop below,
    // this one gets null.
    EXPECT_EQ(written.document->CreatePredefinedSimpleEncoding(static_cast<TType>(3)), nullptr);
    EXPECT_EQ(written.document->CreateDifferenceEncoding(nullptr, nullptr), nullptr);
    EXPECT_EQ(written.document->CreateToUnicode(nullptr, nullptr), nullptr);
    EXPECT_EQ(written.document->CreateEmbeddedCMapEncoding("X", nullptr, nullptr, DOC::eHorizontal, {}),
              nullptr);
    for (const auto& [type, name] : cases) {
        const auto encoding = written.document->CreatePredefinedSimpleEncoding(type);
        const auto* adapter = dynamic_cast<CPredefinedSimpleEncoding*>(encoding.Get());
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(encoding->GetType(), type);
        EXPECT_TRUE(adapter->GetObject()->NameIs(name));
        EXPECT_STREQ(adapter->GetEncoding()->GetName(), name);
        // Over it, Differences name it and hand out only what they change.
        std::array<const char*, 256> names{};
        // Code 65 gets a new name, while 66 gets the very name the base has for it. The second is
        // there to be dropped: a name equal to that of the base is no difference.
        names[65] = "Adieresis";
        names[66] = adapter->GetEncoding()->Decode(66);
        const auto differences = written.document->CreateDifferenceEncoding(names.data(), encoding.Get());
        const auto* created = dynamic_cast<CDifferenceEncoding*>(differences.Get());
        EXPECT_TRUE(created->GetObject()->GetEntry("BaseEncoding")->NameIs(name));
        // Compares pointers: the base handed out is the adapter that was passed in, not a new one
        // over the same name.
        EXPECT_EQ(differences->GetBase().Get(), encoding.Get());
        std::array<const char*, 256> read{};
        differences->GetDifferences(read.data());
        int written_names = 0;
        // Adds 1 for each entry that is not null. Of the two names given, 66 repeats the base and
        // is left out, so the sum must be 1, and the check after it shows that the one left is 65.
        for (int code = 0; code < 256; ++code) written_names += read[code] != nullptr;
        EXPECT_EQ(written_names, 1) << name;
        EXPECT_STREQ(read[65], "Adieresis");
    }
}

// Fonts of a file: their encodings get adapters of the kinds the model has.
TEST(AdapterSimpleEncoding, EncodingsOfFontsFromAFile) {
    // Fonts 3, 5, 7, 8 and 9 each show one form of the Encoding entry: a dictionary with a base, a
    // dictionary without one, and three plain names. Objects 4 and 6 are the dictionaries that
    // fonts 3 and 5 refer to.
    PDF::Testing::CFontDocument file({
        {3, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 4 0 R>>"},
        {4, "<</Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [128 /Alpha /Beta]>>"},
        {5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 6 0 R>>"},
        {6, "<</Type /Encoding /Differences [65 /Alpha]>>"},
        {7, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /StandardEncoding>>"},
        {8, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding>>"},
        {9, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacExpertEncoding>>"},
    });
    CResources resources;
    // WinAnsiEncoding leaves codes such as 129 without name: only the two
    // changed codes differ from it.
    const auto winAnsi = resources.CreateSimpleEncoding(file.Font(3)->GetEncoding(), nullptr);
    // A plain pointer into the object that winAnsi holds. It is valid as long as winAnsi lives,
    // and is pointed at another adapter further down.
    auto* differences = dynamic_cast<DOC::IDifferenceEncoding*>(winAnsi.Get());
    ASSERT_NE(differences, nullptr);
    ASSERT_NE(differences->GetBase(), nullptr);
    EXPECT_EQ(differences->GetBase()->GetType(), DOC::IPredefinedSimpleEncoding::eWinAnsiEncoding);
    std::array<const char*, 256> names{};
    differences->GetDifferences(names.data());
    std::map<int, std::string> changed;
    for (int code = 0; code < 256; ++code)
        if (names[code] != nullptr) changed[code] = names[code];
    // In the array [128 /Alpha /Beta] the second name takes the next code, 129. Comparing whole
    // maps also fails on a code handed out in excess, and the strings make it a comparison of
    // text, not of pointers.
    EXPECT_EQ(changed, (std::map<int, std::string>{{128, "Alpha"}, {129, "Beta"}}));

    // Over the standard encoding: Differences without base adapter, naming
    // what they change from it.
    const auto overStandard = resources.CreateSimpleEncoding(file.Font(5)->GetEncoding(), nullptr);
    differences = dynamic_cast<DOC::IDifferenceEncoding*>(overStandard.Get());
    ASSERT_NE(differences, nullptr);
    EXPECT_EQ(differences->GetBase(), nullptr);
    // Drops the names read from the first font, so that what is checked next can come from this
    // call alone.
    names.fill(nullptr);
    differences->GetDifferences(names.data());
    EXPECT_STREQ(names[65], "Alpha");
    // A code that the dictionary does not change stays null here. The encoding created without a
    // base in the first test differs: there the unnamed codes come back as empty strings.
    EXPECT_EQ(names[66], nullptr);

    // A font that just names StandardEncoding gets no adapter, the same answer as for no encoding
    // at all. Callers must therefore expect null for a font whose encoding is valid.
    EXPECT_EQ(resources.CreateSimpleEncoding(file.Font(7)->GetEncoding(), nullptr), nullptr);
    EXPECT_EQ(resources.CreateSimpleEncoding(nullptr, nullptr), nullptr);
    const std::pair<int, DOC::IPredefinedSimpleEncoding::TType> predefined[] = {
        {8, DOC::IPredefinedSimpleEncoding::eMacRomanEncoding},
        {9, DOC::IPredefinedSimpleEncoding::eMacExpertEncoding}};
    for (const auto& [number, type] : predefined) {
        const auto encoding = resources.CreateSimpleEncoding(file.Font(number)->GetEncoding(), nullptr);
        auto* adapter = dynamic_cast<DOC::IPredefinedSimpleEncoding*>(encoding.Get());
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->GetType(), type);
    }
}

// Two tables disagree where one names a code the other leaves null.
TEST(AdapterSimpleEncoding, UnnamedCodesOfTheBaseDifferFromNames) {
    // The encoding class of the font layer; the unqualified name below is the adapter around it.
    // The codes are added first and Finish is called before the adapter reads them.
    PDF::CDifferenceEncoding encoding("WinAnsiEncoding");
    encoding.AddCode(129, "Beta");
    encoding.Finish();
    // The encoding lives on the stack, so the adapter must not delete it. Being declared first, it
    // is also destroyed after the adapter that points to it.
    CDifferenceEncoding adapter(&encoding, PDF::CObjectPtr(), false, nullptr);
    std::array<const char*, 256> names{};
    adapter.GetDifferences(names.data());
    // WinAnsiEncoding has no name for 129, so one side of the comparison is null there. That must
    // count as a difference, or Beta would be lost; a code that is null on both sides must not
    // count.
    for (int code = 0; code < 256; ++code) EXPECT_EQ(names[code] != nullptr, code == 129) << code;
}

TEST(AdapterSimpleEncoding, CreatedEncodingsReadBackWithPikepdf) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is missing";
    CWritten written;
    std::array<const char*, 256> names{};
    names[65] = "A";
    names[66] = "B";
    names[200] = "D";
    const auto base =
        written.document->CreatePredefinedSimpleEncoding(DOC::IPredefinedSimpleEncoding::eWinAnsiEncoding);
    const auto encoding = written.document->CreateDifferenceEncoding(names.data(), base.Get());
    // A font dictionary carries the direct encoding into the file.
    const PDF::CObjectPtr font = written.document->GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
    font->AddEntry("Type", PDF::CObjectPtr(new PDF::CNameObject("Font")));
    font->AddEntry("Encoding", dynamic_cast<CDifferenceEncoding*>(encoding.Get())->GetObject());
    written.document->GetCatalog()->AddEntry("TestFont", font);
    encoding->Finalize();
    // The names at 65 and 66 form one run and 200 starts another. The script turns each element
    // into a string, which is why the numbers appear in quotes like the names.
    EXPECT_EQ(Pikepdf(written.Close(),
                      "e = pdf.Root.TestFont.Encoding\n"
                      "print(e.Type, e.BaseEncoding, [str(x) for x in e.Differences])\n"),
              "/Encoding /WinAnsiEncoding ['65', '/A', '/B', '200', '/D']\n");
}

// ------------------------------------------------------------ ToUnicode maps

const char kToUnicodeProgram[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CMapName /Test-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "2 beginbfrange <41> <5A> <0061> <80> <82> [<00C0> <D835DC00> <00660066>] endbfrange\n"
    "1 beginbfchar <20> <3000> endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// Maps codes 0x30 to 0x39 to U+0660 to U+0669, so 0x35 gives U+0665. The program above maps none
// of these codes, so their text can come from the base alone.
const char kBaseToUnicodeProgram[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CMapName /Base-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "1 beginbfrange <30> <39> <0660> endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// Decodes one string of the 256 single-byte codes in order and returns the raw bytes of the UTF-16
// text, two for each unit. The result is meant for comparing two decoders, not for reading.
std::string DecodeAllCodes(DOC::CToUnicodeDecoder& decoder) {
    std::vector<unsigned char> codes(256);
    for (int code = 0; code < 256; ++code) codes[code] = static_cast<unsigned char>(code);
    ZAZ::CBasicString<unsigned short> text;
    DOC::CBytes bytes(codes.data(), codes.size());
    decoder.Decode(text, bytes);
    // The length is passed along because the text may contain zero bytes: the high byte of any
    // unit below U+0100 is one, and a C string would end there.
    return std::string(reinterpret_cast<const char*>(static_cast<const unsigned short*>(text)),
                       text.size() * 2);
}

TEST(AdapterToUnicode, CreatedMapsDecodeAsTheirPrograms) {
    CWritten written;
    // The base comes first because the second map needs its stream object for the UseCMap entry.
    const auto base = written.document->CreateToUnicode(Memory(kBaseToUnicodeProgram).Get(), nullptr);
    const auto map = written.document->CreateToUnicode(Memory(kToUnicodeProgram).Get(), base.Get());
    const PDF::CObjectPtr& stream = dynamic_cast<CToUnicode*>(map.Get())->GetObject();
    const PDF::CObjectPtr& baseStream = dynamic_cast<CToUnicode*>(base.Get())->GetObject();
    EXPECT_EQ(stream->GetEntry("UseCMap").Get(), baseStream.Get());
    EXPECT_TRUE(stream->GetEntry("Filter")->NameIs("FlateDecode"));
    // A ToUnicode stream is written without Type, whereas the streams of embedded CMap encodings
    // are checked to have Type CMap.
    EXPECT_EQ(stream->GetEntry("Type"), nullptr);
    // GetCMap gives the program as plain text although the stream object has a FlateDecode filter.
    EXPECT_EQ(Text(map->GetCMap().Get()), kToUnicodeProgram);
    // A new adapter over the base's stream at each call.
    const auto first = map->GetBase();
    const auto second = map->GetBase();
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(dynamic_cast<CToUnicode*>(first.Get())->GetObject().Get(), baseStream.Get());
    EXPECT_EQ(Text(first->GetCMap().Get()), kBaseToUnicodeProgram);
    EXPECT_EQ(base->GetBase(), nullptr);

    DOC::CToUnicodeDecoder fromAdapter;
    // A single call with the upper map. To match the reference, which is loaded from both
    // programs, the decoder has to find the base through the adapter; otherwise the codes 0x30 to
    // 0x39 would differ.
    fromAdapter.LoadToUnicode(map.Get(), nullptr);
    DOC::CToUnicodeDecoder fromPrograms;
    fromPrograms.LoadToUnicode(Memory(kBaseToUnicodeProgram).Get(), nullptr);
    fromPrograms.LoadToUnicode(Memory(kToUnicodeProgram).Get(), nullptr);
    EXPECT_EQ(DecodeAllCodes(fromAdapter), DecodeAllCodes(fromPrograms));

    map->Finalize();
    base->Finalize();
    // Placed after the checks in memory, so that a machine without pikepdf still runs those and
    // skips just the reading back.
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is missing";
    // The object numbers go into the script as text, the map's before the base's, because the
    // script unpacks them in that order as m and b.
    const std::string numbers =
        std::to_string(stream->GetObjNumber()) + ", " + std::to_string(baseStream->GetObjNumber());
    // Comparing objgen shows that UseCMap in the file refers to the base's own object, not to a
    // copy. read_bytes undoes the compression, so both programs must come back byte for byte.
    EXPECT_EQ(
        Pikepdf(written.Close(), "m, b = (pdf.get_object((n, 0)) for n in (" + numbers +
                                     "))\n"
                                     "print(m.UseCMap.objgen == b.objgen, '/UseCMap' in b)\n"
                                     "sys.stdout.write(m.read_bytes().decode() + b.read_bytes().decode())\n"),
        std::string("True False\n") + kToUnicodeProgram + kBaseToUnicodeProgram);
}

// ------------------------------------------------------------ CMap encodings

TEST(AdapterCmapEncoding, PredefinedNamesGiveTheirCollections) {
    // One row for each group of names that share a collection and its supplements. The registry is
    // not listed, as it is Adobe for each of them.
    struct Case {
        const char* names;  // separated by spaces
        const char* ordering;
        int supplement;
        int supplementBefore14;  // at conformance 0x1300
    };
    // The two supplements differ in three rows, those of the UCS2 names of GB1, CNS1 and Japan1.
    // UniJIS-UCS2-H, for example, gives supplement 4 at 0x1400 but 2 at 0x1300.
    const Case cases[] = {
        {"Identity-H Identity-V", "Identity", 0, 0},
        {"GB-EUC-H GB-EUC-V GBpc-EUC-H GBpc-EUC-V", "GB1", 0, 0},
        {"GBK-EUC-H GBK-EUC-V GBKp-EUC-H GBKp-EUC-V", "GB1", 2, 2},
        {"GBK2K-H GBK2K-V", "GB1", 4, 4},
        {"UniGB-UCS2-H UniGB-UCS2-V", "GB1", 4, 2},
        {"UniGB-UTF16-H UniGB-UTF16-V", "GB1", 4, 4},
        {"B5pc-H B5pc-V ETen-B5-H ETen-B5-V ETenms-B5-H ETenms-B5-V CNS-EUC-H CNS-EUC-V", "CNS1", 0, 0},
        {"HKscs-B5-H HKscs-B5-V", "CNS1", 3, 3},
        {"UniCNS-UCS2-H UniCNS-UCS2-V", "CNS1", 3, 0},
        {"UniCNS-UTF16-H UniCNS-UTF16-V", "CNS1", 4, 4},
        {"83pv-RKSJ-H 90pv-RKSJ-H Add-RKSJ-H Add-RKSJ-V EUC-H EUC-V H V", "Japan1", 1, 1},
        {"90ms-RKSJ-H 90ms-RKSJ-V 90msp-RKSJ-H 90msp-RKSJ-V Ext-RKSJ-H Ext-RKSJ-V", "Japan1", 2, 2},
        {"UniJIS-UCS2-H UniJIS-UCS2-V UniJIS-UCS2-HW-H UniJIS-UCS2-HW-V", "Japan1", 4, 2},
        {"UniJIS-UTF16-H UniJIS-UTF16-V", "Japan1", 5, 5},
        {"KSC-EUC-H KSC-EUC-V KSCpc-EUC-H", "Korea1", 0, 0},
        {"KSCms-UHC-H KSCms-UHC-V KSCms-UHC-HW-H KSCms-UHC-HW-V UniKS-UCS2-H UniKS-UCS2-V", "Korea1", 1, 1},
        {"UniKS-UTF16-H UniKS-UTF16-V", "Korea1", 2, 2},
    };
    int names = 0;
    for (const Case& c : cases) {
        std::istringstream list(c.names);
        // Reading with >> splits the list at white space, and the loop counts each name as it
        // goes, for the check of the total below.
        for (std::string name; list >> name; ++names) {
            for (const auto& [compliance, supplement] :
                 {std::pair<TPDFCompliance, int>(0x1300, c.supplementBefore14), {0x1400, c.supplement}}) {
                // Read from a font, and created where the font layer has it.
                auto* predefined = new PDF::CStandardCMapEncoding(name.c_str());
                CStandardCmapEncoding adapter(predefined, true, compliance);
                DOC::CCidSystemInfo info;
                adapter.GetCidSystemInfo(info);
                EXPECT_EQ(info.m_registry, "Adobe") << name;
                EXPECT_EQ(info.m_ordering, c.ordering) << name;
                EXPECT_EQ(info.m_nSupplement, supplement) << name << " at " << std::hex << compliance;
            }
        }
    }
    // Guards the table itself: a name dropped from it, or two names run together, changes the
    // total.
    EXPECT_EQ(names, 61);

    CLogCapture log;
    DOC::CCidSystemInfo info;
    // Names are matched with their case, so identity-h is not Identity-H. The call returns false,
    // and info then reads Unknown for registry and ordering with supplement 0.
    EXPECT_FALSE(GetStandardCmapSystemInfo("identity-h", 0x1700, info));
    EXPECT_EQ(info.m_registry + info.m_ordering + std::to_string(info.m_nSupplement), "UnknownUnknown0");
}

TEST(AdapterCmapEncoding, CreatedPredefinedCMaps) {
    CWritten written;
    // The collection passed in is a default one. The check below finds Japan1 all the same, so for
    // a predefined CMap the name decides and not the argument.
    const auto encoding =
        written.document->CreateStandardCmapEncoding("UniJIS-UCS2-H", DOC::CCidSystemInfo());
    std::string name;
    encoding->GetName(name);
    EXPECT_EQ(name, "UniJIS-UCS2-H");
    DOC::CCidSystemInfo info;
    encoding->GetCidSystemInfo(info);
    // Ordering and supplement are joined without a separator: "Japan14" is Japan1 with supplement
    // 4, and "Japan12" is Japan1 with supplement 2. Which one applies depends on the compliance of
    // the created document.
    EXPECT_EQ(info.m_ordering + std::to_string(info.m_nSupplement),
              written.document->GetComplianceCode() >= 0x1400 ? "Japan14" : "Japan12");
    const PDF::CObjectPtr object = written.document->CreateCmapEncoding(encoding.Get());
    // A predefined CMap goes into a font as a name object; an embedded one goes in as its stream.
    EXPECT_TRUE(object->NameIs("UniJIS-UCS2-H"));

    for (const char* unknown : {"No-Such-CMap", "identity-h"}) {
        try {
            written.document->CreateStandardCmapEncoding(unknown, DOC::CCidSystemInfo());
            // Reached if nothing was thrown, which would otherwise let the test pass without
            // checking the error.
            ADD_FAILURE() << unknown;
        } catch (const ZAZ::CError& error) {
            EXPECT_EQ(error.GetErrorCode(), kNotImplemented);
            const ZAZ::CErrorProperty* feature = error.GetProperties().Find("feature");
            ASSERT_NE(feature, nullptr);
            // The error carries the refused name in its feature property as 16-bit text, for
            // example "encoding type identity-h".
            EXPECT_EQ(Narrow(feature->GetString()), std::string("encoding type ") + unknown);
        }
    }
}

// The first range maps 0x0020 to 0x007E to CIDs 1 to 95, the second 0x8140 to 0x817E to 633 to
// 695. Code 0x8150 lies in the second range and would get 633 + 16 = 649, but the single mapping
// after it says 7.
const char kVerticalCMap[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CIDSystemInfo << /Registry (Test) /Ordering (Cards) /Supplement 3 >> def\n"
    "/CMapName /Test-V def /CMapType 1 def /WMode 1 def\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "2 begincidrange <0020> <007E> 1 <8140> <817E> 633 endcidrange\n"
    "1 begincidchar <8150> 7 endcidchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// Gives 0x0030 to 0x0039 the CIDs 900 to 909, where Test-V has 17 to 26. The overlap is deliberate
// test data: it shows which of the two programs wins. Other codes are left to the base.
const char kOverBaseCMap[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/Test-V usecmap\n"
    "/CMapName /Test-Over def /CMapType 1 def\n"
    "1 begincidrange <0030> <0039> 900 endcidrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

TEST(AdapterCmapEncoding, CreatedEmbeddedCMapsGiveTheCidsOfTheirPrograms) {
    CWritten written;
    DOC::CCidSystemInfo info;
    info.m_registry = "Test";
    info.m_ordering = "Cards";
    info.m_nSupplement = 3;
    const auto vertical = written.document->CreateEmbeddedCMapEncoding("Test-V", Memory(kVerticalCMap).Get(),
                                                                       nullptr, DOC::eVertical, info);
    const auto over = written.document->CreateEmbeddedCMapEncoding("Test-Over", Memory(kOverBaseCMap).Get(),
                                                                   vertical.Get(), DOC::eHorizontal, info);
    const auto predefined = written.document->CreateStandardCmapEncoding("UniJIS-UCS2-H", info);
    // The program text still says Test-V usecmap, but the base passed in is the predefined CMap.
    // The UseCMap entry must follow the argument, and as a name, since a predefined CMap has no
    // stream.
    const auto overPredefined = written.document->CreateEmbeddedCMapEncoding(
        "Test-Other", Memory(kOverBaseCMap).Get(), predefined.Get(), DOC::eHorizontal, info);

    const auto* verticalAdapter = dynamic_cast<CCustomCmapEncoding*>(vertical.Get());
    const auto* overAdapter = dynamic_cast<CCustomCmapEncoding*>(over.Get());
    const PDF::CObjectPtr& stream = overAdapter->GetObject();
    EXPECT_TRUE(stream->GetEntry("Type")->NameIs("CMap"));
    EXPECT_TRUE(stream->GetEntry("CMapName")->NameIs("Test-Over"));
    EXPECT_EQ(stream->GetEntry("WMode")->GetIntegerValue(), 0);
    EXPECT_EQ(verticalAdapter->GetObject()->GetEntry("WMode")->GetIntegerValue(), 1);
    EXPECT_EQ(stream->GetEntry("UseCMap").Get(), verticalAdapter->GetObject().Get());
    EXPECT_TRUE(dynamic_cast<CCustomCmapEncoding*>(overPredefined.Get())
                    ->GetObject()
                    ->GetEntry("UseCMap")
                    ->NameIs("UniJIS-UCS2-H"));
    // An adapter that already has its stream gives back that same object, so using one encoding in
    // several fonts does not write the program again.
    EXPECT_EQ(written.document->CreateCmapEncoding(over.Get()).Get(), stream.Get());
    // Here the base is the adapter passed at creation, unlike the ToUnicode maps, whose GetBase
    // makes a new adapter each time.
    EXPECT_EQ(over->GetBase().Get(), vertical.Get());
    EXPECT_EQ(vertical->GetWritingMode(), DOC::eVertical);
    EXPECT_EQ(Text(over->GetCMap().Get()), kOverBaseCMap);
    std::string name;
    over->GetName(name);
    EXPECT_EQ(name, "Test-Over");
    DOC::CCidSystemInfo read;
    vertical->GetCidSystemInfo(read);
    EXPECT_EQ(read.m_registry + read.m_ordering + std::to_string(read.m_nSupplement), "TestCards3");

    // Every two-byte code gets the CID the font layer reads from the
    // programs themselves.
    PDF::CEmbeddedCMapEncoding base(PDF::CObjectPtr(), 0);
    ASSERT_TRUE(base.CMap(Memory(kVerticalCMap).Get(), nullptr));
    PDF::CEmbeddedCMapEncoding top(PDF::CObjectPtr(), 0);
    ASSERT_TRUE(top.CMap(Memory(kOverBaseCMap).Get(), nullptr));
    const PDF::CEncoding* created = overAdapter->GetEncoding();
    // The counter is wider than the codes: an unsigned short would wrap from 0xFFFF to 0 and never
    // end the loop. The ASSERT stops at the first wrong code instead of reporting thousands.
    for (unsigned code = 0; code < 0x10000; ++code) {
        unsigned short expected = top.GetCID2(static_cast<unsigned short>(code));
        // The upper program is asked first, and 0xFFFF is taken as its answer for a code it does
        // not map; then the base decides. In the other order 0x0030 to 0x0039 would get the CIDs
        // of the base.
        if (expected == 0xFFFF) expected = base.GetCID2(static_cast<unsigned short>(code));
        ASSERT_EQ(created->GetCID2(static_cast<unsigned short>(code)), expected) << code;
    }
    // 0x0035 is the sixth code of the range in Test-Over: 900 + 5 = 905, where the base alone
    // would give 22. 0x8150 comes from the base, with the 7 of its single mapping and not the 649
    // of its range.
    EXPECT_EQ(created->GetCID2(0x0035), 905);
    EXPECT_EQ(created->GetCID2(0x8150), 7);

    // Started here so that the count below covers just the two refused calls.
    CLogCapture log;
    EXPECT_EQ(written.document->CreateCmapEncoding(nullptr), nullptr);
    // A valid encoding of a class that is neither the predefined nor the embedded kind. The
    // document must refuse it with null, as it has no PDF object to take from it.
    struct COther : ZAZ::CObject, DOC::ICmapEncoding {
        bool OnIsValid() const override { return true; }
        void Finalize() override {}
        void GetName(std::string&) override {}
        void GetCidSystemInfo(DOC::CCidSystemInfo&) override {}
    };
    ZAZ::CObjectPtr<COther> other = new COther();
    EXPECT_EQ(written.document->CreateCmapEncoding(other.Get()), nullptr);
    // Two calls were refused but one message is expected, so the two must not both be logged.
    EXPECT_EQ(log.Count("Unknown/invalid CMap encoding type"), 1);

    over->Finalize();
    vertical->Finalize();
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is missing";
    const std::string numbers = std::to_string(stream->GetObjNumber()) + ", " +
                                std::to_string(verticalAdapter->GetObject()->GetObjNumber());
    // The entries seen in memory above must also be in the written file: UseCMap refers to the
    // base's object, the writing modes are 0 and 1, and the collection given at creation stands in
    // the CIDSystemInfo of the base.
    EXPECT_EQ(
        Pikepdf(written.Close(), "o, v = (pdf.get_object((n, 0)) for n in (" + numbers +
                                     "))\n"
                                     "i = v.CIDSystemInfo\n"
                                     "print(o.UseCMap.objgen == v.objgen, o.WMode, v.WMode, v.CMapName,\n"
                                     "      i.Registry, i.Ordering, i.Supplement)\n"
                                     "sys.stdout.write(o.read_bytes().decode())\n"),
        std::string("True 0 1 /Test-V Test Cards 3\n") + kOverBaseCMap);
}

TEST(AdapterCmapEncoding, EncodingsOfCompositeFontsFromAFile) {
    // Font 3 uses the CMap of object 4, font 8 that of object 5 directly, and font 7 a predefined
    // name. The three share the descendant font 6.
    PDF::Testing::CFontDocument file({
        {3, "<</Type /Font /Subtype /Type0 /BaseFont /F /Encoding 4 0 R /DescendantFonts [6 0 R]>>"},
        {4, std::string("stream:") + kOverBaseCMap},
        {5, std::string("stream:") + kVerticalCMap},
        {6,
         "<</Type /Font /Subtype /CIDFontType2 /BaseFont /F /CIDSystemInfo <</Registry (Adobe) /Ordering "
         "(Identity) /Supplement 0>>>>"},
        {7, "<</Type /Font /Subtype /Type0 /BaseFont /F /Encoding /UniJIS-UCS2-H /DescendantFonts [6 0 R]>>"},
        {8, "<</Type /Font /Subtype /Type0 /BaseFont /F /Encoding 5 0 R /DescendantFonts [6 0 R]>>"},
    });
    // The stream of object 4 gets its UseCMap entry.
    file.Object(4)->AddEntry("UseCMap", file.Object(5));
    CResources resources;

    PDF::CFont* font = file.Font(3);
    // Takes the PDF object and the encoding that the font layer read from it as a pair, so both
    // have to come from the same font.
    const auto over = resources.CreateCmapEncoding(file.Object(4).Get(), font->GetEncoding(), nullptr);
    auto* custom = dynamic_cast<DOC::ICustomCmapEncoding*>(over.Get());
    ASSERT_NE(custom, nullptr);
    const auto base = custom->GetBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(dynamic_cast<CCustomCmapEncoding*>(base.Get())->GetObject().Get(), file.Object(5).Get());
    // The programs decide the mode: Test-V sets WMode 1, while Test-Over sets none and stays
    // horizontal even though its base is vertical.
    EXPECT_EQ(dynamic_cast<DOC::ICustomCmapEncoding*>(base.Get())->GetWritingMode(), DOC::eVertical);
    EXPECT_EQ(custom->GetWritingMode(), DOC::eHorizontal);

    // The object that served as a base above now stands as an encoding of its own. It has no
    // UseCMap entry, so its GetBase must give null.
    const auto alone =
        resources.CreateCmapEncoding(file.Object(5).Get(), file.Font(8)->GetEncoding(), nullptr);
    ASSERT_NE(dynamic_cast<DOC::ICustomCmapEncoding*>(alone.Get()), nullptr);
    EXPECT_EQ(dynamic_cast<DOC::ICustomCmapEncoding*>(alone.Get())->GetBase(), nullptr);

    const auto predefined = resources.CreateCmapEncoding((*file.Font(7))->GetEntry("Encoding").Get(),
                                                         file.Font(7)->GetEncoding(), nullptr);
    ASSERT_NE(dynamic_cast<DOC::IStandardCmapEncoding*>(predefined.Get()), nullptr);
    std::string name;
    predefined->GetName(name);
    EXPECT_EQ(name, "UniJIS-UCS2-H");

    CLogCapture log;
    EXPECT_EQ(resources.CreateCmapEncoding(nullptr, nullptr, nullptr), nullptr);
    // An encoding of a simple font, which is no CMap. It must give null like the missing encoding
    // before it, and the two calls together must log one message.
    PDF::CDifferenceEncoding simple("WinAnsiEncoding");
    EXPECT_EQ(resources.CreateCmapEncoding(nullptr, &simple, nullptr), nullptr);
    EXPECT_EQ(log.Count("Invalid CMap encoding"), 1);
}

}  // namespace
}  // namespace PDFDOC
