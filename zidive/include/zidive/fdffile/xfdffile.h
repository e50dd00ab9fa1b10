// XFDF files (ISO 19444-1): XML documents that name a PDF file (the "href"
// of their "f" element) and carry annotation elements for its pages (the
// children of their "annots" element, each placed by its zero-based "page"
// attribute). Read only: an XFDF file is parsed once, its annotation
// elements are indexed by page at the first request, and each page's
// elements become annotations of a target document through FDF::CCopier.
//
// The file's content is outside input: the XML layer parses it without
// network, external entities or unbounded nesting, and the import bounds
// what the elements may make (fdffile/xfdfimport.cpp).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cvrnxml/xmlattr.h"
#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmlelement.h"
#include "zidive/fdffile/fdffile.h"

namespace FDF {

// The namespace of XFDF elements, as ISO 19444-1 names it.
inline constexpr char16_t kXfdfNamespace[] = u"http://ns.adobe.com/xfdf/";

// One annotation element of an XFDF file (referenced while it lives).
class CXfdfAnnotation : public CAnnotation {
public:
    explicit CXfdfAnnotation(const ZAZ::CObjectPtr<XML::CElement>& element) : m_element(element) {}
    // The "page" attribute plus 1; -1, logged, without "page" or when it is
    // no integer.
    long long GetPage() const override;
    PDF::CObjectPtr Accept(IVisitor& visitor) override { return visitor.Visit(*this); }
    XML::CElement* GetElement() const { return m_element.Get(); }

    // The one-based page of an element as GetPage, without logging: false
    // without "page" (*missing true) or when it is no integer.
    static bool PageOf(const XML::CElement* element, long long& page, bool& missing);

private:
    ZAZ::CObjectPtr<XML::CElement> m_element;
};

class CXfdfFile : public CFile {
public:
    // Errors go to context (not owned; may be null).
    explicit CXfdfFile(ZAZ::IErrorContext* context);
    ~CXfdfFile() override;

    // The annotations made in document for the elements of page, in
    // document order (their popups only through their /Popup).
    void CopyAnnotsForPage(int page, PDF::CDocument* document,
                           ZAZ::CObjectArray<PDF::CObject*>& annotations) override;
    // Parses the stream (update is not used). False for text that is not a
    // well-formed XML document: logged, and 0x80410813 reported.
    bool OnOpen(PDF::IByteStream* stream, bool update) override;
    // An empty document to be written to stream; nothing is imported from
    // it.
    bool Create(PDF::IByteStream* stream) override;
    // Writes a created document into the stream (UTF-8), leaving it open;
    // an opened one is not written back into the stream it was read from.
    bool Close() override;
    // The "href" of "f" as the file name of fileSpec; false, fileSpec
    // unchanged, without document element, "f" or "href".
    bool GetFileSpec(PDF::CFileSpec& fileSpec) override;
    const char* GetFdfFileName() const override;
    // The name set when not empty, else the stream's.
    const char* GetFileName() const override;
    void SetFileName(const char* name) override { m_fileName = name != nullptr ? name : ""; }

    XML::CDocument* GetXmlDocument() const { return m_document.Get(); }

private:
    using TElements = std::vector<ZAZ::CObjectPtr<XML::CElement>>;

    // The "annots" element in the XFDF namespace, or null.
    XML::CElement* GetAnnots() const;
    // The elements of a one-based page, indexed at the first call: each page
    // then costs its own elements, not a walk over all of them.
    const TElements* ElementsOfPage(long long page);

    ZAZ::IErrorContext* m_pErrorContext;
    ZAZ::CObjectPtr<XML::CDocument> m_document;
    PDF::CByteStreamPtr m_stream;
    // Made by Create, so written by Close.
    bool m_bCreated = false;
    std::string m_fileName;
    // Interned in the document's pool when opened; null before and after
    // Create.
    XML::CUri* m_pNamespace = nullptr;
    std::unique_ptr<std::unordered_map<long long, TElements>> m_pPages;
};

}  // namespace FDF
