// Puts the pages of a PDF file four to a sheet through the assembly layer,
// for the n-up benchmark: each page copied as a group and painted at half
// size into a quarter of a sheet as large as the first page:
//   zidive_nup OUT IN
// Exits with 0 when OUT was written.
#include "gtl/gtlcontentgenerator.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "zidive/gtl/gtlcopier.h"

namespace {

using PDF::GTL::CPage;

bool PaintSheet(PDF::GTL::COutputDocument& output, PDF::GTL::CInputDocument& input, int first,
                const PDF::CRect& size) {
    const ZAZ::CObjectPtr<CPage> sheet = output.CreatePage(size);
    if (sheet == nullptr) return false;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<PDF::GTL::CContentGenerator> generator(
        new PDF::GTL::CContentGenerator(sheet, stream.Get(), false));
    for (int index = 0; index < 4 && first + index <= input.GetPageCount(); ++index) {
        CPage page(input.GetPage(first + index), &input, PDF::GTL::eContentClosed);
        const ZAZ::CObjectPtr<PDF::GTL::CGroup> group = output.CopyGroup(page, PDF::eOptimizeResources);
        if (group == nullptr) return false;
        const double x = index % 2 * size.right / 2, y = size.top / 2 * (1 - index / 2);
        generator->Save();
        generator->CTM(PDF::CTransformMatrix(0.5, 0, 0, 0.5, x, y));
        const bool painted = generator->PaintGroup(*group);
        generator->Restore();
        if (!painted) return false;
    }
    return generator->EndStream() && output.AppendPage(*sheet);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const ZAZ::CObjectPtr<ZAZ::CFileStream> out(
        new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eWrite, nullptr));
    const ZAZ::CObjectPtr<ZAZ::CFileStream> in(
        new ZAZ::CFileStream(argv[2], ZAZ::CFileStream::eRead, nullptr));
    ZAZ::CObjectPtr<PDF::GTL::COutputDocument> output(
        new PDF::GTL::COutputDocument(new ZAZ::CErrorContextPlug(nullptr), false));
    ZAZ::CObjectPtr<PDF::GTL::CInputDocument> input(
        new PDF::GTL::CInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
    if (!out->IsValid() || !in->IsValid() ||
        !output->PDF::CDocument::Create(out.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false) ||
        !input->Open(in.Get(), nullptr, PDF::CTextString(), false, false) || input->GetPageCount() == 0)
        return 1;
    PDF::CRect size;
    CPage(input->GetPage(1), input.Get(), PDF::GTL::eContentClosed).GetCropBox(size);
    for (int first = 1; first <= input->GetPageCount(); first += 4)
        if (!PaintSheet(*output, *input, first, size)) return 1;
    input->Close();
    return output->Close() ? 0 : 1;
}
