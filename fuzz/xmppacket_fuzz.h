// The XMP packet path that xmppacket_fuzzer feeds and the regression test
// replays: the first byte chooses strict reading and the encoding the reader
// is told (none, so that it detects it, or one of the Unicode forms, or one
// of no known kind); the rest is read as a packet into an XMP tree, which is
// written as a packet again. What the library writes must read back; when
// the first reading lost nothing, without a failure and to the same bytes
// when written again. The tree read is also validated against the PDF/A-2
// set with its own extension schemas read first (the first byte's upper
// bits are the options), which must leave it unchanged, and those schemas
// are written into it before it is written. The tree is then copied onto a
// new URI pool and repaired for PDF/A-2 (with the flags for PDF/A documents,
// or for other PDF documents when the first byte's top bit is set): neither
// changes it, the copy writes as it does (but for the gaps of arrays, which
// it closes), and the repaired tree writes as a packet that reads back
// without a failure and is left as it is, losing nothing, by a second
// repair. Anything else the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cvrnxmp/xmparray.h"
#include "cvrnxmp/xmpmeta.h"
#include "cvrnxmp/xmppacket.h"
#include "cvrnxmp/xmprepair.h"
#include "cvrnxmp/xmpschemaconstant.h"
#include "cvrnxmp/xmpvalidator.h"
#include "radeze/bsememorystream.h"
#include "xml_fuzz.h"

namespace ZAZ::Fuzzing {

// The encodings the first byte's bits 1 to 3 choose among.
inline constexpr unsigned short kPacketEncodings[] = {0x0000, 0x0002, 0x0103, 0x0203,
                                                      0x0104, 0x0204, 0x0007, 0x0000};

inline std::string WrittenPacket(XMP::CPacket& packet) {
    const CObjectPtr<CMemoryStream> stream(new CMemoryStream);
    if (!packet.Serialize(stream)) return {};
    std::string bytes(static_cast<std::size_t>(stream->GetLength()), '\0');
    stream->Reset();
    stream->Read(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

// The packet read from bytes; failed tells whether the reader failed.
inline CObjectPtr<XMP::CPacket> ReadPacket(const std::uint8_t* data, std::size_t size, CByteEncoding encoding,
                                           bool strict, XML::CUriPool* pool, IErrorContext* context,
                                           bool& failed) {
    const CObjectPtr<CMemoryStream> stream(new CMemoryStream(data, static_cast<unsigned long>(size)));
    XMP::CXmlParser parser;
    CObjectPtr<XMP::CPacket> packet = parser.ParseXml(stream, encoding, 1, strict, nullptr, pool, context);
    failed = parser.HasFailed();
    return packet;
}

// The PDF/A-2 set over the XMP set of 2005-06, on the tree's URI pool.
inline CObjectPtr<XMP::CSchemaDescriptionPool> PdfaSchemas(XMP::CMeta& meta) {
    const CObjectPtr<XMP::CSchemaDescriptionPool> xmp(
        XMP::CreateSchemas_XMP_2005_06(meta.GetUriPool(), nullptr, false));
    return CObjectPtr<XMP::CSchemaDescriptionPool>(XMP::CreateSchemas_PDFA_2(meta.GetUriPool(), xmp, false));
}

// Validates the packet's tree against pdfa, then appends the extension
// schemas it declares.
inline void ValidateAndExtend(XMP::CPacket& packet, XMP::CSchemaDescriptionPool* pdfa, std::uint8_t first,
                              bool override) {
    XMP::CMeta& meta = *packet.GetMetadata();
    const std::string before = WrittenPacket(packet);
    XMP::CValidator validator;
    validator.ValidateMetadata(meta, pdfa, XMP::CValidator::COptions(first >> 4), true, override);
    if (WrittenPacket(packet) != before) std::abort();
    const CObjectPtr<XMP::CSchemaDescriptionPool> own(new XMP::CSchemaDescriptionPool(pdfa, override));
    XMP::CSchemaParser parser;
    parser.ExtractSchemas(meta, own);
    XMP::CSchemaXMPGenerator::GenerateXMP(own->GetCurrentSchemaMap(), &meta);
}

// The tree written in a new packet on pool.
inline std::string WrittenTree(XMP::CMeta& meta, XML::CUriPool* pool) {
    const CObjectPtr<XMP::CPacket> packet(new XMP::CPacket(pool, nullptr));
    packet->SetMetadata(&meta);
    return WrittenPacket(*packet);
}

// Whether node is missing or has an empty position in an array, a field or a
// qualifier somewhere under it: a copy leaves those out, closing the gaps of
// arrays.
inline bool HasEmptyPosition(const XMP::CNode* node) {
    if (node == nullptr) return true;
    for (int i = node->GetQualifierBegin(); i != node->GetQualifierEnd(); i = node->GetQualifierNext(i))
        if (HasEmptyPosition(node->GetQualifierValue(i))) return true;
    if (const auto* array = dynamic_cast<const XMP::CArray*>(node)) {
        for (int i = 0; i < array->size(); ++i)
            if (HasEmptyPosition((*array)[i])) return true;
    } else if (const auto* structure = dynamic_cast<const XMP::CStructure*>(node)) {
        for (int i = structure->GetPropertyBegin(); i != structure->GetPropertyEnd();
             i = structure->GetPropertyNext(i))
            if (HasEmptyPosition(structure->GetPropertyValue(i))) return true;
    }
    return false;
}

// A copy of the packet's tree onto a new URI pool leaves the tree as it was
// and writes as it does, unless gaps were closed.
inline void CheckCopy(XMP::CPacket& packet, const std::string& written) {
    const CObjectPtr<XML::CUriPool> pool(new XML::CUriPool);
    XMP::CCopier copier;
    const CObjectPtr<XMP::CMeta> copy = copier.Copy(*packet.GetMetadata(), nullptr, pool);
    if (copy == nullptr || copy->GetUriPool() != pool || WrittenPacket(packet) != written) std::abort();
    if (!HasEmptyPosition(packet.GetMetadata()) && WrittenTree(*copy, pool) != written) std::abort();
}

// The packet's tree repaired against pdfa with its own extension schemas:
// the tree stays as it was, and the repaired one writes as a packet that
// reads back without a failure; repaired again, it stays as it is.
inline void CheckRepair(XMP::CPacket& packet, XMP::CSchemaDescriptionPool* pdfa, std::uint8_t first,
                        const std::string& written, IErrorContext* context) {
    XMP::CMeta& meta = *packet.GetMetadata();
    XMP::CRepair repair;
    const unsigned int flags = (first & 0x80) != 0 ? XMP::CRepair::iPdfOptions : XMP::CRepair::iPdfaOptions;
    const CObjectPtr<XMP::CMeta> repaired = repair.RepairMetadata(meta, pdfa, flags, true);
    if (repaired == nullptr || WrittenPacket(packet) != written) std::abort();
    const std::string out = WrittenTree(*repaired, meta.GetUriPool());
    // Wrapping values into arrays may nest a tree deeper than XML documents
    // may be.
    if (out.empty()) return;
    bool failed = false;
    const CObjectPtr<XMP::CPacket> again =
        ReadPacket(reinterpret_cast<const std::uint8_t*>(out.data()), out.size(), CByteEncoding(), false,
                   meta.GetUriPool(), context, failed);
    if (again == nullptr || failed) std::abort();
    repaired->SetParentContext(context);
    for (XMP::CMeta* tree : {repaired.Get(), again->GetMetadata()}) {
        XMP::CRepair second;
        const CObjectPtr<XMP::CMeta> twice = second.RepairMetadata(*tree, pdfa, flags, true);
        if (twice == nullptr || second.HadInformationLoss() || WrittenTree(*twice, meta.GetUriPool()) != out)
            std::abort();
    }
}

inline int FuzzXmpPacket(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    CDiscardingHandler handler;
    handler.SetReportThreshold(CErrorHandler::kReportAll);
    const bool strict = (data[0] & 1) != 0;
    const CByteEncoding encoding(kPacketEncodings[(data[0] >> 1) & 7]);
    const CObjectPtr<XML::CUriPool> pool(new XML::CUriPool);
    bool failed = false;
    const CObjectPtr<XMP::CPacket> packet =
        ReadPacket(data + 1, size - 1, encoding, strict, pool, &handler, failed);
    if (packet == nullptr) return 0;
    if (!packet->IsValid()) std::abort();
    packet->IsReadOnly();
    const bool faithful = !failed;
    const CObjectPtr<XMP::CSchemaDescriptionPool> pdfa = PdfaSchemas(*packet->GetMetadata());
    ValidateAndExtend(*packet, pdfa, data[0], strict);
    const std::string written = WrittenPacket(*packet);
    // A tree nested deeper than XML documents may be is not written.
    if (written.empty()) return 0;
    CheckCopy(*packet, written);
    CheckRepair(*packet, pdfa, data[0], written, &handler);
    const CObjectPtr<XMP::CPacket> again =
        ReadPacket(reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), CByteEncoding(),
                   strict, pool, &handler, failed);
    if (again == nullptr) std::abort();
    // A tree read with losses may hold what RDF/XML cannot say; the reader
    // then reports the loss again.
    if (faithful && (failed || WrittenPacket(*again) != written)) std::abort();
    return 0;
}

}  // namespace ZAZ::Fuzzing
