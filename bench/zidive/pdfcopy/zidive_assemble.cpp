// Merges PDF files through the output document of the assembly layer, for
// the copy benchmark: every page of each input copied with the first host's
// word (0xA00), as zidive_merge copies them, then appended page by page:
//   zidive_assemble OUT IN...
// Exits with 0 when OUT was written.
#include <vector>

#include "radeze/bsefilestream.h"
#include "zidive/gtl/gtlcopier.h"

namespace {

bool CopyAll(PDF::GTL::COutputDocument& output, PDF::GTL::CInputDocument& input) {
    ZAZ::CObjectArray<PDF::CObject*> pages;
    if (!output.CopyPages(&input, 1, input.GetPageCount(),
                          PDF::eOptimizeResources | PDF::eMergeOptionalContent, pages))
        return false;
    for (int index = 0; index < pages.size(); ++index) {
        const ZAZ::CObjectPtr<PDFDOC::CPage> page(
            new PDFDOC::CPage(&output, PDF::CPage(PDF::CObjectPtr(pages[index]))));
        PDF::GTL::CPage copied(page, &output, PDF::GTL::eContentEnclose);
        if (!output.AppendPage(copied)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const ZAZ::CObjectPtr<ZAZ::CFileStream> stream(
        new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eWrite, nullptr));
    ZAZ::CObjectPtr<PDF::GTL::COutputDocument> output(
        new PDF::GTL::COutputDocument(new ZAZ::CErrorContextPlug(nullptr), false));
    if (!stream->IsValid() ||
        !output->PDF::CDocument::Create(stream.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false))
        return 1;
    std::vector<ZAZ::CObjectPtr<ZAZ::CFileStream>> streams;
    std::vector<ZAZ::CObjectPtr<PDF::GTL::CInputDocument>> inputs;
    for (int argument = 2; argument < argc; ++argument) {
        streams.emplace_back(new ZAZ::CFileStream(argv[argument], ZAZ::CFileStream::eRead, nullptr));
        inputs.emplace_back(new PDF::GTL::CInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        if (!streams.back()->IsValid() ||
            !inputs.back()->Open(streams.back().Get(), nullptr, PDF::CTextString(), false, false) ||
            !CopyAll(*output, *inputs.back()))
            return 1;
    }
    return output->Close() ? 0 : 1;
}
