#include "file/pdfxrefstream.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"
#include "zidive/file/pdfxref.h"

namespace PDF {

namespace {

constexpr unsigned long kReadBufferSize = 8192;

struct CEntryFields {
    unsigned long long type;
    unsigned long long second;
    unsigned long long third;
};

class CEntryReader {
public:
    CEntryReader(const CObjectPtr& widths, IByteStream* data)
        : m_input(new ZAZ::CBufferedInputStream(CByteStreamPtr(data), true, kReadBufferSize)) {
        for (int field = 0; field < 3; ++field) {
            // W that is no array, and its missing elements, read as 0.
            const CObjectPtr width = widths != nullptr ? widths->GetAt(field) : CObjectPtr();
            m_widths[field] = std::max(IntegerOf(width), 0);
        }
    }

    // False when the data end inside the entry. Entries without any width
    // take no data, so the data hold none of them: reading them would never
    // end.
    bool Read(CEntryFields& fields) {
        if (m_widths[0] == 0 && m_widths[1] == 0 && m_widths[2] == 0) return false;
        fields.type = 1;
        return (m_widths[0] == 0 || ReadField(m_widths[0], fields.type)) &&
               ReadField(m_widths[1], fields.second) && ReadField(m_widths[2], fields.third);
    }

private:
    // Big-endian; of a field wider than 8 bytes only the last 8 count.
    bool ReadField(int width, unsigned long long& value) {
        value = 0;
        for (int byte = 0; byte < width; ++byte) {
            const int c = m_input->ReadChar();
            if (c < 0) return false;
            value = value << 8 | static_cast<unsigned>(c);
        }
        return true;
    }

    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_input;
    std::array<int, 3> m_widths{};
};

void AddEntry(CXRefTable& table, int number, const CEntryFields& fields) {
    switch (fields.type) {
        case 0:
            table.AddFreeEntry(number, static_cast<int>(fields.third), static_cast<int>(fields.second));
            break;
        case 1:
            if (fields.third > CXRefStream::kMaxGeneration ||
                fields.second > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid entry for object {:d}", number);
                break;
            }
            table.AddNewEntry(number, static_cast<int>(fields.third), static_cast<long long>(fields.second),
                              -1, -1);
            break;
        case 2: {
            // An object stream cannot hold itself (the table ignores such an
            // entry); a negative stream number would read as an entry in use.
            const int stream = static_cast<int>(static_cast<unsigned>(fields.second));
            if (stream < 0) {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid entry for object {:d}", number);
                break;
            }
            table.AddNewEntry(number, 0, 0, stream, static_cast<int>(fields.third));
            break;
        }
        default:
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid object type {:d}", fields.type);
            break;
    }
}

}  // namespace

bool CXRefStream::LoadXRefTable(CXRefTable& table) {
    const int size = IntegerOf(Entry(m_object, "Size"));
    if (size == 0) return false;
    const CByteStreamPtr data = m_object->GetDecodedStream();
    if (data == nullptr || !data->IsValid()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Stream not readable");
        return false;
    }
    CEntryReader reader(Entry(m_object, "W"), data);

    const CObjectPtr index = Entry(m_object, "Index");
    const bool hasIndex = index != nullptr && index->IsArray();
    const int pairs = hasIndex ? index->GetSize() / 2 : 1;
    bool readAny = false;
    for (int pair = 0; pair < pairs; ++pair) {
        long long first = 0, count = size;
        if (hasIndex) {
            const CObjectPtr countEntry = index->GetAt(2 * pair + 1);
            if (countEntry == nullptr) continue;
            first = IntegerOf(index->GetAt(2 * pair));
            count = countEntry->GetIntegerValue();
        }
        // Each entry consumes data, so the data bound the loop however large
        // the count claims to be.
        for (long long k = first; k < first + count; ++k) {
            CEntryFields fields;
            if (!reader.Read(fields)) {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Stream is too short.");
                return readAny;
            }
            readAny = true;
            if (k >= 0 && k <= kMaxObjectNumber) AddEntry(table, static_cast<int>(k), fields);
        }
    }
    return true;
}

namespace {

// The bytes that hold value, at least one.
int BytesFor(unsigned long long value) {
    int bytes = 1;
    while (bytes < 8 && value >> (8 * bytes) != 0) ++bytes;
    return bytes;
}

}  // namespace

CXRefStream::TWidths CXRefStream::GetWriteWidths(const std::vector<CWriteEntry>& entries) {
    unsigned long long second = 0, third = 0;
    for (const CWriteEntry& entry : entries) {
        second = std::max(second, entry.second);
        third = std::max(third, entry.third);
    }
    return {1, BytesFor(second), BytesFor(third)};
}

void CXRefStream::WriteEntries(ZAZ::CBufferedOutputStream& out, const TWidths& widths,
                               const std::vector<CWriteEntry>& entries) {
    const std::size_t columns = static_cast<std::size_t>(widths[0] + widths[1] + widths[2]);
    std::vector<unsigned char> above(columns, 0), row(columns);
    for (const CWriteEntry& entry : entries) {
        const unsigned long long fields[] = {static_cast<unsigned long long>(entry.type), entry.second,
                                             entry.third};
        std::size_t column = 0;
        for (int field = 0; field < 3; ++field)
            for (int shift = 8 * (widths[field] - 1); shift >= 0; shift -= 8)
                row[column++] = static_cast<unsigned char>(fields[field] >> shift & 0xFF);
        // Neighbouring entries differ in few bytes: the differences to the
        // row above are mostly zeros, which compress to almost nothing.
        out.WriteChar(kPngUpTag);
        for (column = 0; column < columns; ++column)
            out.WriteChar(static_cast<unsigned char>(row[column] - above[column]));
        std::swap(row, above);
    }
}

}  // namespace PDF
