// The ASN.1 path that asn1_fuzzer feeds and the regression test replays: the
// bytes are decoded as BER, the tree is encoded as DER into a message sized
// by the encoder itself, which must come out exactly full, and decoded again
// into an equal tree; the scanner steps over the same bytes and must land
// inside them. Anything else aborts or is seen by the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cvrnsig/sigdatavalue.h"
#include "cvrnsig/sigmessage.h"

namespace ZAZ::Fuzzing {

// A value tree as text, kinds, identifiers and contents included, so that
// two trees are equal when their texts are.
class CAsn1Dump : public SIG::CDataValueVisitor {
public:
    static std::string Of(SIG::CDataValue* value) {
        CAsn1Dump dump;
        if (value == nullptr) return "-";
        value->OnVisit(&dump);
        return dump.m_text;
    }

    bool OnNullValue() override { return Put("NULL"); }
    bool OnBooleanValue(bool value) override { return Put(value ? "TRUE" : "FALSE"); }
    bool OnIntegerValue(int id, int value) override {
        return Put("INT[" + std::to_string(id) + "](" + std::to_string(value) + ")");
    }
    bool OnStringValue(int iFlags, int id, const void* data, std::size_t size) override {
        return Put("STR[" + std::to_string(iFlags) + "," + std::to_string(id) + "](" + Hex(data, size) + ")");
    }
    bool OnBitStringValue(const void* data, std::size_t size) override {
        return Put("BITS(" + Hex(data, size) + ")");
    }
    bool OnOctetStringValue(const void* data, std::size_t size) override {
        return Put("OCTETS(" + Hex(data, size) + ")");
    }
    bool OnObjectIdentifier(const std::uint64_t* arcs, int count) override {
        if (count < 0) return Put("OID(!)");
        std::string text = "OID(";
        for (int i = 0; i < count; ++i) text += (i != 0 ? "." : "") + std::to_string(arcs[i]);
        return Put(text + ")");
    }
    bool OnStructValue(int iFlags, int id, SIG::TChildren& children) override {
        return Children("S[" + std::to_string(iFlags) + "," + std::to_string(id) + "]", children);
    }
    bool OnSequence(SIG::TChildren& children) override { return Children("SEQ", children); }
    bool OnSet(int iFlags, int id, SIG::TChildren& children) override {
        return Children("SET[" + std::to_string(iFlags) + "," + std::to_string(id) + "]", children);
    }
    bool OnEncodedValue(const void* data, std::size_t size) override {
        return Put("ENC(" + Hex(data, size) + ")");
    }

private:
    bool Put(const std::string& text) {
        m_text += text;
        return true;
    }
    bool Children(const std::string& head, SIG::TChildren& children) {
        m_text += head + "{";
        for (int i = 0; i < children.size(); ++i) m_text += (i != 0 ? "," : "") + Of(children[i]);
        return Put("}");
    }
    static std::string Hex(const void* data, std::size_t size) {
        std::string text;
        char digits[3];
        for (std::size_t i = 0; i < size; ++i) {
            std::snprintf(digits, sizeof digits, "%02X", static_cast<const unsigned char*>(data)[i]);
            text += digits;
        }
        return text;
    }

    std::string m_text;
};

inline int FuzzAsn1(const std::uint8_t* data, std::size_t size) {
    SIG::CScanner scanner;
    const auto* after = static_cast<const std::uint8_t*>(scanner.SkipValue(data, size));
    if (after != nullptr && (after < data || after > data + size)) std::abort();

    SIG::CMessage message(data, size);
    const CObjectPtr<SIG::CDataValue> tree = message.Decode();
    if (tree == nullptr) return 0;
    if (message.GetPosition() < 0 || static_cast<std::size_t>(message.GetPosition()) > size) std::abort();
    const std::string dump = CAsn1Dump::Of(tree);
    SIG::CMessage der(0);
    if (!der.Encode(tree)) {
        // Only an identifier beyond the arcs cannot be written.
        if (dump.find("OID(!)") == std::string::npos) std::abort();
        return 0;
    }
    if (der.GetLength() != der.GetBufferSize()) std::abort();
    // A universal value of tag number 0 written back reads as end-of-contents.
    if (dump.find("STR[0,0]") != std::string::npos) return 0;
    const CObjectPtr<SIG::CDataValue> again = der.Decode();
    if (CAsn1Dump::Of(again) != dump) std::abort();
    return 0;
}

}  // namespace ZAZ::Fuzzing
