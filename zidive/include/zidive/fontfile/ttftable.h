// The tables of a TrueType or OpenType font and the entries of its table
// directory.
//
// A table keeps its raw bytes as the cache of its serialized form. Reading a
// font fills the bytes and parses them once (OnLoad); whoever changes a
// table's fields drops the bytes (Alloc(0)), and only then does writing
// rebuild them from the fields (OnStore).
//
// Every count and offset in a font may come from an attacker: reads outside a
// table give zeros, writes outside it are dropped, and every array a table
// builds from its data is bounded by the bytes present.
#pragma once

#include <cstdint>

namespace TTF {

class CTTF;

// The big-endian value of a four-character tag, as it stands in the file.
constexpr std::uint32_t MakeTag(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

// The base of every table: its raw bytes with a read/write position and
// big-endian accessors.
class CTable {
public:
    // m_nPos after a read past the end: further reads give 0 silently.
    static constexpr std::uint32_t kPastEnd = 0xFFFFFFFF;

    CTable() = default;
    CTable(const CTable&) = delete;
    CTable& operator=(const CTable&) = delete;
    virtual ~CTable();

    // Rebuild the bytes from the fields, or parse the bytes into the fields.
    // A plain table models nothing: both return false.
    virtual bool OnStore(CTTF* font);
    virtual bool OnLoad(CTTF* font);
    // Whether reading the font leaves the table's bytes in its source, for a
    // table whose reader reads there the parts it needs; OnStore then reads
    // them when the font is written.
    virtual bool StaysInSource() const { return false; }

    // Forgets the data without freeing it, for a block handed to a new owner.
    void Init();
    // Frees the data; position and length 0.
    void Clear();
    // Sets the data length to n. The block holds n rounded up to a multiple of
    // 4 (more when the table grows step by step); bytes from the old length up
    // to that are zeroed, a shrinking table keeps its bytes. The position
    // stays. Throws the out-of-memory error.
    void Alloc(std::uint32_t n);
    // Replaces the data by n bytes that the caller fills at once (a table
    // read): only the padding to a multiple of 4 is zeroed. Throws the
    // out-of-memory error.
    void AllocForRead(std::uint32_t n);

    // Reads at the position and advance; past the end they give 0, reported
    // once until the position is set again.
    int GetByte();
    std::uint16_t GetUShort();
    std::uint32_t GetULong();
    // Writes at the position and advance; past the end the byte is dropped
    // and reported. A table never grows by writing.
    void PutByte(unsigned char byte);
    void PutUShort(std::uint16_t value);
    void PutULong(std::uint32_t value);

    std::uint32_t m_nPos = 0;
    std::uint32_t m_nLength = 0;
    // malloc-family block of at least m_nLength rounded up to 4 bytes; null
    // when empty.
    unsigned char* m_pData = nullptr;
    // Bytes of the block.
    std::uint64_t m_nCapacity = 0;

private:
    // Called before the bytes are freed, resized or handed over, for a table
    // that reads parts of them only when they are asked for.
    virtual void OnReleaseData() {}
};

// One entry of the table directory: the file's table record and the object
// holding the table.
struct CDirectoryEntry {
    // Releases the table's data, deletes the table when owned, and forgets it.
    void Clear();

    std::uint32_t tag = 0;
    std::uint32_t checkSum = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    CTable* m_pObject = nullptr;
    bool m_bOwned = false;
};

}  // namespace TTF
