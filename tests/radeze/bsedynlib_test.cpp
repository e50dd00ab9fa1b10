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
    library->Unload();

    EXPECT_FALSE(library->IsValid());
    // Not even through the process's global scope, where "cos" is present.
    EXPECT_EQ(library->GetSymbolAddress("cos"), nullptr);
}

TEST(CDynamicLibraryTest, AMissingLibraryIsInvalidAndLogsOneRecordNamingIt) {
    const Testing::CLogCapture log;
    CObjectPtr<CDynamicLibrary> library(new CDynamicLibrary("libcvrn-missing.so.0"));

    EXPECT_FALSE(library->IsValid());
    EXPECT_EQ(library->GetSymbolAddress("cos"), nullptr);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].rfind("Error loading \"libcvrn-missing.so.0\": ", 0), 0u) << log.Records()[0];
    // The loader's own reason follows the system's message.
    EXPECT_NE(log.Records()[0].find("cannot open shared object file"), std::string::npos) << log.Records()[0];
}

}  // namespace
}  // namespace ZAZ
