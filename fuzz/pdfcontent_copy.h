// The content copiers on a page, for the content fuzz target: the simple
// copier rewrites the page's content within its document, the content
// copier copies it with its resources into a new document, and each result
// is parsed again with the resources it is meant for.
#pragma once

#include <string>

#include "content/pdfcontentcopier.h"
#include "content/pdfcontentparser.h"
#include "content/pdfsimplecontentcopier.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Fuzzing {

inline void ParseCopied(CDocument& document, ZAZ::CMemoryStream& content, const CObjectPtr& resources,
                        const CRect& box) {
    content.Reset();
    CContentParser parser(&document, &content, box, 0);
    CParserContext context(&document, resources);
    parser.ParseContent(&context, false);
}

inline void SimpleCopyPage(CDocument& document, CPage& page, const CRect& box) {
    const CByteStreamPtr content = page.GetContent();
    if (content == nullptr) return;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    {
        CSimpleContentCopier copier(&document, content.Get(), box, page.GetRotate(), output.Get());
        CParserContext context(&document, page.GetResources());
        copier.ParseContent(&context, false);
    }
    ParseCopied(document, *output, page.GetResources(), box);
}

// Copies into a new document in memory.
inline void CopyPage(CDocument& document, CPage& page, const CRect& box) {
    const CByteStreamPtr content = page.GetContent();
    CCreator target(nullptr);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> file(new ZAZ::CMemoryStream());
    if (content == nullptr ||
        !target.Create(file.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false))
        return;
    CObjectCopier objects(document.GetFile(), target.GetFile(), kNoObjectStream);
    CContentCopier copier(&document, content.Get(), box, page.GetRotate(), &target, &objects);
    CParserContext context(&document, page.GetResources());
    const CObjectPtr resources(new CDictionaryObject());
    CGeneratorContext generator(resources);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    if (copier.CopyContent(&context, &generator, output.Get(), false))
        ParseCopied(target, *output, resources, box);
}

}  // namespace PDF::Fuzzing
