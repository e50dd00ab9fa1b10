#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "c_api_annotations_fuzz.h"
#include "c_api_content_fuzz.h"
#include "c_api_document_fuzz.h"
#include "c_api_documents_fuzz.h"
#include "c_api_elementcopy_fuzz.h"
#include "c_api_extract_fuzz.h"
#include "c_api_forms_fuzz.h"
#include "c_api_metadata_fuzz.h"
#include "c_api_navigation_fuzz.h"
#include "c_api_signatures_fuzz.h"
#include "c_api_structure_fuzz.h"

namespace {

namespace fs = std::filesystem;

using TFuzzTarget = int (*)(const std::uint8_t*, std::size_t);

// The seeds a target starts from, and the inputs it once failed on.
fs::path Seeds(const char* target) {
    return fs::path(CVRN_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / target;
}
fs::path Kept(const char* target) {
    return fs::path(CVRN_TEST_DATA_DIR) / "fuzz" / target;
}

// Runs target over every file of the folders (the scripts that make
// fixtures aside) and expects it to pass each; the number of files run.
int Replay(std::initializer_list<fs::path> folders, TFuzzTarget target) {
    int replayed = 0;
    for (const fs::path& folder : folders) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".py") continue;
            SCOPED_TRACE(entry.path().filename().string());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(file), {});
            EXPECT_EQ(target(data.data(), data.size()), 0);
            ++replayed;
        }
    }
    return replayed;
}

// The documents of the C interface's tests through the fuzz target's path,
// with every input the target once failed on (kept under tests/data/fuzz).
TEST(CApiFuzzRegressionTest, KeptInputsRunCleanly) {
    EXPECT_GE(Replay({fs::path(CVRN_TEST_DATA_DIR) / "capi", Kept("c_api_documents")},
                     CApi::Fuzzing::FuzzDocuments),
              7);
}

// The navigation target's seeds (turned pages with every destination kind,
// damaged outlines, links of every kind, viewer settings) and what it found.
TEST(CApiFuzzRegressionTest, KeptNavigationInputsRunCleanly) {
    EXPECT_GE(Replay({Seeds("c_api_navigation"), Kept("c_api_navigation")}, CApi::Fuzzing::FuzzNavigation),
              10);
}

// The content target's seeds, the inputs it once failed on, and inputs made
// of nothing but non-finite and extreme numbers.
TEST(CApiFuzzRegressionTest, KeptContentInputsRunCleanly) {
    for (const std::uint8_t fill : {0x00, 0xFF, 0x7F, 0x80}) {
        const std::vector<std::uint8_t> data(4096, fill);
        EXPECT_EQ(CApi::Fuzzing::FuzzContent(data.data(), data.size()), 0);
    }
    EXPECT_GE(Replay({Seeds("c_api_content"), Kept("c_api_content")}, CApi::Fuzzing::FuzzContent), 1);
}

// The element-copy target's seeds and what it found: every element of every
// page copied into a new document and appended there.
TEST(CApiFuzzRegressionTest, KeptElementCopyInputsRunCleanly) {
    EXPECT_GE(Replay({Seeds("c_api_elementcopy"), Kept("c_api_elementcopy")}, CApi::Fuzzing::FuzzElementCopy),
              14);
}

TEST(CApiFuzzRegressionTest, KeptAnnotationInputsRunCleanly) {
    EXPECT_GE(Replay({Seeds("c_api_annotations"), Kept("c_api_annotations")}, CApi::Fuzzing::FuzzAnnotations),
              9);
}

TEST(CApiFuzzRegressionTest, KeptMetadataInputsRunCleanly) {
    EXPECT_GE(Replay({Seeds("c_api_metadata"), Kept("c_api_metadata")}, CApi::Fuzzing::FuzzMetadata), 3);
}

// The structure target's seeds (the tagged files of the tests, trees of
// every shape of kids, a role map with a value that is no name) and what it
// found.
TEST(CApiFuzzRegressionTest, KeptStructureInputsRunCleanly) {
    EXPECT_GE(Replay({Seeds("c_api_structure"), Kept("c_api_structure")}, CApi::Fuzzing::FuzzStructure), 8);
}

// The forms target's seeds (the forms of the tests, nested sub forms of
// every kind, a Kids cycle, a looping Parent chain, a built and a copied
// form) and what it found.
TEST(CApiFuzzRegressionTest, KeptFormInputsRunCleanly) {
    EXPECT_GE(Replay({Seeds("c_api_forms"), Kept("c_api_forms")}, CApi::Fuzzing::FuzzForms), 9);
}

// The document target's seeds (files of every list kind, groups, a named
// open destination, linearized and encrypted copies) and what it found.
TEST(CApiFuzzRegressionTest, KeptDocumentInputsRunCleanly) {
    EXPECT_GE(Replay({Seeds("c_api_document"), Kept("c_api_document")}, CApi::Fuzzing::FuzzDocument), 7);
}

// The extraction target's seeds (forms, groups, patterns, images, Type 3
// text, optional content) and what it found.
TEST(CApiFuzzRegressionTest, KeptExtractionInputsRunCleanly) {
    EXPECT_GE(Replay({Seeds("c_api_extract"), Kept("c_api_extract")}, CApi::Fuzzing::FuzzExtract), 12);
}

// The signature target's seeds (each kind of signed field, an encrypted
// signed file, Kids and Parent loops, unsigned and invisible fields) and
// what it found.
TEST(CApiFuzzRegressionTest, KeptSignatureInputsRunCleanly) {
    EXPECT_GE(Replay({Seeds("c_api_signatures"), Kept("c_api_signatures")}, CApi::Fuzzing::FuzzSignatures),
              9);
}

}  // namespace
