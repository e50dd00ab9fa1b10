// One-page files with annotations for the tests of the annotation model, and
// the annotations of their page.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "document_support.h"
#include "pdfbuilder.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::Testing {

// An object of the file: a plain body, or a stream's entries and data.
struct TFileObject {
    std::string body;
    std::string data;
    bool stream = false;
};

inline TFileObject Body(const std::string& body) {
    return {body, "", false};
}

// An appearance stream: a form with the given BBox entry (none when empty).
inline TFileObject Form(const std::string& bbox = "/BBox [0 0 10 10]") {
    return {"/Type /XObject /Subtype /Form " + bbox, "0 0 1 rg 0 0 10 10 re f", true};
}

// Objects 1 and 2 are the catalog and the page tree, 3 the page with the
// given Annots and rotation; the objects given are numbered from 4.
inline std::string AnnotatedFile(const std::string& annots, const std::vector<TFileObject>& objects,
                                 int rotate = 0) {
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Rotate " +
                          std::to_string(rotate) + " /Annots " + annots + ">>");
    int number = 4;
    for (const TFileObject& object : objects) {
        if (object.stream)
            builder.Stream(number++, object.body, object.data);
        else
            builder.Object(number++, object.body);
    }
    builder.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return builder.Text();
}

// The file opened for update, with its one page's annotations.
struct CAnnotatedDocument : CUpdatedDocument {
    using CUpdatedDocument::CUpdatedDocument;
    CPage_new* Page() { return document.GetPageNew(document.GetPage(1)); }
    int Count() { return Page()->GetAnnotCount(); }
    CAnnotation* Annot(int index) { return Page()->GetAnnot(index); }
};

// The bytes of a string.
inline std::string Text(const CString& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.GetData()),
                       static_cast<std::size_t>(bytes.GetLength()));
}

// left, bottom, right and top, rounded.
inline std::string Corners(const CRect& rect) {
    std::string text;
    for (const double n : {rect.left, rect.bottom, rect.right, rect.top})
        text += (text.empty() ? "" : " ") + std::to_string(std::lround(n));
    return text;
}

// Every annotation of every page of an open document, in Annots order, with
// its page index and Annots index.
inline void ForEachAnnotation(CDocument& document, const std::function<void(int, int, CAnnotation&)>& visit) {
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        const CPage page = document.GetPage(position);
        CPage_new* companion = document.GetPageNew(page);
        const CObjectPtr annots = page != nullptr ? page->GetEntry("Annots") : CObjectPtr();
        if (companion == nullptr || annots == nullptr || !annots->IsArray()) continue;
        // The page holds its annotations; the factory then finds them.
        companion->LoadAnnotations();
        for (int index = 0; index < annots->GetSize(); ++index) {
            // A direct dictionary, registered under no number, gives a new
            // object each time: the reference is ours.
            const ZAZ::CObjectPtr<CAnnotation> annotation(
                CAnnotation::Create(annots->GetAt(index).Get(), companion));
            if (annotation != nullptr) visit(position - 1, index, *annotation);
        }
    }
}

}  // namespace PDF::Testing
