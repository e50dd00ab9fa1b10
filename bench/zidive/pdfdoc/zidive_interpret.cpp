// zidive_interpret FILE: every page of FILE interpreted by the document
// adapter's content interpreter into a receiver that does nothing; prints
// the pages, the operators gone through and the pages whose pass ended
// early. The library's side of the interpreter benchmark.
#include <cstdio>

#include "pdfdoc/pdfdocinterpreter.h"
#include "radeze/bsefilestream.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace {

// Measures the content interpreter alone: main opens the document, builds a parser for each page
// from its stream and resources, and pulls operators until the content ends or turns invalid. What
// the parser wants painted goes to this receiver, whose overrides are all empty, so no rendering
// work enters the time. The receiver keeps no state, so one instance serves every page in turn.
// The exit code is 2 for wrong usage, 1 when the document or a page cannot be had, and 0
// otherwise, even if some pages ended early.
class CNothing : public PDFDOC::IGraphicsOperators {
public:
    void Save() override {}
    void Restore() override {}
    void ModifyTransform(const ZAZ::CTransformMatrix&) override {}
    void SetSoftMask(PDF::CResources&, const PDF::CObjectPtr&, const PDFDOC::CGraphicsState&) override {}
    void PaintPath(PDF::CResources&, const ZAZ::CPath&, const PDFDOC::CPaint&, TPDFFillRule,
                   const PDFDOC::CPaint&, const DOC::CStrokeShape&, bool, TPDFFillRule, double,
                   const PDFDOC::CColorParams&, double) override {}
    void PaintImage(PDF::CResources&, PDF::CImage&, bool, const PDFDOC::CColorParams&, double,
                    bool) override {}
    void PaintImageMask(PDF::CResources&, PDF::CImage&, const PDFDOC::CPaint&, const PDFDOC::CColorParams&,
                        double, bool) override {}
    void PaintForm(PDF::CResources&, const PDF::CObjectPtr&, const PDFDOC::CGraphicsState&) override {}
    void PaintGroup(PDF::CResources&, const PDF::CObjectPtr&, const PDFDOC::CGraphicsState&, bool,
                    const PDFDOC::CColorParams&, double) override {}
    void PaintShading(PDF::CResources&, const PDF::CObjectPtr&, bool, const PDFDOC::CColorParams&, double,
                      double) override {}
    void BeginText(bool) override {}
    void EndText() override {}
    void PaintText(PDF::CResources&, const PDFDOC::CGraphicsState&, PDF::CContentOperand*, int,
                   const ZAZ::CTransformMatrix&, const PDFDOC::CTextParams&, const PDFDOC::CPaint&,
                   const PDFDOC::CPaint&, const DOC::CStrokeShape&, bool, double, const PDFDOC::CColorParams&,
                   double) override {}
    void End(const PDFDOC::CGraphicsStateStack&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr));
    const ZAZ::CObjectPtr<PDFDOC::CDocument> document =
        PDFDOC::CDocument::Open(input.Get(), PDF::CTextString(), nullptr, false);
    if (document == nullptr) return 1;
    CNothing nothing;
    long long operators = 0;
    int pages = 0, early = 0;
    // The counter lives outside the loop because it is printed as the page total. GetPage counts
    // from 1, hence the + 1.
    for (; pages < document->GetPageCount(); ++pages) {
        const ZAZ::CObjectPtr<PDFDOC::CPage> page = document->GetPage(pages + 1);
        if (page == nullptr) return 1;
        // The result may be null; the parser then gets a CResources around a null object instead.
        PDF::CResources* resources = page->GetResources(false);
        PDFDOC::CContentStreamParser parser(
            document.Get(), page->GetStream().Get(),
            resources != nullptr ? *resources : PDF::CResources(PDF::CObjectPtr()), nullptr, true,
            ZAZ::CTransformMatrix());
        parser.BeginParseContent(&nothing, 0);
        PDF::CScanner::TToken token;
        // The token outlives the loop so that the line after it can tell which of the two endings
        // occurred. The ending token itself is not counted as an operator.
        while ((token = parser.GetNextOperator()) != PDF::CScanner::eTokenEOF &&
               token != PDF::CScanner::eTokenInvalid)
            ++operators;
        // A page that ends early still counts as a page and keeps the operators read before the
        // stop. If the second of three pages turns invalid after 40 operators, those 40 stay in
        // the sum and the output says 3 pages, 1 ended early.
        early += token == PDF::CScanner::eTokenInvalid;
    }
    std::printf("%d pages, %lld operators, %d ended early\n", pages, operators, early);
    return 0;
}
