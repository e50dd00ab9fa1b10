// Merges PDF files with the split/merge copier, for the merge and copy
// benchmarks: every page of each input, in order, through the copier's
// page-range copy with the first host's word, identical fonts, images and
// colour spaces shared and optional content merged (0xA00), and with
// --fields the form fields and unsigned signatures too (0x4004):
//   zidive_merge [--fields] OUT IN...
// Exits with 0 when OUT was written.
#include <cstring>
#include <vector>

#include "radeze/bsefilestream.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

int main(int argc, char** argv) {
    const bool fields = argc > 1 && std::strcmp(argv[1], "--fields") == 0;
    if (fields) {
        --argc;
        ++argv;
    }
    if (argc < 3) return 2;
    const unsigned word = PDF::eOptimizeResources | PDF::eMergeOptionalContent |
                          (fields ? PDF::eCopyFormFields | PDF::eCopyUnsignedSignatures : 0U);
    const ZAZ::CObjectPtr<ZAZ::CFileStream> output(
        new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eWrite, nullptr));
    ZAZ::CObjectPtr<PDF::CSplMrgOutputDocument> merged(
        new PDF::CSplMrgOutputDocument(new ZAZ::CErrorContextPlug(nullptr)));
    if (!output->IsValid() ||
        !merged->PDF::CDocument::Create(output.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false))
        return 1;
    std::vector<ZAZ::CObjectPtr<ZAZ::CFileStream>> streams;
    std::vector<ZAZ::CObjectPtr<PDF::CSplMrgInputDocument>> inputs;
    for (int argument = 2; argument < argc; ++argument) {
        streams.emplace_back(new ZAZ::CFileStream(argv[argument], ZAZ::CFileStream::eRead, nullptr));
        inputs.emplace_back(new PDF::CSplMrgInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        if (!streams.back()->IsValid() ||
            !inputs.back()->Open(streams.back().Get(), nullptr, PDF::CTextString(), false, false))
            return 1;
        PDF::CSplMrgCopier copier(inputs.back().Get(), merged.Get(), word);
        if (!copier.CopyPages(1, 0)) return 1;
    }
    return merged->Close() ? 0 : 1;
}
