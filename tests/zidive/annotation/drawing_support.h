// Drawing annotations (squares, circles, lines, polygons, polylines, ink)
// made on the page of a new document, and what their appearances hold.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "document/pdfbtree.h"
#include "document_support.h"
#include "object/pdfvalueaccess.h"
#include "stream_support.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Testing {

inline CColor Gray(double gray) {
    CColor color;
    color.m_count = 1;
    color.m_components[0] = gray;
    return color;
}

inline CColor Rgb(double r, double g, double b) {
    CColor color;
    color.CreateRgbColor(r, g, b);
    return color;
}

inline CColor Cmyk(double c, double m, double y, double k) {
    CColor color;
    color.m_count = 4;
    color.m_components[0] = c;
    color.m_components[1] = m;
    color.m_components[2] = y;
    color.m_components[3] = k;
    return color;
}

// A creating document with one page of the size given that annotations are
// added to.
struct CDrawingPage {
    explicit CDrawingPage(double width = 600, double height = 600) {
        CObjectPtr page = document.creator.GetPageTree()->CreatePage();
        page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, width, height)));
        document.creator.GetPageTree()->AddPage(page, -1);
        companion = document.creator.GetPageNew(page);
    }
    template <class T>
    ZAZ::CObjectPtr<T> Add(const CRect& rect = CRect()) {
        ZAZ::CObjectPtr<T> annotation(new T());
        annotation->SetRect(rect);
        companion->AddAnnot(annotation.Get());
        return annotation;
    }

    CNewDocument document;
    CPage_new* companion = nullptr;
};

// The decoded content of the normal appearance; empty without one.
inline std::string NormalContent(CAnnotation& annotation) {
    const CObjectPtr normal = annotation.GetAppearance(eAnnotAPNormal, nullptr);
    return normal != nullptr ? ReadAll(normal->GetDecodedStream().Get()) : "";
}

// The operators of a content, numbers left out, separated by spaces.
inline std::string Operators(const std::string& content) {
    std::istringstream in(content);
    std::string out;
    for (std::string token; in >> token;) {
        const char c = token[0];
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') continue;
        out += (out.empty() ? "" : " ") + token;
    }
    return out;
}

// The numbers of a content in order.
inline std::vector<double> Numbers(const std::string& content) {
    std::istringstream in(content);
    std::vector<double> numbers;
    for (std::string token; in >> token;) {
        const char c = token[0];
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') numbers.push_back(std::stod(token));
    }
    return numbers;
}

// How often an operator occurs in a content.
inline int Count(const std::string& content, const std::string& op) {
    std::istringstream in(Operators(content));
    int count = 0;
    for (std::string token; in >> token;) count += token == op;
    return count;
}

}  // namespace PDF::Testing
