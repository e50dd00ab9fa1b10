// Pages of small files and a parser that records what it is told, for the
// tests of content reading.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/pdfcontentparser.h"
#include "pdfbuilder.h"
#include "radeze/bseerror.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfstring.h"

namespace PDF::Testing {

// A one-page file: the page (200 × 100 points) has the content and the
// resources dictionary text; objects are added as numbered bodies (5 on).
inline std::string PageFile(const std::string& content, const std::string& resources,
                            const std::map<int, std::string>& objects = {}, int rotate = 0) {
    // Objects 1 to 4 are the catalog, the page tree, the page and its content, so a number below 5
    // in objects would define one of them twice.
    CPdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    builder.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    builder.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Rotate " + std::to_string(rotate) +
                          "/Resources " + resources + "/Contents 4 0 R>>");
    builder.Stream(4, "", content);
    // /Size must be one more than the highest object number: with no extra objects it stays 5,
    // with objects 5 and 7 it becomes 8.
    int size = 5;
    for (const auto& [number, body] : objects) {
        builder.Object(number, body);
        size = std::max(size, number + 1);
    }
    builder.XRefTable("/Size " + std::to_string(size) + "/Root 1 0 R");
    return builder.Text();
}

// A form XObject's body.
inline std::string Form(const std::string& content, const std::string& entries = "/BBox[0 0 10 10]") {
    // /Length counts the content alone, not the line break before endstream: "0 0 m" gives /Length
    // 5. The entries go in unchanged, so a caller passing its own has to repeat /BBox if the form
    // needs one.
    return "<</Type/XObject/Subtype/Form" + entries + "/Length " + std::to_string(content.size()) +
           ">>\nstream\n" + content + "\nendstream";
}

inline std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Records the handler calls as text ("m 0 0", "S", "Do X1"), keeping the
// base's bookkeeping.
class CRecordingParser : public CContentParser {
public:
    using CContentParser::CContentParser;

    CContentParser* OnCreate(CDocument* document, IByteStream* stream, const CRect& box,
                             int rotate) override {
        auto* child = new CRecordingParser(document, stream, box, rotate);
        // The child drops its own fresh list for this parser's, so the calls of both stand in one
        // list in the order they happen.
        child->m_pCalls = m_pCalls;
        return child;
    }
    void OnMove(double x, double y) override { Add("m " + Number(x) + " " + Number(y)); }
    void OnLine(double x, double y) override { Add("l " + Number(x) + " " + Number(y)); }
    void OnRectangle(double x, double y, double w, double h) override {
        Add("re " + Number(x) + " " + Number(y) + " " + Number(w) + " " + Number(h));
    }
    void OnClosePath() override { Add("h"); }
    void OnStroke() override { Add("S"); }
    void OnFill() override { Add("f"); }
    void OnEndPath() override { Add("n"); }
    void OnBeginText() override {
        Add("BT");
        CContentParser::OnBeginText();
    }
    void OnEndText() override {
        Add("ET");
        CContentParser::OnEndText();
    }
    void OnInlineImage(const CObjectPtr& image) override { Add("BI " + ReadAll(image->GetStream())); }
    void OnInvokeFormXObject(const char* name) override {
        // Recorded before the base runs, so whatever the base's handling of the form records comes
        // after its "Do" entry.
        Add(std::string("Do ") + name);
        CContentParser::OnInvokeFormXObject(name);
    }
    void OnFillWithShading(const char* name) override { Add(std::string("sh ") + name); }

    std::vector<std::string>& Calls() { return *m_pCalls; }

private:
    void Add(const std::string& call) { m_pCalls->push_back(call); }

    // Shared ownership keeps the list alive whichever of the parsers sharing it is destroyed
    // first.
    std::shared_ptr<std::vector<std::string>> m_pCalls = std::make_shared<std::vector<std::string>>();
};

// The first page of a file, parsed by a recording parser; the reports reach
// handler.
struct CParsedPage {
    explicit CParsedPage(const std::string& file, bool ignoreOptionalContent = false) {
        opened = document.Open(Memory(file), CTextString(), false);
        // After a failed opening parser and context stay null, so a test has to check opened
        // before it uses Calls().
        if (!opened) return;
        CPage page = document.GetPage(1);
        content = page.GetContent();
        CRect box;
        page.GetMediaBox(box);
        parser = std::make_unique<CRecordingParser>(&document, content.Get(), box, page.GetRotate());
        parser->m_bIgnoreOptionalContent = ignoreOptionalContent;
        context = std::make_unique<CParserContext>(&document, page.GetResources());
        // The parser gets a bare pointer; the context stays owned by this struct, as does the
        // content stream handed over above.
        parser->SetContext(context.get());
        parser->Reset(true);
        completed = parser->ParseContent(context.get(), false);
    }

    // Counts the reports of opening as well as those of parsing, since one handler serves the
    // document throughout.
    int Count(TPDFErrorCode code) const {
        return static_cast<int>(std::count(handler.m_codes.begin(), handler.m_codes.end(), code));
    }
    std::vector<std::string>& Calls() { return parser->Calls(); }

    // Members are destroyed in reverse order, so the declarations matter: the handler outlives the
    // document that points to it, and the document outlives the content, parser and context made
    // from it.
    CRecordingHandler handler;
    CDocument document{&handler};
    bool opened = false;
    bool completed = false;
    CByteStreamPtr content;
    std::unique_ptr<CRecordingParser> parser;
    std::unique_ptr<CParserContext> context;
};

}  // namespace PDF::Testing
