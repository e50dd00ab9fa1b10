/*
 * Exercises run-time loading of shared libraries against the system's math library, pairing names
 * the loader can find with names it cannot. The first tests drive the library object directly
 * through load, lookup and unload. The later ones go through a function table type, which names
 * its library, its log channel and its symbol, and which is answered either filled or as null.
 * Where a load or lookup is meant to fail, a log capture counts the records left behind.
 */
#include "radeze/bsedynlib.h"

#include <gtest/gtest.h>

#include <string>

#include "teststreams.h"

namespace ZAZ {
namespace {

using TCosine = double (*)(double);

TEST(CDynamicLibraryTest, LoadsASystemLibraryAndFindsItsSymbols) {
    CObjectPtr<CDynamicLibrary> library(new CDynamicLibrary("libm.so.6"));
    ASSERT_TRUE(library->IsValid());

    auto cosine = reinterpret_cast<TCosine>(library->GetSymbolAddress("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library->GetSymbolAddress("cvrn_no_such_symbol"), nullptr);
    EXPECT_EQ(library->GetSymbolAddress(nullptr), nullptr);
}

TEST(CDynamicLibraryTest, AnUnloadedLibraryIsInvalidAndFindsNothing) {
    CObjectPtr<CDynamicLibrary> library(new CDynamicLibrary("libm.so.6"));
    library->Unload();
    // Unloading twice must be harmless and leave the object just as invalid as after the first
    // call.
    library->Unload();

    EXPECT_FALSE(library->IsValid());
    // Not even through the process's global scope, where "cos" is present.
    EXPECT_EQ(library->GetSymbolAddress("cos"), nullptr);
}

TEST(CDynamicLibraryTest, AMissingLibraryIsInvalidAndLogsOneRecordNamingIt) {
    const Testing::CLogCapture log;
    // The capture has to exist before the library does, or a record written during construction
    // would be missed.
    CObjectPtr<CDynamicLibrary> library(new CDynamicLibrary("libcvrn-missing.so.0"));

    EXPECT_FALSE(library->IsValid());
    EXPECT_EQ(library->GetSymbolAddress("cos"), nullptr);
    ASSERT_EQ(log.Records().size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this is a starts-with
    // test.
    EXPECT_EQ(log.Records()[0].rfind("Error loading \"libcvrn-missing.so.0\": ", 0), 0u) << log.Records()[0];
    // The loader's own reason follows the system's message.
    EXPECT_NE(log.Records()[0].find("cannot open shared object file"), std::string::npos) << log.Records()[0];
}

// Tables of libm's cosine for LoadedFunctions: found under its own name, under
// a name libm lacks, and in a library that does not exist.
template <const char* kName, const char* kSymbol>
struct TCosineTable {
    // The names are template arguments so that each pair forms its own type and so its own table.
    static constexpr const char* kLibrary = kName;
    static constexpr std::string_view kLogger = Logging::sz_Radeze;
    TCosine cos = nullptr;
    template <class F>
    static void Find(TCosineTable& table, F find) {
        find(table.cos, kSymbol);
    }
};
// Arrays at namespace scope have a fixed address, which a pointer template argument needs; a
// string literal would not compile there.
constexpr char kLibm[] = "libm.so.6";
constexpr char kMissingLibrary[] = "libcvrn-missing.so.0";
constexpr char kCosine[] = "cos";
constexpr char kNoSymbol[] = "cvrn_no_such_symbol";

TEST(LoadedFunctionsTest, AnswersTheTableOnceEveryFunctionIsFound) {
    const TCosineTable<kLibm, kCosine>* table = LoadedFunctions<TCosineTable<kLibm, kCosine>>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->cos(0.0), 1.0);
    // Made once: the same table again.
    EXPECT_EQ((LoadedFunctions<TCosineTable<kLibm, kCosine>>()), table);
}

TEST(LoadedFunctionsTest, AnswersNullAndLogsOnceForAMissingFunctionOrLibrary) {
    const Testing::CLogCapture log;
    EXPECT_EQ((LoadedFunctions<TCosineTable<kLibm, kNoSymbol>>()), nullptr);
    EXPECT_EQ((LoadedFunctions<TCosineTable<kLibm, kNoSymbol>>()), nullptr);
    // Two requests leave one record, so a failure is remembered just as a found table is.
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_NE(log.Records()[0].find("libm.so.6 has no cvrn_no_such_symbol"), std::string::npos)
        << log.Records()[0];
    EXPECT_EQ((LoadedFunctions<TCosineTable<kMissingLibrary, kCosine>>()), nullptr);
    EXPECT_EQ((LoadedFunctions<TCosineTable<kMissingLibrary, kCosine>>()), nullptr);
    ASSERT_EQ(log.Records().size(), 2u);
    EXPECT_EQ(log.Records()[1].rfind("Error loading \"libcvrn-missing.so.0\": ", 0), 0u) << log.Records()[1];
}

}  // namespace
}  // namespace ZAZ
