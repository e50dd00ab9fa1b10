// The XML document path that xml_fuzzer feeds and the regression test
// replays: the bytes are parsed (the first byte's low bit chooses whether
// blanks are kept), every node is walked with its names, values, namespaces
// and the path an error at it carries, the document element is duplicated,
// edited and dropped, and the document is serialised and parsed again. A
// document the library parsed and wrote must read back; anything else the
// sanitizers see.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cvrnxml/xmlattr.h"
#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmlelement.h"
#include "cvrnxml/xmltext.h"
#include "cvrnxml/xmltraverser.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"

namespace ZAZ::Fuzzing {

// Drops what it is given; the errors still travel the whole chain.
class CDiscardingHandler : public CErrorHandler {
protected:
    void DoReportError(CContextError*, bool& keep) override { keep = false; }
    void OnReport(TPDFErrorCode, va_list) override {}
};

// Reads everything a reader of XML would read from each node.
class CXmlReadingWalker : public XML::CTraverser {
public:
    using XML::CTraverser::Visit;
    int Visit(XML::CNode& node) override {
        Read(node);
        return XML::CTraverser::Visit(node);
    }
    int Visit(XML::CText& text) override {
        Read(text);
        return XML::CTraverser::Visit(text);
    }
    int Visit(XML::CAttr& attribute) override {
        Read(attribute);
        attribute.GetNamespace();
        attribute.GetLocalName();
        return XML::CTraverser::Visit(attribute);
    }
    int Visit(XML::CElement& element) override {
        Read(element);
        element.GetNamespace();
        element.GetPrefix();
        element.GetLang();
        element.GetBaseUri();
        int number = 0;
        element.GetIntContent(&number);
        // An error at every eighth element builds its path.
        if (++m_elements % 8 == 1) IErrorContext::ReportError(&element, new CError(0x8A080000));
        return XML::CTraverser::Visit(element);
    }

private:
    static void Read(XML::CNode& node) {
        node.GetName();
        node.GetValue();
        node.GetType();
    }
    int m_elements = 0;
};

inline XML::CDocument* ParseXml(const std::uint8_t* data, std::size_t size, bool keepBlanks,
                                IErrorContext* context) {
    const CObjectPtr<CMemoryStream> stream(new CMemoryStream(data, static_cast<unsigned long>(size)));
    return new XML::CDocument(stream, nullptr, keepBlanks, nullptr, context);
}

inline void EditXml(XML::CDocument& document) {
    XML::CElement* root = document.GetDocumentElement();
    if (root == nullptr) return;
    CObjectPtr<XML::CNode> copy = root->Duplicate(nullptr);
    if (copy == nullptr) return;
    if (XML::CNode* first = copy->GetFirstChild()) {
        CObjectPtr<XML::CNode> removed = copy->RemoveChild(first);
        copy->AppendChild(removed);
    }
    XML::CNamespaceNormalizer normalizer;
    normalizer.Traverse(*copy);
}

inline int FuzzXmlDocument(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    CDiscardingHandler handler;
    handler.SetReportThreshold(CErrorHandler::kReportAll);
    const CObjectPtr<XML::CDocument> document(ParseXml(data + 1, size - 1, (data[0] & 1) != 0, &handler));
    if (!document->IsValid()) return 0;
    CXmlReadingWalker walker;
    walker.Traverse(*document);
    EditXml(*document);
    const CObjectPtr<CMemoryStream> written(new CMemoryStream);
    document->Serialize(written);
    CBuffer<unsigned char, false, 8> bytes;
    written->Reset();
    written->ReadToEnd(bytes);
    const CObjectPtr<XML::CDocument> again(ParseXml(bytes.data(), bytes.size(), true, &handler));
    if (!again->IsValid()) std::abort();
    return 0;
}

}  // namespace ZAZ::Fuzzing
