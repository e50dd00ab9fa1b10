// zidive_content FILE...: every page of each FILE parsed by the content
// parser, its fonts resolved through the page's resources as Tf selects them,
// the operators counted; the library's side of the content benchmarks.
#include <cstdio>

#include "content/pdfcontentparser.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfstring.h"

namespace {

class CCountingParser : public PDF::CContentParser {
public:
    using PDF::CContentParser::CContentParser;

    int OnOperator(PDF::CScanner::TToken token) override {
        ++m_nOperators;
        return PDF::CContentParser::OnOperator(token);
    }

    long long m_nOperators = 0;
};

}  // namespace

// The pages of one file; false when it does not open.
bool ParseFile(const char* path, int& pages, long long& operators) {
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(new ZAZ::CFileStream(path, ZAZ::CFileStream::eRead, nullptr));
    PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(input.Get(), PDF::CTextString(), false)) return false;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        PDF::CPage page = document.GetPage(position);
        const PDF::CByteStreamPtr content = page.GetContent();
        if (content == nullptr) continue;
        PDF::CRect box;
        page.GetMediaBox(box);
        CCountingParser parser(&document, content.Get(), box, page.GetRotate());
        PDF::CParserContext context(&document, page.GetResources());
        parser.ParseContent(&context, false);
        operators += parser.m_nOperators;
        page.Unload();
    }
    pages += document.GetPageCount();
    return true;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    int pages = 0;
    long long operators = 0;
    for (int i = 1; i < argc; ++i) {
        if (!ParseFile(argv[i], pages, operators)) return 1;
    }
    std::printf("%d pages, %lld operators\n", pages, operators);
    return 0;
}
