/*
 * Writes a metadata tree as an XMP packet and reads one back. Writing turns the tree into an RDF
 * graph, the graph into XML inside an xmpmeta wrapper, and puts that between two xpacket
 * instructions. For reading, ParseXml makes the packet, ParseDocument decodes and parses the
 * stream, ReadPacket handles the instructions, and ParseMeta finds the RDF element and maps its
 * graph to a tree. Strict mode reports deviations that are otherwise accepted in silence.
 * m_bFailed records lost content in both modes, and a packet may still be returned then.
 */
#include "cvrnxmp/xmppacket.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cvrnxml/xmldocumentfragment.h"
#include "cvrnxml/xmlprocessinginstruction.h"
#include "cvrnxmp/rdfxmlgenerator.h"
#include "cvrnxmp/rdfxmlparser.h"
#include "cvrnxmp/xmpfindingcap.h"
#include "cvrnxmp/xmprdfgenerator.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bselibrary.h"
#include "radeze/bselog.h"
#include "rdftext.h"

namespace XMP {

namespace {

using RDF::Units;

constexpr char16_t kXpacket[] = u"xpacket";
// The order and spacing are those ParseHeader asks for in strict mode: begin with a byte order
// mark, one blank, then id.
constexpr char16_t kHeaderContent[] = u"begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'";
constexpr char16_t kTrailerContent[] = u"end='w'";
constexpr char16_t kByteOrderMark[] = u"\uFEFF";
constexpr char16_t kToolkitName[] = u"Calvorin Gantrel XMP Library";

constexpr TPDFErrorCode kErrorUnreadable = 0x0341853F;
constexpr TPDFErrorCode kErrorEncoding = 0x0A09C001;
constexpr TPDFErrorCode kErrorHeaderMissing = 0x0A09C003;
constexpr TPDFErrorCode kErrorTrailerMissing = 0x0A09C004;
constexpr TPDFErrorCode kErrorAttributeMissing = 0x0A09C005;
constexpr TPDFErrorCode kErrorAttributeContent = 0x0A09C006;
constexpr TPDFErrorCode kWarningAttributeEmpty = 0x0A094006;
constexpr TPDFErrorCode kErrorAttributeOrder = 0x0A09C007;
constexpr TPDFErrorCode kErrorAttributeSpacing = 0x0A09C008;
constexpr TPDFErrorCode kWarningAttributeDuplicate = 0x0A09400A;
constexpr TPDFErrorCode kWarningAttributeDeprecated = 0x0A094009;
constexpr TPDFErrorCode kWarningXapMeta = 0x0A094406;
constexpr TPDFErrorCode kErrorWrapperContent = 0x8A094402;
constexpr TPDFErrorCode kErrorRdfMissing = 0x0A09C401;
constexpr TPDFErrorCode kErrorRdfNamespace = 0x0A09C40F;
constexpr TPDFErrorCode kErrorEntityDeclarations = 0x8A094413;

constexpr ZAZ::CByteEncoding kUtf8(ZAZ::CByteEncoding::eUTF8, ZAZ::eByteOrderNotStated);

// Every option of the RDF/XML reader.
constexpr unsigned int kRdfReadAll = 0xFFFFFFFF;

bool IsBlank(unsigned short c) {
    // 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Zero is no blank,
    // so a loop over blanks stops at the terminator.
    return c == ' ' || (c >= 9 && c <= 13);
}

bool IsQuote(unsigned short c) {
    return c == '\'' || c == '"';
}

void Report(ZAZ::IErrorContext* context, ZAZ::CError* error) {
    ZAZ::IErrorContext::ReportError(context, error);
}

void ReportDuplicate(XML::CProcessingInstruction& instruction, const char* packet,
                     const unsigned short* name) {
    Report(&instruction, new ZAZ::CError(kWarningAttributeDuplicate, "attr", name, "packet", packet));
}

// A finding about an attribute with its value as "content", when given.
void ReportAttribute(XML::CProcessingInstruction& instruction, TPDFErrorCode code, const char* packet,
                     const unsigned short* name, const unsigned short* value) {
    auto* error = new ZAZ::CError(code, "packet", packet, "attr", name);
    // Has to be added before Report, which gives the error away.
    if (value != nullptr) error->GetProperties().Add("content", value);
    Report(&instruction, error);
}

// The library's name and, after a blank, its version text when it has one.
std::u16string ToolkitText() {
    std::u16string text = kToolkitName;
    const unsigned short* version = ZAZ::CLibrary::GetInstance()->GetVersion();
    if (version != nullptr && *version != 0) text += u' ';
    for (; version != nullptr && *version != 0; ++version) text += static_cast<char16_t>(*version);
    return text;
}

// Keeps the first finding of the transcoding (text that is no UTF-16 or
// UTF-32, replaced by U+FFFD) until the parse that reads the text, whose own
// findings may be suppressed, is over.
class CTranscodingFindings : public ZAZ::CBasicErrorContext {
public:
    using ZAZ::CBasicErrorContext::CBasicErrorContext;

    // Reports the first finding kept; whether there was one.
    bool ReportKept() {
        if (m_first == nullptr) return false;
        // The parent takes over the error, and m_first is empty afterwards, so a second call
        // returns false.
        ZAZ::IErrorContext::ReportError(m_pParent, m_first.release());
        return true;
    }

protected:
    void OnReportError(ZAZ::CContextError* error) override {
        // Takes ownership at once, so a later finding is deleted on return.
        std::unique_ptr<ZAZ::CContextError> held(error);
        if (m_first == nullptr) m_first = std::move(held);
    }
    void OnAddContextInfo(ZAZ::CContextError*) override {}

private:
    std::unique_ptr<ZAZ::CContextError> m_first;
};

// The xpacket instructions among the document's children, in order.
std::vector<XML::CProcessingInstruction*> PacketInstructions(XML::CDocument& document) {
    std::vector<XML::CProcessingInstruction*> instructions;
    for (XML::CNode* child = document.GetFirstChild(); child != nullptr && child->IsValid();
         child = child->GetNextSibling()) {
        auto* instruction = dynamic_cast<XML::CProcessingInstruction*>(child);
        if (instruction != nullptr && instruction->HasName(Units(kXpacket)))
            instructions.push_back(instruction);
    }
    return instructions;
}

// The first element after header and before trailer; none when there is
// none.
XML::CElement* ElementBetween(XML::CNode* header, XML::CNode* trailer) {
    for (XML::CNode* node = header->GetNextSibling(); node != nullptr && node != trailer;
         node = node->GetNextSibling())
        if (auto* element = dynamic_cast<XML::CElement*>(node)) return element;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- packet

CPacket::CPacket(XML::CUriPool* uriPool, ZAZ::IErrorContext* parent)
    : ZAZ::CBasicErrorContext(parent), m_pMeta(new CMeta(nullptr, uriPool, this)) {}

// A tree someone still holds must not report to a packet that is gone.
CPacket::~CPacket() {
    if (m_pMeta != nullptr) m_pMeta->SetParentContext(nullptr);
}

bool CPacket::OnIsValid() const {
    return m_pMeta != nullptr && m_pMeta->IsValid();
}

bool CPacket::SetHeaderAttribute(const unsigned short* name, const unsigned short* value) {
    m_header.AddEntry(name, value);
    return true;
}

bool CPacket::SetTrailerAttribute(const unsigned short* name, const unsigned short* value) {
    m_trailer.AddEntry(name, value);
    return true;
}

bool CPacket::SetIsReadOnly(bool readOnly) {
    m_bReadOnly = readOnly;
    return true;
}

CMeta* CPacket::SetMetadata(CMeta* meta) {
    // An invalid pointer is treated like null: the packet is then left without a tree, and
    // Serialize returns false.
    if (!ZAZ::IsValidPointer(meta)) meta = nullptr;
    // The old tree is cut off from this packet unless it is the one being set. Otherwise a tree
    // held elsewhere would go on reporting here after it was replaced.
    if (m_pMeta != nullptr && m_pMeta != meta) m_pMeta->SetParentContext(nullptr);
    if (meta != nullptr) meta->SetParentContext(this);
    m_pMeta = meta;
    return meta;
}

bool CPacket::Serialize(ZAZ::IBasicStream<unsigned char>* stream) {
    if (m_pMeta == nullptr || !ZAZ::IsValidPointer(stream)) return false;
    const ZAZ::CObjectPtr<XML::CDocument> document(
        new XML::CDocument(static_cast<XML::CUriPool*>(nullptr), nullptr));
    const ZAZ::CObjectPtr<XML::CElement> wrapper = m_pMeta->ToXmlElement(document, kXmlStylePacket);
    if (wrapper == nullptr) return false;
    // The two instructions and the wrapper are siblings, so a fragment holds them, in the order in
    // which they are written.
    const ZAZ::CObjectPtr<XML::CDocumentFragment> fragment(document->CreateDocumentFragment());
    fragment->AppendChild(document->CreateProcessingInstruction(Units(kXpacket), Units(kHeaderContent)));
    fragment->AppendChild(wrapper);
    fragment->AppendChild(document->CreateProcessingInstruction(Units(kXpacket), Units(kTrailerContent)));
    return fragment->Serialize(stream);
}

ZAZ::CObjectPtr<XML::CElement> CMeta::ToXmlElement(XML::CDocument* doc, TXMLStyle style) {
    if (!ZAZ::IsValidPointer(doc) || !doc->IsValid()) return nullptr;
    const ZAZ::CObjectPtr<RDF::CGraph> graph = CRdfGenerator().GenerateRdf(*this);
    if (graph == nullptr) return nullptr;
    // A prefix the graph already has for the RDF namespace is kept; rdf is the fallback.
    if (graph->GetPrefix(graph->GetRdfNamespace()) == nullptr)
        graph->SetPrefix(graph->GetRdfNamespace(), Units(u"rdf"));
    const ZAZ::CObjectPtr<XML::CElement> wrapper(doc->CreateElementDeclareNS(
        doc->UriFromString(Units(kXmpMetaNamespace)), Units(u"x"), Units(u"xmpmeta")));
    if (wrapper == nullptr) return nullptr;
    // The attribute is given the wrapper's own namespace declaration, so it belongs to the same
    // namespace as the element.
    wrapper->SetAttributeText(wrapper->GetNamespaceDecl(), Units(u"xmptk"), Units(ToolkitText().c_str()));
    const ZAZ::CObjectPtr<XML::CElement> rdf = RDF::CXmlGenerator().GenerateXml(*graph, doc, style);
    if (rdf == nullptr) return nullptr;
    // Appended last, so a failure above gives null and not an empty wrapper.
    wrapper->AppendChild(rdf);
    return wrapper;
}

// ---------------------------------------------------------------- reader

struct CXmlParser::TAttribute {
    std::u16string name;
    std::u16string value;
    std::size_t blanks = 0;

    bool Is(const char16_t* text) const { return name == text; }
    const unsigned short* Name() const { return Units(name.c_str()); }
    const unsigned short* Value() const { return Units(value.c_str()); }
};

// Reads one name='value' pair from text, which has to end with zero. pos moves behind the closing
// quote, and only on success. In begin='x' id='y' the first call leaves pos at 9, and the second
// counts one blank and starts the name at 10. eEnd means that nothing but blanks was left.
CXmlParser::TScan CXmlParser::ScanAttribute(const unsigned short* text, std::size_t& pos,
                                            TAttribute& attribute) {
    std::size_t i = pos;
    attribute.blanks = 0;
    for (; IsBlank(text[i]); ++i) ++attribute.blanks;
    if (text[i] == 0) return TScan::eEnd;
    const std::size_t nameStart = i;
    // No blank is allowed between the name and the equals sign, and a name cut off by the end or a
    // quote is malformed.
    for (; text[i] != '='; ++i) {
        if (text[i] == 0 || IsBlank(text[i]) || IsQuote(text[i])) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Libxmp, "Incorrect XMP packet attribute");
            return TScan::eMalformed;
        }
    }
    // text[i] is the equals sign here, so the next unit is at worst the terminator, which is no
    // quote.
    const unsigned short quote = text[i + 1];
    if (!IsQuote(quote)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Libxmp, "Incorrect XMP packet attribute");
        return TScan::eMalformed;
    }
    const std::size_t valueStart = i + 2;
    // Stops at either quote or an equals sign, so a missing closing quote does not run through the
    // next attribute: end='w id='x' stops at the second equals sign and is refused below. A value
    // can therefore contain none of these characters.
    for (i = valueStart; text[i] != 0 && text[i] != '=' && !IsQuote(text[i]); ++i) {
    }
    if (text[i] != quote) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Libxmp,
                       "XMP packet attributes must be enclosed with single or double quotes");
        return TScan::eMalformed;
    }
    attribute.name.assign(text + nameStart, text + valueStart - 2);
    attribute.value.assign(text + valueStart, text + i);
    pos = i + 1;
    return TScan::eAttribute;
}

// Calls visit for one attribute after the other, with its index, until the text ends or a
// malformed attribute is met. What was visited before a malformed attribute stands; what follows
// it is not read.
template <class TVisit>
void CXmlParser::ScanInstruction(XML::CProcessingInstruction& instruction, const char* packet, TVisit visit) {
    const RDF::CText content(
        [&](unsigned short* buffer, std::size_t size) { return instruction._GetValue(buffer, size); });
    const unsigned short* text = OrEmpty(content);
    std::size_t pos = 0;
    TAttribute attribute;
    for (int index = 0; ScanAttribute(text, pos, attribute) == TScan::eAttribute; ++index) {
        // Blanks before the first attribute do not count. A later one needs exactly one blank in
        // front, so two blanks before id, or none, are both reported.
        if (m_bStrict && index > 0 && attribute.blanks != 1)
            Report(&instruction, new ZAZ::CError(kErrorAttributeSpacing, "attr", packet));
        visit(attribute, index);
    }
}

void CXmlParser::StoreAttribute(XML::CProcessingInstruction& instruction, const char* packet,
                                const TAttribute& attribute, bool header) {
    CPacket& packetObject = *m_pPacket;
    // The first value of a name stands. A repeated one is dropped in both modes and reported in
    // strict mode.
    const unsigned short* stored = header ? packetObject.GetHeaderAttribute(attribute.Name())
                                          : packetObject.GetTrailerAttribute(attribute.Name());
    if (stored != nullptr) {
        if (m_bStrict) ReportDuplicate(instruction, packet, attribute.Name());
        return;
    }
    if (header)
        packetObject.SetHeaderAttribute(attribute.Name(), attribute.Value());
    else
        packetObject.SetTrailerAttribute(attribute.Name(), attribute.Value());
}

void CXmlParser::ParseHeader(XML::CProcessingInstruction& header) {
    static const char kPacket[] = "header";
    int begins = 0;
    int ids = 0;
    // begin and id are checked and counted but not stored in the packet; other attributes go to
    // StoreAttribute.
    ScanInstruction(header, kPacket, [&](const TAttribute& attribute, int index) {
        if (attribute.Is(u"begin")) {
            if (++begins > 1 && m_bStrict) ReportDuplicate(header, kPacket, attribute.Name());
            if (!m_bStrict) return;
            // begin belongs at index 0. Its content is judged only there, so a misplaced begin
            // gets no further error about its value. An empty value is a warning, another wrong
            // value an error.
            if (index != 0)
                ReportAttribute(header, kErrorAttributeOrder, kPacket, attribute.Name(), nullptr);
            else if (attribute.value != kByteOrderMark)
                ReportAttribute(header,
                                attribute.value.empty() ? kWarningAttributeEmpty : kErrorAttributeContent,
                                kPacket, attribute.Name(), attribute.Value());
        } else if (attribute.Is(u"id")) {
            if (++ids > 1 && m_bStrict) ReportDuplicate(header, kPacket, attribute.Name());
            if (!m_bStrict) return;
            // id belongs at index 1. If the two are swapped, both get an order error.
            if (index != 1)
                ReportAttribute(header, kErrorAttributeOrder, kPacket, attribute.Name(), nullptr);
            else if (attribute.value != kPacketId)
                ReportAttribute(header, kErrorAttributeContent, kPacket, attribute.Name(), attribute.Value());
        } else {
            StoreAttribute(header, kPacket, attribute, true);
        }
    });
    if (!m_bStrict) return;
    if (ids == 0) Report(&header, new ZAZ::CError(kErrorAttributeMissing, "attr", "id", "packet", kPacket));
    if (begins == 0)
        Report(&header, new ZAZ::CError(kErrorAttributeMissing, "attr", "begin", "packet", kPacket));
    // StoreAttribute has put these two into the packet, so asking there gives one warning for a
    // name even if it was repeated.
    for (const char16_t* deprecated : {u"bytes", u"encoding"})
        if (m_pPacket->GetHeaderAttribute(Units(deprecated)) != nullptr)
            Report(&header, new ZAZ::CError(kWarningAttributeDeprecated, "packet", kPacket, "attr",
                                            Units(deprecated)));
}

void CXmlParser::ParseTrailer(XML::CProcessingInstruction& trailer) {
    static const char kPacket[] = "trailer";
    int ends = 0;
    ScanInstruction(trailer, kPacket, [&](const TAttribute& attribute, int index) {
        if (!attribute.Is(u"end")) {
            StoreAttribute(trailer, kPacket, attribute, false);
            return;
        }
        if (++ends > 1 && m_bStrict) ReportDuplicate(trailer, kPacket, attribute.Name());
        if (m_bStrict && index != 0)
            ReportAttribute(trailer, kErrorAttributeOrder, kPacket, attribute.Name(), nullptr);
        // Applied in both modes and at any index, so of several valid end attributes the last one
        // decides. Another value leaves the flag as it was.
        if (attribute.value == u"w" || attribute.value == u"r")
            m_pPacket->SetIsReadOnly(attribute.value == u"r");
        else if (m_bStrict)
            ReportAttribute(trailer, kErrorAttributeContent, kPacket, attribute.Name(), attribute.Value());
    });
    if (m_bStrict && ends == 0)
        Report(&trailer, new ZAZ::CError(kErrorAttributeMissing, "attr", "end", "packet", kPacket));
}

void CXmlParser::Fail(XML::CDocument& document) {
    // Reported in both modes, as without an RDF element there is no tree to return.
    Report(&document, new ZAZ::CError(kErrorRdfMissing));
    m_bFailed = true;
}

XML::CElement* CXmlParser::FindRdf(XML::CDocument& document, XML::CElement* element,
                                   XML::CUri*& rdfNamespace) {
    // The wrapper is optional: without one the element itself has to be the RDF element.
    XML::CElement* candidate = element;
    if (element->HasNamespace(document.UriFromString(Units(kXmpMetaNamespace)))) {
        const bool deprecated = element->HasLocalName(Units(u"xapmeta"));
        if (deprecated && m_bStrict) Report(&document, new ZAZ::CError(kWarningXapMeta));
        if (deprecated || element->HasLocalName(Units(u"xmpmeta"))) {
            candidate = element->GetFirstChildElement();
            if (candidate == nullptr) return nullptr;
            // The first child is the candidate; further ones are reported in strict mode but not
            // read.
            if (m_bStrict && candidate->GetNextSiblingElement() != nullptr)
                Report(&document, new ZAZ::CError(kErrorWrapperContent));
        }
    }
    if (!candidate->HasLocalName(Units(u"RDF"))) return nullptr;
    // Passed out to the caller because the reader has to match the namespace the text really uses.
    rdfNamespace = document.UriFromString(Units(RDF::kRdfNamespace));
    if (candidate->HasNamespace(rdfNamespace)) return candidate;
    // A misspelt RDF namespace under the customary prefix is taken as RDF's.
    rdfNamespace = candidate->GetNamespace();
    if (rdfNamespace == nullptr || !candidate->_HasPrefix(Units(u"rdf"))) return nullptr;
    if (m_bStrict) Report(&document, new ZAZ::CError(kErrorRdfNamespace, "ns", rdfNamespace->GetString()));
    return candidate;
}

ZAZ::CObjectPtr<CMeta> CXmlParser::ParseMeta(XML::CDocument& document, XML::CElement* element) {
    XML::CUri* rdfNamespace = nullptr;
    XML::CElement* rdf = element != nullptr ? FindRdf(document, element, rdfNamespace) : nullptr;
    if (rdf == nullptr) {
        Fail(document);
        return nullptr;
    }
    ZAZ::CObjectPtr<RDF::CGraph> graph;
    {
        // In lenient mode the reader's findings are hushed for this block alone. IsFaithful still
        // tells afterwards whether something was dropped, so the loss reaches m_bFailed.
        std::optional<ZAZ::CErrorSuppressor> quiet;
        if (!m_bStrict) quiet.emplace(&document);
        graph = RDF::CXmlParser().ParseXml(*rdf, kRdfReadAll, rdfNamespace);
    }
    if (graph == nullptr) {
        m_bFailed = true;
        return nullptr;
    }
    // What the RDF/XML reader dropped is lost to the tree as well.
    if (!graph->IsFaithful()) m_bFailed = true;
    CRdfParser mapping;
    ZAZ::CObjectPtr<CMeta> meta = mapping.ParseRdf(*graph, m_conformance, m_pPacket, m_bStrict);
    // A lossy mapping counts as a failure, but the tree is returned all the same.
    if (!mapping.IsFaithful()) m_bFailed = true;
    return meta;
}

ZAZ::CObjectPtr<XML::CDocument> CXmlParser::ParseDocument(ZAZ::IBasicStream<unsigned char>* stream,
                                                          ZAZ::CByteEncoding encoding, XML::CUri* baseUri,
                                                          XML::CUriPool* uriPool,
                                                          ZAZ::IErrorContext* context) {
    // An encoding given by the caller is taken as it is; the stream is examined only without one.
    if (!encoding.HasKind()) encoding = ZAZ::DetectStreamEncoding(stream, kDetectionWindow);
    const unsigned char kind = encoding.GetKind();
    const bool wide = kind == ZAZ::CByteEncoding::eUTF16 || kind == ZAZ::CByteEncoding::eUTF32;
    if (m_bStrict && encoding.HasKind() && !wide && kind != ZAZ::CByteEncoding::eUTF8)
        Report(context, new ZAZ::CError(kErrorEncoding, "enc", static_cast<const char*>(encoding), "exp",
                                        "UTF-8, UTF-16 or UTF-32"));
    // Anything but UTF-16 and UTF-32 is read as UTF-8, without a copy.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> text = stream;
    CTranscodingFindings transcoding(context);
    // Its findings go to the collector and not straight to context, where the suppressor below
    // could swallow them.
    if (wide) text = ZAZ::TranscodeStream(stream, kUtf8, encoding, kUtf8, &transcoding);
    if (ZAZ::IsValidPointer(text.Get())) text->Reset();

    ZAZ::CObjectPtr<XML::CDocument> document;
    {
        // Lives as long as the block, in which the constructor parses the text. It has to end
        // before ReportKept, or the kept finding would be swallowed with the others.
        std::optional<ZAZ::CErrorSuppressor> quiet;
        if (!m_bStrict) quiet.emplace(context);
        // Transcoded text is UTF-8 whatever its XML declaration still says.
        document = new XML::CDocument(text, baseUri, true, uriPool, context, wide);
    }
    // Characters replaced change the content, which is reported in every mode.
    if (transcoding.ReportKept()) m_bFailed = true;
    if (!document->IsValid()) {
        Report(document, new ZAZ::CError(kErrorUnreadable));
        m_bFailed = true;
        return nullptr;
    }
    // XMP needs no DTD, and entities would expand at every read of the
    // values around their references.
    if (document->DeclaresEntities()) {
        // Refused in both modes: ParseXml then returns null instead of a packet.
        Report(document, new ZAZ::CError(kErrorEntityDeclarations));
        m_bFailed = true;
        return nullptr;
    }
    return document;
}

void CXmlParser::ReadPacket(XML::CDocument& document) {
    const std::vector<XML::CProcessingInstruction*> instructions = PacketInstructions(document);
    XML::CElement* content = document.GetDocumentElement();
    // Two instructions are header and trailer, and the content is looked for between them. With
    // another number the document element is read instead.
    if (instructions.size() == 2) {
        ParseHeader(*instructions[0]);
        ParseTrailer(*instructions[1]);
        content = ElementBetween(instructions[0], instructions[1]);
        // An empty packet is no failure: it keeps the empty tree its constructor made.
        if (content == nullptr) return;
    } else {
        // A single instruction is taken for the header, whatever it says.
        if (instructions.size() == 1)
            ParseHeader(*instructions[0]);
        else if (m_bStrict)
            Report(&document, new ZAZ::CError(kErrorHeaderMissing));
        if (m_bStrict) Report(&document, new ZAZ::CError(kErrorTrailerMissing));
    }
    // If no tree comes back, the packet keeps the one from its constructor.
    if (ZAZ::CObjectPtr<CMeta> meta = ParseMeta(document, content)) m_pPacket->SetMetadata(meta);
}

ZAZ::CObjectPtr<CPacket> CXmlParser::ParseXml(ZAZ::IBasicStream<unsigned char>* stream,
                                              ZAZ::CByteEncoding encoding, TConformance conformance,
                                              bool strict, XML::CUri* baseUri, XML::CUriPool* uriPool,
                                              ZAZ::IErrorContext* errorContext) {
    // Set anew at each call, so a parser can be used again; m_bFailed would otherwise carry over.
    m_conformance = conformance;
    m_bStrict = strict;
    m_bFailed = false;
    // The packet outlives this call and so reports to errorContext, not to the cap, which is a
    // local object.
    m_pPacket = new CPacket(uriPool, errorContext);
    // Every finding of the parse but the mapping's, which caps its own,
    // goes through the cap.
    CFindingCap cap(errorContext);
    // Declared after the cap, so this reference is released before the cap the document reports to
    // is destroyed.
    const ZAZ::CObjectPtr<XML::CDocument> document = ParseDocument(stream, encoding, baseUri, uriPool, &cap);
    if (document != nullptr) ReadPacket(*document);
    // The summary has to come after the last finding of the parse and before the cap is gone.
    cap.Finish();
    // Null only when there is no usable document. Other lost content shows in m_bFailed, not here.
    return document != nullptr ? m_pPacket : nullptr;
}

}  // namespace XMP
