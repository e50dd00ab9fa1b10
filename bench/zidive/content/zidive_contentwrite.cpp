// zidive_contentwrite FILE: the operators of every page of FILE, read first,
// written again by the content generator into memory; prints the seconds the
// writing took (reading left out), the operators written and the bytes. The
// library's side of the content-writing benchmark.
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "pdfcontent_rewrite.h"
#include "radeze/bsefilestream.h"

namespace {

// One operator with its operands, or an inline image.
struct TOperator {
    PDF::CScanner::TToken token;
    std::vector<PDF::CContentOperand> operands;
    // Set for inline images only; the replay loop tells the two kinds apart by whether this is
    // null.
    PDF::CObjectPtr dictionary;
    PDF::CByteStreamPtr data;
};

// Turns the parser's callbacks into a list in content order, so that reading can finish before the
// timed writing begins.
class CRecorder : public PDF::Fuzzing::COperatorTap {
public:
    CRecorder(PDF::CDocument* document, PDF::IByteStream* content, const PDF::CRect& box,
              std::vector<TOperator>& operators)
        : COperatorTap(document, content, box), m_operators(operators) {}

    void OnRead(PDF::CScanner::TToken token, const PDF::CContentOperand* operands, int count) override {
        // An inline image is recorded by OnReadInlineImage under this same token; keeping it here
        // as well would put it in the list twice.
        if (token == PDF::CScanner::OperatorToken("BI")) return;
        // The operands are copied into a vector of their own, so the record does not depend on the
        // caller's array after the callback returns.
        m_operators.push_back({token, std::vector<PDF::CContentOperand>(operands, operands + count), {}, {}});
    }
    void OnReadInlineImage(const PDF::CObjectPtr& dictionary, PDF::IByteStream* data) override {
        m_operators.push_back({PDF::CScanner::OperatorToken("BI"), {}, dictionary, data});
    }

private:
    // Belongs to the caller and must outlive the recorder; main declares the list first, so it is
    // destroyed last.
    std::vector<TOperator>& m_operators;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr));
    PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(input.Get(), PDF::CTextString(), false)) return 1;
    std::chrono::steady_clock::duration writing{};
    long long operators = 0, bytes = 0;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        PDF::CPage page = document.GetPage(position);
        const PDF::CByteStreamPtr content = page.GetContent();
        // A page without content adds nothing to the time or to either total.
        if (content == nullptr) continue;
        PDF::CRect box;
        page.GetMediaBox(box);
        std::vector<TOperator> read;
        CRecorder recorder(&document, content.Get(), box, read);
        PDF::CParserContext context(&document, page.GetResources());
        recorder.ParseContent(&context, false);

        // The clock starts once the page is fully parsed; creating the output stream and the
        // generator falls inside the measured span.
        const auto start = std::chrono::steady_clock::now();
        ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
        PDF::CContentGenerator generator(output.Get());
        PDF::Fuzzing::CContentReplay replay(generator);
        for (const TOperator& op : read) {
            if (op.dictionary != nullptr) {
                replay.InlineImage(op.dictionary, op.data.Get());
            } else {
                replay.Operator(op.token, op.operands.data(), static_cast<int>(op.operands.size()));
            }
        }
        // Ends the stream before the clock is read and the length taken, so the finishing work is
        // part of both figures.
        generator.EndStream();
        writing += std::chrono::steady_clock::now() - start;
        // An inline image counts as one operator: a page with ten operators and one image adds 11.
        operators += static_cast<long long>(read.size());
        bytes += output->GetLength();
        page.Unload();
    }
    std::printf("%.6f %lld %lld\n", std::chrono::duration<double>(writing).count(), operators, bytes);
    return 0;
}
