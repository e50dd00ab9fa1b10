// Cross-reference streams: the binary form of a revision's cross-reference
// section, a stream whose dictionary also serves as the revision's trailer.
//
// Each entry is three big-endian fields of the widths in W: the type (1 when
// W[0] is 0), then for a free entry the next free number and the generation,
// for an entry in use its byte position and generation, for a compressed
// entry the number of its object stream and its index there. Index lists the
// subsections (first number, count); without it the stream covers 0 to Size.
#pragma once

#include <array>
#include <vector>

#include "zidive/object/pdfobject.h"

namespace ZAZ {
class CBufferedOutputStream;
}

namespace PDF {

class CXRefTable;

class CXRefStream {
public:
    // Numbers above this are skipped: no reference can name them, and a
    // table reaching them would allocate its block index for billions of
    // numbers that a short stream cannot describe.
    static constexpr long long kMaxObjectNumber = 8388607;
    // Generations beyond this are not real ones; a negative generation would
    // turn the object into one without a cross-reference identity.
    static constexpr long long kMaxGeneration = 65535;

    // object: the numbered object of the stream, kept for the call.
    explicit CXRefStream(const CObjectPtr& object) : m_object(object) {}

    // Adds the stream's entries to table, replacing those of the same
    // numbers. False when Size is missing or 0, when the data cannot be
    // decoded or end before the first entry; entries read before a failure
    // stay in the table.
    bool LoadXRefTable(CXRefTable& table);

    // Writing: entries as rows of three big-endian fields, each row predicted
    // from the one above (PNG Up), to be decoded with these parameters.
    static constexpr int kPredictor = 12;
    static constexpr int kPngUpTag = 2;
    struct CWriteEntry {
        int type;
        unsigned long long second;
        unsigned long long third;
    };
    using TWidths = std::array<int, 3>;
    // The smallest widths that hold every field: one byte for the type, and
    // at least one for each other field.
    static TWidths GetWriteWidths(const std::vector<CWriteEntry>& entries);
    // The rows of entries, each a tag and its differences to the row above.
    static void WriteEntries(ZAZ::CBufferedOutputStream& out, const TWidths& widths,
                             const std::vector<CWriteEntry>& entries);

private:
    CObjectPtr m_object;
};

}  // namespace PDF
