// XMP packets: the xpacket header instruction, the x:xmpmeta wrapper around
// one rdf:RDF element, and the xpacket trailer instruction.
//
// CPacket holds an XMP tree with the attributes its header and trailer
// carried besides begin, id and end (kept, never written) and the read-only
// flag of the trailer. Serialize writes the packet in UTF-8 with the fixed
// header and trailer "<?xpacket begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>"
// and "<?xpacket end='w'?>".
//
// CXmlParser reads a packet from bytes in UTF-8, UTF-16 or UTF-32 (detected
// from the first kDetectionWindow bytes when not given). Findings about form
// are reported in strict mode only; findings that mean content was dropped or
// changed are reported in every mode and set the failure flag; units of a
// UTF-16 or UTF-32 packet that form no character (an unpaired surrogate) are
// such a change.
#pragma once

#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmlelement.h"
#include "cvrnxmp/xmpmeta.h"
#include "cvrnxmp/xmprdfparser.h"
#include "radeze/bsecoll.h"
#include "radeze/bsefiltercharset.h"

namespace XML {
class CProcessingInstruction;
}

namespace XMP {

inline constexpr char16_t kXmpMetaNamespace[] = u"adobe:ns:meta/";
inline constexpr char16_t kPacketId[] = u"W5M0MpCehiHzreSzNTczkc9d";

class CPacket : public ZAZ::CObject, public ZAZ::CBasicErrorContext {
public:
    // An empty packet: an empty tree without URI on uriPool, reporting
    // through the packet to parent.
    CPacket(XML::CUriPool* uriPool, ZAZ::IErrorContext* parent);
    ~CPacket() override;

    bool OnIsValid() const override;

    // None for an attribute not stored.
    const unsigned short* GetHeaderAttribute(const unsigned short* name) const { return m_header[name]; }
    bool SetHeaderAttribute(const unsigned short* name, const unsigned short* value);
    void DeleteHeaderAttribute(const unsigned short* name) { m_header.Delete(name); }
    const unsigned short* GetTrailerAttribute(const unsigned short* name) const { return m_trailer[name]; }
    bool SetTrailerAttribute(const unsigned short* name, const unsigned short* value);
    void DeleteTrailerAttribute(const unsigned short* name) { m_trailer.Delete(name); }

    bool IsReadOnly() const { return m_bReadOnly; }
    bool SetIsReadOnly(bool readOnly);

    // No reference for the caller.
    CMeta* GetMetadata() const { return m_pMeta; }
    // Takes meta (none leaves the packet without tree, and invalid) and
    // becomes its error context; returns meta.
    CMeta* SetMetadata(CMeta* meta);

    // Writes the packet at the stream's position. False, writing nothing,
    // for a packet without tree or a tree RDF/XML cannot express.
    bool Serialize(ZAZ::IBasicStream<unsigned char>* stream);

protected:
    // A packet adds nothing to the errors passing through.
    void OnAddContextInfo(ZAZ::CContextError*) override {}

private:
    ZAZ::CStringMap<unsigned short*> m_header;
    ZAZ::CStringMap<unsigned short*> m_trailer;
    bool m_bReadOnly = false;
    ZAZ::CObjectPtr<CMeta> m_pMeta;
};

class CXmlParser {
public:
    // Bytes the encoding is detected from.
    static constexpr unsigned long kDetectionWindow = 1024;

    // One packet read from the stream's start; an empty pointer, with the
    // failure flag, when the text is no XML or declares entities. encoding without kind is detected. The
    // packet is created on uriPool with errorContext as its parent. baseUri may be none.
    ZAZ::CObjectPtr<CPacket> ParseXml(ZAZ::IBasicStream<unsigned char>* stream, ZAZ::CByteEncoding encoding,
                                      TConformance conformance, bool strict, XML::CUri* baseUri,
                                      XML::CUriPool* uriPool, ZAZ::IErrorContext* errorContext);

    // The last ParseXml could not read the packet, or dropped or changed
    // some of its content.
    bool HasFailed() const { return m_bFailed; }

private:
    struct TAttribute;
    enum class TScan { eEnd, eAttribute, eMalformed };

    // Reads the next attribute of an instruction's text from text[pos],
    // moving pos past it.
    // The XML document of the stream; none when it is no XML.
    ZAZ::CObjectPtr<XML::CDocument> ParseDocument(ZAZ::IBasicStream<unsigned char>* stream,
                                                  ZAZ::CByteEncoding encoding, XML::CUri* baseUri,
                                                  XML::CUriPool* uriPool, ZAZ::IErrorContext* context);
    // Reads the instructions and the content element into the packet.
    void ReadPacket(XML::CDocument& document);
    static TScan ScanAttribute(const unsigned short* text, std::size_t& pos, TAttribute& attribute);
    // Calls visit(attribute, index) for each attribute of the instruction
    // up to its end or the first malformed one.
    template <class TVisit>
    void ScanInstruction(XML::CProcessingInstruction& instruction, const char* packet, TVisit visit);
    // Keeps the first value of a name among the header or trailer attributes.
    void StoreAttribute(XML::CProcessingInstruction& instruction, const char* packet,
                        const TAttribute& attribute, bool header);
    void ParseHeader(XML::CProcessingInstruction& header);
    void ParseTrailer(XML::CProcessingInstruction& trailer);
    // The tree of the content element (none: there is none); none when no
    // RDF is found.
    ZAZ::CObjectPtr<CMeta> ParseMeta(XML::CDocument& document, XML::CElement* element);
    // The RDF element the content element is or wraps; none when missing.
    XML::CElement* FindRdf(XML::CDocument& document, XML::CElement* element, XML::CUri*& rdfNamespace);
    void Fail(XML::CDocument& document);

    TConformance m_conformance = 0;
    bool m_bStrict = false;
    ZAZ::CObjectPtr<CPacket> m_pPacket;
    bool m_bFailed = false;
};

}  // namespace XMP
