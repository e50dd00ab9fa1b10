// CMap encodings of composite fonts: character codes of one or more bytes to
// CIDs, and CIDs to Unicode through the character collection the CMap names.
// A predefined CMap comes from the built-in tables; an embedded one is read
// from a CMap stream and may build on a predefined or another embedded CMap.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "radeze/bseerrorcontext.h"
#include "radeze/bsestream.h"
#include "zidive/font/pdftounicode.h"

namespace PDF {

class CCMapEncoding : public CEncoding {
public:
    using IToUnicode::Encode;

    bool HasUnicodes() const override;
    unsigned long GetUnicodes(unsigned short cid, unsigned short* out, unsigned long size) const override;
    bool GetCIDToUnicodeMap(wchar_t* out, int count) const override;
    void GetUnicodeSubsets(unsigned int* subsets) const override;
    int EncodeEx(unsigned short unicode) const override;

    const char* GetName() const override { return nullptr; }
    void SetOrdering(const char* ordering) override { m_pOrdering = PDF::GetOrdering(ordering); }
    const char* GetOrdering() const override;
    int Encode(const char*) const override { return 0; }
    const char* Decode(int) const override { return nullptr; }
    const char* const* GetEncoding() const override { return nullptr; }
    int GetCIDCount() const override;

    // The number of bytes of the code at the start of text (size bytes, at
    // least 1): by the code-space ranges where the CMap has them, else 1 when
    // the first byte has a one-byte CID range and 2 otherwise. Never more
    // than size.
    virtual int GetCodeSize(const unsigned char* text, int size) const;
    // The CID of a code of three or four bytes (read big-endian); 0xFFFF when
    // the CMap maps none.
    virtual unsigned short GetLongCID(unsigned code, int length) const { return 0xFFFF; }
    // The CID of the code of length bytes (1 to 4) at code; 0xFFFF for none.
    unsigned short GetCID(const unsigned char* code, int length) const;

protected:
    const COrdering* m_pOrdering = nullptr;
};

class CStandardCMapEncoding : public CCMapEncoding {
public:
    static constexpr int kMaxChain = 4;

    // The predefined CMap of a name, Identity-H for a null or unknown name.
    explicit CStandardCMapEncoding(const char* name);
    // Over given predefined CMaps, the named one first.
    CStandardCMapEncoding(const CStandardCMap** cmaps, int count);
    // Null for a null name or a chain with a name that is not predefined.
    static CStandardCMapEncoding* Create(const char* name);

    bool IsIdentity() const override;
    const char* GetName() const override { return m_nCMaps > 0 ? m_cmaps[0]->m_name : "Unknown"; }
    bool IsVertical() const override { return m_nCMaps > 0 && m_cmaps[0]->m_vertical; }
    unsigned short GetCID1(unsigned short code) const override { return FindCID(code, 1); }
    unsigned short GetCID2(unsigned short code) const override { return FindCID(code, 2); }
    int GetCharCode(unsigned short cid, unsigned char* out) const override;
    int GetCodeLength() const override;
    int GetCIDCount() const override;
    // By the code-space ranges of the first CMap of the chain that has them
    // (those of longer codes), else as every CMap.
    int GetCodeSize(const unsigned char* text, int size) const override;
    unsigned short GetLongCID(unsigned code, int length) const override;

    // The predefined CMaps of the chain, the named one first.
    int GetChainLength() const { return m_nCMaps; }
    const CStandardCMap& GetChain(int index) const { return *m_cmaps[index]; }

private:
    unsigned short FindCID(unsigned short code, int length) const;

    const CStandardCMap* m_cmaps[kMaxChain] = {};
    int m_nCMaps = 0;
};

class CEmbeddedCMapEncoding : public CCMapEncoding {
public:
    // Bounds against hostile CMaps: no more entries per table than there are
    // codes, and a few hundred code-space ranges (real CMaps have under ten).
    static constexpr int kMaxRanges = 65536;
    static constexpr int kMaxCodeSpaceRanges = 256;

    // CMaps build on one another through UseCMap entries; real ones go one or
    // two deep, and a longer chain is cut (logged) before it can exhaust the
    // stack.
    static constexpr int kMaxUseCMapDepth = 16;

    // Reads a CMap stream object and its UseCMap entry; depth counts the
    // CMaps that use this one.
    explicit CEmbeddedCMapEncoding(const CObjectPtr& stream, int depth = 0);
    // Built in code from tables of one-byte and two-byte CID and notdef ranges.
    CEmbeddedCMapEncoding(const CCodeRange* cid1, int nCid1, const CCodeRange* cid2, int nCid2,
                          const CCodeRange* notdef1, int nNotdef1, const CCodeRange* notdef2, int nNotdef2,
                          const char* name, bool vertical, const char* ordering);

    // Reads a CMap program; false when the stream is not valid or cannot be
    // rewound. Problems are reported to context and reading goes on.
    bool CMap(ZAZ::IBasicStream<unsigned char>* stream, ZAZ::IErrorContext* context);
    // Codes as hexadecimal texts; a null high code means low alone.
    int AddCIDRange(const char* low, const char* high, unsigned short cid);
    int AddNotdefRange(const char* low, const char* high, unsigned short cid);

    bool IsIdentity() const override;
    const char* GetName() const override { return m_name.c_str(); }
    bool IsVertical() const override { return m_bVertical; }
    unsigned short GetCID1(unsigned short code) const override;
    unsigned short GetCID2(unsigned short code) const override;
    int GetCharCode(unsigned short cid, unsigned char* out) const override;
    int GetCodeLength() const override;
    int GetCIDCount() const override;
    int GetCodeSize(const unsigned char* text, int size) const override;
    unsigned short GetLongCID(unsigned code, int length) const override;

    const char* GetRegistry() const { return m_registry.c_str(); }
    // The Ordering of the program's CIDSystemInfo as it stands; GetOrdering
    // names the character collection it selects ("Identity" for none).
    const char* GetOrderingName() const { return m_ordering.c_str(); }
    int GetSupplement() const { return m_supplement; }
    CCMapEncoding* GetBase() const { return m_base.get(); }
    double GetVersion() const { return m_version; }
    const std::string& GetUseCMapName() const { return m_usecmap; }
    const std::vector<TCodeSpaceRange>& GetCodeSpaceRanges() const { return m_codeSpace; }
    // The CID ranges of one-byte (length 1) or two-byte codes, resolved.
    const CCodeRanges& GetCIDRanges(int length) const { return length == 1 ? m_cid1 : m_cid2; }

private:
    friend class CCMapReader;

    void Resolve();
    int AddRange(const char* low, const char* high, unsigned short cid, bool notdef);

    CCodeRanges m_cid1;
    CCodeRanges m_cid2;
    CCodeRanges m_notdef1;
    CCodeRanges m_notdef2;
    // Codes of three and four bytes, resolved (later entries win) and sorted
    // by length and first code.
    std::vector<CLongCodeRange> m_cidLong;
    std::vector<CLongCodeRange> m_notdefLong;
    bool m_bVertical = false;
    std::string m_name = "Unknown";
    double m_version = 1.0;
    int m_supplement = 0;
    std::string m_registry;
    std::string m_ordering;
    std::string m_usecmap;
    std::unique_ptr<CCMapEncoding> m_base;
    std::vector<TCodeSpaceRange> m_codeSpace;
    mutable bool m_bCountKnown = false;
    mutable int m_nCIDCount = 0;
};

// Parses a hexadecimal code ("<8140>") into out, two digits to a byte and
// four to a unit; the number of bytes, or size after logging when more
// digits follow than fit.
int ConvertCode(const char* text, unsigned short* out, int size);

}  // namespace PDF
