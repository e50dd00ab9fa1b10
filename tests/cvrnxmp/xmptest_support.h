// Helpers shared by the schema and validation tests: packets read from text
// or fixture files into XMP trees on one URI pool, the predefined PDF/A pools
// on that pool, and a recorder that prints each finding with its properties.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../cvrnxml/xmltest_support.h"
#include "cvrnxmp/xmppacket.h"
#include "cvrnxmp/xmpschemaconstant.h"
#include "radeze/bsememorystream.h"
#include "rdftest_support.h"

namespace XMP::Testing {

// Each finding as its code in hex followed by the properties it has, in a
// fixed order: "0A09C882 prefix=pdf name=Foo schema=Adobe PDF Schema".
class CFindings : public RDF::Testing::CFindingRecorder {
protected:
    std::string Describe(const ZAZ::CErrorProperties& properties) override {
        std::string text;
        for (const char* name : {"XmpPath", "prefix", "name", "schema", "uri", "prop", "field", "type", "ns",
                                 "req", "pref", "used", "reqprefix", "reqname", "exp", "found"})
            if (const ZAZ::CErrorProperty* property = properties.Find(name))
                text += std::string(" ") + name + "=" + XML::Testing::Narrow(property->GetString());
        return text;
    }
};

// The namespaces the packets of the schema tests use: the PDF/A ones, the
// custom-schema one (c), two of the XMP set and the examples ex and pt.
inline constexpr char kTestNamespaces[] =
    " xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
    " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'"
    " xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'"
    " xmlns:pdfaType='http://www.aiim.org/pdfa/ns/type#'"
    " xmlns:pdfaField='http://www.aiim.org/pdfa/ns/field#'"
    " xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'"
    " xmlns:c='http://ns.calvorin.com/ns/pdfa/schema/custom#'"
    " xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:dc='http://purl.org/dc/elements/1.1/'"
    " xmlns:ex='http://example.com/ns/ex/' xmlns:pt='http://example.com/ns/pt/'";

// A packet around the properties of one rdf:Description, on which the test
// namespaces are declared.
inline std::string PacketAround(const std::string& description) {
    return std::string(
               "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
               "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
               "<rdf:Description rdf:about=''") +
           kTestNamespaces + ">" + description +
           "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// The packets of PDF/A files made by ghostscript, LibreOffice and pdflatex's
// pdfx package (data/cvrnxmp/pdfa/make_packets.sh), each with its part.
struct ProducerPacket {
    std::string producer;
    int part;
    std::string name;
    std::filesystem::path file;
};

inline std::vector<ProducerPacket> ProducerPackets() {
    std::vector<ProducerPacket> packets;
    for (const char* producer : {"gs", "lo", "pdfx"}) {
        for (int part = 1; part <= 3; ++part) {
            const std::string name = std::string(producer) + "-pdfa" + std::to_string(part) + ".xmp";
            packets.push_back({producer, part, name, CVRN_TEST_DATA_DIR + "/cvrnxmp/pdfa/" + name});
        }
    }
    return packets;
}

// The packet as the library writes it; empty when it cannot be written.
inline std::string Written(CPacket& packet) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream);
    packet.Serialize(stream);
    std::string bytes(static_cast<std::size_t>(stream->GetLength()), '\0');
    stream->Reset();
    stream->Read(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

// A URI pool, the PDF/A pools over it, and packets read into trees on it
// whose findings go to the recorder.
class CSchemaFixture {
public:
    CSchemaFixture() : m_uris(new XML::CUriPool) {}

    // The PDF/A set of the given part over the XMP set it builds on: 2004-01
    // for part 1, 2005-06 otherwise.
    ZAZ::CObjectPtr<CSchemaDescriptionPool> PdfaPool(int part) {
        CSchemaDescriptionPool* xmp = part == 1 ? CreateSchemas_XMP_2004_01(m_uris, nullptr, false)
                                                : CreateSchemas_XMP_2005_06(m_uris, nullptr, false);
        const ZAZ::CObjectPtr<CSchemaDescriptionPool> parent(xmp);
        auto builder = part == 1   ? CreateSchemas_PDFA_1
                       : part == 2 ? CreateSchemas_PDFA_2
                                   : CreateSchemas_PDFA_3;
        return builder(m_uris, parent, false);
    }

    // The tree of the packet text; none when it cannot be read.
    CMeta* Read(const std::string& bytes) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(
            new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
        CXmlParser parser;
        m_packet = parser.ParseXml(stream, {}, 1, false, nullptr, m_uris, &findings);
        return m_packet ? m_packet->GetMetadata() : nullptr;
    }
    CMeta* ReadFile(const std::filesystem::path& file) { return Read(RDF::Testing::ReadFile(file)); }

    CPacket* GetPacket() const { return m_packet; }
    XML::CUriPool* GetUris() const { return m_uris; }

    CFindings findings;

private:
    ZAZ::CObjectPtr<XML::CUriPool> m_uris;
    ZAZ::CObjectPtr<CPacket> m_packet;
};

}  // namespace XMP::Testing
