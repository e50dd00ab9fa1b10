// The page path that pdfpages_fuzzer feeds: the input opened as a document
// for update from memory, its pages counted, and every page (up to a bound)
// fetched by position and found again by object, its boxes, rotation,
// inherited resources and content read (up to a bound of bytes); then the
// tree is changed: the first page moved to the end, a new page inserted in
// the middle and the last page removed, and every position read again. Then
// the document changes its pages: each is handed out with its companion and
// its annotations, the last is moved to the front, the middle one deleted
// and a new one appended. The changed tree is stored and the document
// written as an update of the input, which is opened again and its pages
// read. The optional content read at opening is evaluated too: every group
// and every membership among the first page's properties, alone and inside
// the one before, under both usage events. The document adapter walks the
// input's pages first, and a document traverser walks the input and the
// written file, whose document parts are read too. Anything the sanitizers
// see aborts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "document/pdfbtree.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfdocumenttraverser.h"
#include "zidive/object/pdfstring.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDF::Fuzzing {

// Pages read per pass: a small input may claim many pages, and each one
// missing from the tree costs a walk.
constexpr int kFuzzedPages = 2000;
// Content bytes read per page.
constexpr unsigned long kFuzzedContent = 1 << 16;

inline void ReadContent(const CByteStreamPtr& content) {
    unsigned char buffer[4096];
    for (unsigned long read = 0; content != nullptr && read < kFuzzedContent;) {
        const unsigned long got = content->Read(buffer, sizeof buffer);
        if (got == 0) break;
        read += got;
    }
}

inline void ReadPage(CBTree& tree, int position) {
    CPage page(tree.GetPage(position));
    if (page == nullptr) return;
    tree.GetPage(page);
    CRect box;
    page.GetMediaBox(box);
    page.GetCropBox(box);
    page.GetBleedBox(box);
    page.GetTrimBox(box);
    page.GetArtBox(box);
    CVector point;
    page.ConvertPoint(CVector(1, 2), point, false, nullptr, page.GetRotate());
    page.ConvertRect(box, box, true, nullptr, 0);
    page.GetResources();
    page.GetGroup();
    ReadContent(page.GetContent());
    page.Unload();
}

inline void ReadPages(CBTree& tree) {
    const int count = std::min(tree.GetPageCount(), kFuzzedPages);
    for (int position = 1; position <= count; ++position) ReadPage(tree, position);
}

// Opens the bytes of stream as a document and reads its pages; null when
// they do not open.
inline CBTree* OpenPages(CDocument& document, IByteStream* stream, bool forUpdate) {
    if (!document.Open(stream, CTextString(), forUpdate)) return nullptr;
    CBTree* tree = document.GetPageTree();
    if (tree != nullptr) ReadPages(*tree);
    return tree;
}

inline void EditPages(CBTree& tree) {
    if (tree.GetPageCount() <= kFuzzedPages) tree.CreatePageObjMap();
    const int count = tree.GetPageCount();
    tree.MovePage(1, count);
    CObjectPtr added = tree.CreatePage();
    if (added != nullptr) tree.AddPage(added, count / 2 + 1);
    tree.RemovePage(tree.GetPageCount());
    ReadPages(tree);
}

inline void EditDocumentPages(CDocument& document) {
    const int count = document.GetPageCount();
    // Moving and deleting hand out every page behind the one changed.
    if (count > kFuzzedPages) return;
    for (int position = 1; position <= count; ++position) {
        const CPage page = document.GetPage(position);
        for (int index = 0; index < page.GetAnnotCount(); ++index) page.GetAnnot(index);
    }
    document.MovePage(count, 1);
    document.DeletePage((count + 1) / 2);
    document.AddPage(document.CreatePage());
}

// Properties evaluated per document: each costs a walk of its groups.
constexpr int kFuzzedMemberships = 256;

inline void ReadOptionalContent(CDocument& document) {
    std::optional<COptionalContentMembership> previous;
    for (int position = 0; position < document.GetOCGCount() && position < kFuzzedMemberships; ++position) {
        const COCG* entry = document.GetOCG(position);
        previous = document.RetrieveOcmBlock(entry->GetObject(), previous);
    }
    const CObjectPtr properties = document.GetPage(1).GetResources().GetProxy()["Properties"];
    if (properties == nullptr) return;
    const int end = properties->GetEnd();
    int count = 0;
    for (int at = properties->GetBegin(); at != end && count < kFuzzedMemberships;
         at = properties->GetNext(at)) {
        const CObjectPtr membership = properties->GetValue(at);
        document.DetermineOcVisibility(membership);
        previous = document.RetrieveOcmBlock(membership, previous);
        ++count;
    }
}

inline void ApplyUsage(CDocument& document) {
    document.ApplyOcgUaEvent(CDocument::eOcgUaView);
    document.ApplyOcgUaEvent(CDocument::eOcgUaPrint);
}

// The pages as the document adapter walks them, with their boxes,
// rotation, resources, knockout and content; the first page's content is
// replaced and read again. Opening fails by throwing.
inline void WalkAdapterPages(IByteStream* stream) {
    try {
        const ZAZ::CObjectPtr<PDFDOC::CDocument> document =
            PDFDOC::CDocument::Open(stream, CTextString(), nullptr, false);
        const auto pages = document->GetPageExtractor(nullptr);
        for (int walked = 0; walked < kFuzzedPages; ++walked) {
            const ZAZ::CObjectPtr<DOC::IPage> page = pages->GetNext();
            if (page == nullptr) break;
            ZAZ::CRect box;
            page->GetMediaBox(box);
            page->GetCropBox(box);
            page->GetTrimBox(box);
            page->GetBleedBox(box);
            page->GetArtBox(box);
            page->GetRotate();
            auto* content = dynamic_cast<PDFDOC::CPage*>(page.Get());
            content->GetResources(false);
            content->IsKnockout();
            if (walked == 0)
                content->SetContent(
                    ZAZ::CObjectPtr<ZAZ::CMemoryStream>(new ZAZ::CMemoryStream("q Q", 3)).Get());
            ReadContent(content->GetStream());
        }
    } catch (const ZAZ::CContextError&) {
    }
}

// Reads each content stream's first bytes on the way.
class CContentReader : public CDocumentTraverser {
public:
    bool OnContent(const CObjectPtr& stream) override {
        ReadContent(stream->GetDecodedStream());
        return true;
    }
};

// Document parts are read this deep: the tree is finite but may be wide.
constexpr int kFuzzedPartDepth = 16;

inline void ReadParts(const CDPart& part, int depth) {
    part.GetStartPageNumber();
    part.GetEndPageNumber();
    if (depth >= kFuzzedPartDepth) return;
    const ZAZ::CIObjectArray& children = part.GetChildren();
    for (int index = 0; index < children.size(); ++index)
        ReadParts(*dynamic_cast<const CDPart*>(children[index]), depth + 1);
}

inline void WalkDocument(CDocument& document) {
    CContentReader reader;
    reader.OnSetDocument(&document);
    reader.Traverse();
    if (const CDPartRoot* root = document.GetDPartRoot()) ReadParts(*root, 0);
}

inline int FuzzPDFPages(const std::uint8_t* data, std::size_t size) {
    // Written to, the stream takes the update after the input.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(0, 0));
    if (stream->Write(data, static_cast<unsigned long>(size)) != size) return 0;
    WalkAdapterPages(stream.Get());
    {
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        CBTree* tree = OpenPages(document, stream.Get(), true);
        if (tree == nullptr) return 0;
        ReadOptionalContent(document);
        ApplyUsage(document);
        WalkDocument(document);
        EditPages(*tree);
        EditDocumentPages(document);
        tree->Store();
        document.Flush();
        document.Close();
    }
    CDocument written(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (OpenPages(written, stream.Get(), false) == nullptr) return 0;
    WalkDocument(written);
    written.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
