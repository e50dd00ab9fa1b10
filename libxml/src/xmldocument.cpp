/*
 * Parses a stream into a libxml2 tree, or starts an empty one, and creates nodes in it as
 * wrappers. A parse puts its own SAX callbacks in front of libxml2's tree builder; the finished
 * tree is measured for entity expansion and only then registered and bound. Starting the library
 * and hooking the thread come before any of this. Getters that return a pointer share one text
 * buffer per document, so a later read overwrites an earlier result. Errors reach the document as
 * their context, which completes their path.
 */
#include "cvrnxml/xmldocument.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "cvrnxml/xmlcdata.h"
#include "cvrnxml/xmlcomment.h"
#include "cvrnxml/xmldocumentfragment.h"
#include "cvrnxml/xmlelement.h"
#include "cvrnxml/xmllibrary.h"
#include "cvrnxml/xmlnamespace.h"
#include "cvrnxml/xmlprocessinginstruction.h"
#include "cvrnxml/xmltext.h"
#include "cvrnxml/xmltraverser.h"
#include "libxml2common.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "radeze/bsestring.h"

namespace XML {

namespace {

constexpr TPDFErrorCode kXmlError = 0x8A080000;
constexpr TPDFErrorCode kXmlWarning = 0x0A088000;
constexpr TPDFErrorCode kXmlMessage = 0x0A080000;

// What the callbacks of one parse share, reached through the parser
// context's private pointer (entity content parsers copy it).
struct CParseState {
    ZAZ::IErrorContext* context;
    startElementNsSAX2Func startElement;
    endElementNsSAX2Func endElement;
    // Elements open at the moment: StartElement counts up, EndElement counts down.
    int depth = 0;
};

// The private pointer is untyped, so the cast relies on HookParser having stored a CParseState
// there.
CParseState* StateOf(void* parserContext) {
    return parserContext != nullptr
               ? static_cast<CParseState*>(static_cast<xmlParserCtxtPtr>(parserContext)->_private)
               : nullptr;
}

void ReportParseError(ZAZ::IErrorContext* context, TPDFErrorCode code, std::string message, int line,
                      int column) {
    // libxml2 ends its messages with a line break, which has no place in a property; one is cut
    // off.
    if (!message.empty() && message.back() == '\n') message.pop_back();
    auto* error = new ZAZ::CError(code);
    error->GetProperties().Add("message", message.c_str());
    error->GetProperties().Add("line", line);
    error->GetProperties().Add("column", column);
    ZAZ::IErrorContext::ReportError(context, error);
}

// libxml2's structured errors of this parse, to the document's context.
void ReportError(void* parserContext, xmlErrorPtr error) {
    const CParseState* state = StateOf(parserContext);
    if (state == nullptr || error == nullptr) return;
    // Only fatal errors keep the error code. What libxml2 can recover from goes out as a warning,
    // and its own warnings go out as messages.
    const TPDFErrorCode code = error->level == XML_ERR_FATAL   ? kXmlError
                               : error->level == XML_ERR_ERROR ? kXmlWarning
                                                               : kXmlMessage;
    // For parser errors libxml2 keeps the column in int2.
    ReportParseError(state->context, code, error->message != nullptr ? error->message : "", error->line,
                     error->int2);
}

void StartElement(void* parserContext, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                  const xmlChar** attributes) {
    CParseState* state = StateOf(parserContext);
    auto* parser = static_cast<xmlParserCtxtPtr>(parserContext);
    // The count goes up before the test, so kMaxElementDepth levels pass and the first element
    // below them stops the parse without reaching the tree builder.
    if (++state->depth > kMaxElementDepth) {
        ReportParseError(state->context, kXmlError,
                         "Elements nested deeper than " + std::to_string(kMaxElementDepth) + " levels",
                         LibXml2().xmlSAX2GetLineNumber(parser), LibXml2().xmlSAX2GetColumnNumber(parser));
        LibXml2().xmlStopParser(parser);
        // With wellFormed cleared and no recovery option set, xmlCtxtReadIO drops the partial tree
        // and answers none, so Parse leaves the document without a handle.
        parser->wellFormed = 0;
        return;
    }
    state->startElement(parserContext, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                        defaultedCount, attributes);
}

// Takes back the count of the matching start, so depth measures nesting and not the number of
// elements: a root with a thousand empty children reaches 2.
void EndElement(void* parserContext, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    CParseState* state = StateOf(parserContext);
    --state->depth;
    state->endElement(parserContext, localName, prefix, uri);
}

// Nothing outside the input is ever read.
xmlParserInputPtr RefuseExternalEntity(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}

// Stands in for the handler that would load the DTD a document type declaration names. The
// internal subset is still processed.
void IgnoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

// A reference to an external entity stays in the tree without content, as
// nothing outside the input is read: that loss is reported.
void Reference(void* parserContext, const xmlChar* name) {
    const CParseState* state = StateOf(parserContext);
    auto* parser = static_cast<xmlParserCtxtPtr>(parserContext);
    const xmlEntityPtr entity = LibXml2().xmlGetDocEntity(parser->myDoc, name);
    // Internal entities lose nothing by staying references, so they pass without a report;
    // CEntityExpansion weighs them after the parse. The report is a warning and the parse goes on.
    if (entity != nullptr && entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY)
        ReportParseError(
            state->context, kXmlWarning,
            "External entity '" + std::string(reinterpret_cast<const char*>(name)) + "' was not read",
            LibXml2().xmlSAX2GetLineNumber(parser), LibXml2().xmlSAX2GetColumnNumber(parser));
    // The reference node is added in both cases, so the tree still shows where the entity stood.
    LibXml2().xmlSAX2Reference(parserContext, name);
}

// Puts the callbacks into the parser context's own handler table, so other parsers in the process
// are unaffected. The context keeps a pointer to state, which must therefore outlive the parse.
void HookParser(xmlParserCtxtPtr parser, CParseState& state, bool keepBlanks) {
    xmlSAXHandlerPtr sax = parser->sax;
    // The tree builder's handlers are saved before they are replaced; in the other order
    // StartElement would call itself without end.
    state.startElement = sax->startElementNs;
    state.endElement = sax->endElementNs;
    sax->startElementNs = StartElement;
    sax->endElementNs = EndElement;
    sax->serror = ReportError;
    sax->resolveEntity = RefuseExternalEntity;
    sax->externalSubset = IgnoreExternalSubset;
    sax->reference = Reference;
    // The host's keep-blanks default must not decide.
    parser->keepBlanks = keepBlanks ? 1 : 0;
    // xmlSAX2IgnorableWhitespace does nothing, so blanks the parser takes for ignorable leave no
    // text node; xmlSAX2Characters stores them like other text.
    sax->ignorableWhitespace =
        keepBlanks ? LibXml2().xmlSAX2Characters : LibXml2().xmlSAX2IgnorableWhitespace;
    parser->_private = &state;
}

// The bytes the entity references of a document may add to the reads of its
// content. References stay in the tree and expand at every read, so a small
// input can read as gigabytes (one entity of 100 KB referenced a thousand
// times reads as 100 MB at every read); a document whose references expand
// to more than this in all is refused. Entities abbreviate names and symbols
// of a document; they never make up megabytes of its text.
constexpr std::size_t kMaxEntityExpansion = 1'000'000;

// Adds up what the entity references of a document read as. Text that stands in the document
// itself is not counted. With an entity of 100,000 bytes each reference adds 100,001, so nine give
// 900,009 and the tenth, at 1,000,010, is the one answered.
class CEntityExpansion {
public:
    explicit CEntityExpansion(xmlDocPtr document) : m_document(document) {}

    // The first reference past the bound, or none when all of them stay
    // within it.
    xmlNodePtr FirstReferencePastBound() {
        std::size_t total = 0;
        return Walk(m_document->children, false, total);
    }

private:
    // Adds what the nodes from first on and their descendants read as
    // (their text only when countText) to total; the reference that takes it
    // past the bound, or none.
    xmlNodePtr Walk(xmlNodePtr first, bool countText, std::size_t& total) {
        // FindInContent does not enter references; Add weighs them through Expansion, which starts
        // a walk of its own with a fresh total.
        return FindInContent(first, [&](xmlNodePtr node) { return Add(node, countText, total); });
    }

    // Whether the node takes total past the bound.
    bool Add(xmlNodePtr node, bool countText, std::size_t& total) {
        switch (node->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                // Counts UTF-8 bytes, not characters.
                if (countText && node->content != nullptr) total += std::strlen(XmlChars(node->content));
                break;
            case XML_ENTITY_REF_NODE:
                // Each reference costs a step of every read, even of an empty entity.
                total += Expansion(LibXml2().xmlGetDocEntity(m_document, node->name)) + 1;
                break;
            case XML_ELEMENT_NODE:
                // References in attribute values hang below the attribute, where FindInContent
                // does not go. When one of them passes the bound, the node answered is the element
                // that carries the attribute.
                for (xmlAttrPtr attribute = node->properties; attribute != nullptr;
                     attribute = attribute->next)
                    if (Walk(attribute->children, countText, total) != nullptr) return true;
                break;
            default:
                break;
        }
        return total > kMaxEntityExpansion;
    }

    // What a reference to the entity reads as, once per entity; an entity
    // met again while its own expansion is counted is past any bound.
    std::size_t Expansion(xmlEntityPtr entity) {
        // A reference to an undeclared entity has nothing to expand and costs just the step Add
        // counts for it.
        if (entity == nullptr) return 0;
        // The placeholder goes in before the walk and ends recursion. If one entity holds a second
        // that refers back to the first, the inner lookup finds 1,000,001, so the second and then
        // the first come out past the bound.
        const auto [found, added] = m_expansions.try_emplace(entity, kPastBound);
        if (!added) return found->second;
        std::size_t total = 0;
        const bool past = Walk(entity->children, true, total) != nullptr;
        // A walk that passed the bound stopped early and its total is incomplete, so kPastBound
        // stands for it; one such reference takes its user past the bound too. The entry is looked
        // up anew because nested calls may have rehashed the map and made found invalid.
        return m_expansions[entity] = past ? kPastBound : total;
    }

    static const char* XmlChars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

    static constexpr std::size_t kPastBound = kMaxEntityExpansion + 1;
    xmlDocPtr m_document;
    std::unordered_map<xmlEntityPtr, std::size_t> m_expansions;
};

// Lets Parse skip the expansion walk for documents that declare no entities. The internal subset
// is enough to look at, as the external one is not loaded.
bool HasEntityDeclarations(xmlDocPtr document) {
    const xmlDtdPtr dtd = document->intSubset;
    return dtd != nullptr && (dtd->entities != nullptr || dtd->pentities != nullptr);
}

}  // namespace

// ------------------------------------------------------------------ module

bool CLibraryHandle::Initialize() {
    // Loading comes first, since the calls below go through the table it fills.
    if (!LoadLibXml2()) return false;
    // Reports a mismatch between the headers compiled against and the library loaded; it does not
    // stop the start.
    LibXml2().xmlCheckVersion(LIBXML_VERSION);
    LibXml2().xmlInitParser();
    // This default reaches threads that first use libxml2 later. The calling thread may have its
    // settings already, so EnsureThreadHooks sees to it separately.
    LibXml2().xmlThrDefDeregisterNodeDefault(deregisterNode);
    EnsureThreadHooks();
    CVRN_LOG_INFO(ZAZ::Logging::sz_Libxml, "Module initialized.");
    return true;
}

// The handle is made once, at the first call. As long as it is not started, a further call tries
// to initialize it again.
bool CLibraryHandle::EnsureStarted() {
    static CLibraryHandle handle;
    return handle.IsStarted() || ZAZ::CLibrary::GetInstance()->Initialize(&handle);
}

// ------------------------------------------------------------------ documents

CDocument::CDocument(ZAZ::IBasicStream<unsigned char>* stream, CUri* baseUri, bool keepBlanks, CUriPool* pool,
                     ZAZ::IErrorContext* errorContext, bool utf8)
    : m_pParentContext(errorContext) {
    // A failed parse gives no result here: the document stays without a handle, and what libxml2
    // found wrong was reported with this document as context.
    if (Initialize(pool)) Parse(stream, baseUri, keepBlanks, utf8);
}

CDocument::CDocument(CUriPool* pool, ZAZ::IErrorContext* errorContext) : m_pParentContext(errorContext) {
    if (!Initialize(pool)) return;
    const xmlDocPtr document = LibXml2().xmlNewDoc(nullptr);
    if (document == nullptr) return;
    // Registered before it is bound, because private pointers count as wrappers only in registered
    // documents.
    RegisterDocument(document);
    SetHandle(document);
}

CDocument::CDocument(void* handle) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libxml, "This code should never be reached!");
    Initialize(nullptr);
    SetHandle(handle);
}

CDocument::~CDocument() {
    m_textBuffer.SetSize(0, true);
    m_pUriPool = nullptr;
    const auto document = static_cast<xmlDocPtr>(GetHandle());
    if (document == nullptr) return;
    // xmlFreeDoc runs the deregistration hook for the nodes it frees, on the thread that destroys
    // the document, which need not be the one that made it.
    EnsureThreadHooks();
    // Document and wrapper let go of each other first, so freeing the tree does not lead back to
    // this half-destroyed object.
    document->_private = nullptr;
    SetHandle(nullptr);
    LibXml2().xmlFreeDoc(document);
    // Comes after the free: while that runs, the nodes' private pointers must still be recognised
    // as wrappers.
    UnregisterDocument(document);
}

// The pool is set even when the library did not start, so UriFromString has one to ask in an
// invalid document too.
bool CDocument::Initialize(CUriPool* pool) {
    const bool started = CLibraryHandle::EnsureStarted();
    if (started) EnsureThreadHooks();
    m_pUriPool = ZAZ::IsValidPointer(pool) ? pool : new CUriPool;
    return started;
}

void CDocument::Parse(ZAZ::IBasicStream<unsigned char>* stream, CUri* baseUri, bool keepBlanks, bool utf8) {
    if (!ZAZ::IsValidPointer(stream)) stream = nullptr;
    const TUtf8 url = ToUtf8(ZAZ::IsValidPointer(baseUri) ? baseUri->GetString() : nullptr);
    xmlParserCtxtPtr parser = LibXml2().xmlNewParserCtxt();
    if (parser == nullptr) return;
    // Lives on the stack, which is enough because the parser context that points to it is freed
    // before this method returns.
    CParseState state{this, nullptr, nullptr};
    HookParser(parser, state, keepBlanks);
    // Without XML_PARSE_NOENT references stay in the tree, and without XML_PARSE_RECOVER malformed
    // input gives no document. With utf8 set the declared encoding is ignored: text already
    // converted to UTF-8 may still say ISO-8859-1 in its declaration.
    const int options =
        XML_PARSE_NONET | (keepBlanks ? 0 : XML_PARSE_NOBLANKS) | (utf8 ? XML_PARSE_IGNORE_ENC : 0);
    // No close callback is passed, so the stream stays open and remains the caller's.
    const xmlDocPtr document =
        LibXml2().xmlCtxtReadIO(parser, readFromZAZStream, nullptr, stream, url.get(), nullptr, options);
    LibXml2().xmlFreeParserCtxt(parser);
    if (document == nullptr) return;
    if (HasEntityDeclarations(document)) {
        if (const xmlNodePtr reference = CEntityExpansion(document).FirstReferencePastBound()) {
            // Tree nodes keep a line but no column, hence the 0.
            ReportParseError(
                this, kXmlError,
                "Entity references expand to more than " + std::to_string(kMaxEntityExpansion) + " bytes",
                static_cast<int>(LibXml2().xmlGetLineNo(reference)), 0);
            // Freed before registration and binding, so no wrapper exists yet that could point
            // into the tree.
            LibXml2().xmlFreeDoc(document);
            return;
        }
    }
    RegisterDocument(document);
    SetHandle(document);
}

CDocument* CDocument::DocumentFromHandle(void* document) {
    return dynamic_cast<CDocument*>(NodeFromHandle(document));
}

int CDocument::Accept(IVisitor& visitor) {
    return visitor.Visit(*this);
}

ZAZ::IErrorContext* CDocument::GetParentContext() {
    return m_pParentContext;
}

// Answers none for a document that has no root element yet.
CElement* CDocument::_GetDocumentElement() const {
    return CElement::ElementFromHandle(LibXml2().xmlDocGetRootElement(static_cast<xmlDocPtr>(GetHandle())));
}

// ------------------------------------------------------------------ factory

namespace {

xmlDocPtr DocOf(const CDocument* document) {
    return static_cast<xmlDocPtr>(document->GetHandle());
}

// No declaration means no namespace, which is not an error for the callers.
xmlNsPtr NamespaceOf(const CNamespaceDecl* decl) {
    return ZAZ::IsValidPointer(decl) ? static_cast<xmlNsPtr>(decl->GetHandle()) : nullptr;
}

}  // namespace

CElement* CDocument::CreateElement(const unsigned short* name) {
    return CreateElement(nullptr, name);
}

CElement* CDocument::CreateElement(const CNamespaceDecl* decl, const unsigned short* name) {
    const TUtf8 utf8 = ToUtf8(name);
    if (!IsValid() || utf8 == nullptr) return nullptr;
    // The new element belongs to the document but has no parent, so its wrapper owns it until it
    // is linked into the tree.
    return CElement::ElementFromHandle(
        LibXml2().xmlNewDocNode(DocOf(this), NamespaceOf(decl), XmlText(utf8), nullptr));
}

// The declaration is stored on the element itself, so the element must exist first. If the
// declaration cannot be made, the element is still answered, without a namespace.
CElement* CDocument::CreateElementDeclareNS(CUri* uri, const unsigned short* prefix,
                                            const unsigned short* localName) {
    CElement* element = CreateElement(localName);
    if (element == nullptr) return nullptr;
    if (CNamespaceDecl* decl = element->_DeclareNamespace(uri, prefix)) element->_SetNamespaceDecl(decl);
    return element;
}

// libxml2 keeps that declaration on the document and answers it for the
// prefix xml asked at any node, the document included.
CNamespaceDecl* CDocument::GetXmlNamespaceDecl() {
    if (!IsValid()) return nullptr;
    return CNamespaceDecl::NsDeclFromHandle(
        LibXml2().xmlSearchNs(DocOf(this), reinterpret_cast<xmlNodePtr>(DocOf(this)),
                              reinterpret_cast<const xmlChar*>("xml")),
        DocOf(this));
}

CDocumentFragment* CDocument::CreateDocumentFragment() {
    return IsValid() ? CDocumentFragment::DocumentFragmentFromHandle(LibXml2().xmlNewDocFragment(DocOf(this)))
                     : nullptr;
}

CCData* CDocument::CreateCDataNode(const unsigned short* text) {
    // The converted text is a temporary that lives until the call has returned.
    return CreateCDataNodeUTF8(ToUtf8(text).get());
}

CCData* CDocument::CreateCDataNodeUTF8(const char* text) {
    // Missing text is refused here, as strlen needs a string; CreateTextNode and CreateComment
    // make an empty node instead.
    if (!IsValid() || text == nullptr) return nullptr;
    return CCData::CDataFromHandle(LibXml2().xmlNewCDataBlock(
        DocOf(this), reinterpret_cast<const xmlChar*>(text), static_cast<int>(std::strlen(text))));
}

CText* CDocument::CreateTextNode(const unsigned short* text) {
    const TUtf8 utf8 = ToUtf8(text);
    return IsValid() ? CText::TextFromHandle(LibXml2().xmlNewDocText(DocOf(this), XmlText(utf8))) : nullptr;
}

CProcessingInstruction* CDocument::CreateProcessingInstruction(const unsigned short* target,
                                                               const unsigned short* data) {
    const TUtf8 name = ToUtf8(target), content = ToUtf8(data);
    // The target is required, while missing data just makes an instruction without content.
    if (!IsValid() || name == nullptr) return nullptr;
    return CProcessingInstruction::ProcessingInstructionFromHandle(
        LibXml2().xmlNewDocPI(DocOf(this), XmlText(name), XmlText(content)));
}

CComment* CDocument::CreateComment(const unsigned short* text) {
    const TUtf8 utf8 = ToUtf8(text);
    return IsValid() ? CComment::CommentFromHandle(LibXml2().xmlNewDocComment(DocOf(this), XmlText(utf8)))
                     : nullptr;
}

CUri* CDocument::UriFromString(const unsigned short* text) {
    return m_pUriPool->UriFromString(text);
}

// ------------------------------------------------------------------ encoding

std::size_t CDocument::_GetEncoding(unsigned short* buffer, std::size_t size) const {
    // For "UTF-8" a call without buffer answers 6, and a buffer of 5 units gets nothing and
    // answers 0. So does a document without an encoding.
    return CopyToBuffer(DocOf(this)->encoding, buffer, size);
}

bool CDocument::_DeclaresEntities() const {
    return HasEntityDeclarations(DocOf(this));
}

const unsigned short* CDocument::_GetEncoding() const {
    return ReadToBuffer(reinterpret_cast<const char*>(DocOf(this)->encoding));
}

bool CDocument::_HasEncoding(const unsigned short* name) const {
    // The comparison is exact: "utf-8" does not match a declared "UTF-8". No name matches a
    // document without encoding.
    return EqualsText(DocOf(this)->encoding, name);
}

// ------------------------------------------------------------------ buffer

bool CDocument::SetBufferSize(std::size_t units) const {
    m_textBuffer.SetSize(units, true);
    return true;
}

// Measures first, then sizes the buffer and reads. At least one unit is kept and cleared, so a
// missing node or one without content leaves an empty text and not that of the previous read.
bool CDocument::ReadContentToBuffer(const CNode* node) const {
    const std::size_t units =
        ZAZ::IsValidPointer(node) && node->IsValid() ? node->_GetTextContent(nullptr, 0) : 0;
    SetBufferSize(units > 0 ? units : 1);
    GetBuffer()[0] = 0;
    if (units > 0) node->_GetTextContent(GetBuffer(), units);
    return true;
}

// Converts twice, once for the size and once into the buffer. No text gives none, but an empty
// text needs one unit and gives a pointer to an empty string.
const unsigned short* CDocument::ReadToBuffer(const char* text) const {
    const auto* utf8 = reinterpret_cast<const xmlChar*>(text);
    const std::size_t units = CopyToBuffer(utf8, nullptr, 0);
    if (units == 0) return nullptr;
    SetBufferSize(units);
    return CopyToBuffer(utf8, GetBuffer(), units) != 0 ? GetBuffer() : nullptr;
}

// ------------------------------------------------------------------ errors

void CDocument::OnAddContextInfo(ZAZ::CContextError* error) {
    // Finishes the path the elements have built from the inside out. With the root a and the path
    // "b[2]/@id" so far, the result is "/a/b[2]/@id"; an error of the root itself gives "/a".
    ZAZ::CErrorProperties& properties = error->GetProperties();
    if (const CNode* element = ChildOf(*error)) {
        ZAZ::CBasicString<unsigned short> path;
        path += static_cast<unsigned short>('/');
        if (const unsigned short* name = element->GetName()) path += name;
        if (const ZAZ::CErrorProperty* old = properties.Find("XPath")) {
            path += static_cast<unsigned short>('/');
            path += old->GetString();
        }
        properties.Set("XPath", new ZAZ::CStrErrorProperty(static_cast<const unsigned short*>(path)));
    }
    // The path is complete, so the node pointer that served to build it is taken off the error.
    properties.Remove("ChildPtr");
}

}  // namespace XML
