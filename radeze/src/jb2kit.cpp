#include "jb2kit.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

using TBytes = std::vector<unsigned char>;

struct TMemory {
    JB2_Callback_Alloc alloc;
    void* allocUser;
    JB2_Callback_Free release;
    void* releaseUser;

    void* Allocate(size_t size) const { return alloc(size, allocUser); }
    void Release(void* block) const {
        if (block) release(block, releaseUser);
    }
};

// Segment types and sizes of the coded page.
constexpr unsigned char kSegmentImmediateLosslessGenericRegion = 39;
constexpr unsigned char kSegmentPageInformation = 48;
constexpr unsigned char kSegmentEndOfPage = 49;
constexpr unsigned char kPageAssociation = 1;
constexpr unsigned char kPageFlagEventuallyLossless = 0x01;
// Generic region flags: arithmetic coding, template 0, no typical prediction.
constexpr unsigned char kGenericRegionFlags = 0x00;
// The nominal adaptive pixels of template 0, (x, y) pairs A1 to A4.
constexpr signed char kNominalAdaptivePixels[8] = {3, -1, -3, -1, 2, -2, -2, -2};

// The probability estimation table of the arithmetic coder: Qe, next index
// after an MPS, next index after an LPS, whether an LPS switches the MPS.
struct TQeEntry {
    unsigned int qe;
    unsigned char nextMps;
    unsigned char nextLps;
    unsigned char switchMps;
};

constexpr TQeEntry kQeTable[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

// The MQ arithmetic encoder with one adaptive state per context.
class CMQEncoder {
public:
    CMQEncoder(TBytes& out, size_t contexts) : m_out(out), m_index(contexts, 0), m_mps(contexts, 0) {
        // The byte before the first one only absorbs carries and is dropped.
        m_start = m_out.size();
        m_out.push_back(0);
    }

    void Encode(size_t context, int bit) {
        unsigned char& index = m_index[context];
        unsigned char& mps = m_mps[context];
        const TQeEntry& entry = kQeTable[index];
        m_a -= entry.qe;
        if (bit == mps) {
            if (m_a & 0x8000) {
                m_c += entry.qe;
                return;
            }
            if (m_a < entry.qe)
                m_a = entry.qe;
            else
                m_c += entry.qe;
            index = entry.nextMps;
        } else {
            if (m_a < entry.qe)
                m_c += entry.qe;
            else
                m_a = entry.qe;
            if (entry.switchMps) mps = static_cast<unsigned char>(1 - mps);
            index = entry.nextLps;
        }
        Renormalise();
    }

    // Ends the code with the 0xFF 0xAC marker and drops the carry byte.
    void Flush() {
        const unsigned int limit = m_c + m_a;
        m_c |= 0xFFFF;
        if (m_c >= limit) m_c -= 0x8000;
        m_c <<= m_ct;
        ByteOut();
        m_c <<= m_ct;
        ByteOut();
        if (m_out.back() != 0xFF) m_out.push_back(0xFF);
        m_out.push_back(0xAC);
        m_out.erase(m_out.begin() + static_cast<std::ptrdiff_t>(m_start));
    }

private:
    void Renormalise() {
        do {
            m_a <<= 1;
            m_c <<= 1;
            if (--m_ct == 0) ByteOut();
        } while ((m_a & 0x8000) == 0);
    }

    void ByteOut() {
        unsigned char& last = m_out.back();
        if (last != 0xFF && m_c >= 0x8000000) {
            ++last;
            m_c &= 0x7FFFFFF;
        }
        if (m_out.back() == 0xFF) {
            // A byte after 0xFF carries 7 bits so that no marker appears.
            m_out.push_back(static_cast<unsigned char>(m_c >> 20));
            m_c &= 0xFFFFF;
            m_ct = 7;
        } else {
            m_out.push_back(static_cast<unsigned char>(m_c >> 19));
            m_c &= 0x7FFFF;
            m_ct = 8;
        }
    }

    TBytes& m_out;
    size_t m_start;
    std::vector<unsigned char> m_index;
    std::vector<unsigned char> m_mps;
    unsigned int m_a = 0x8000;
    unsigned int m_c = 0;
    int m_ct = 12;
};

// Rows of a packed page, reading white outside it.
class CPageRows {
public:
    CPageRows(const unsigned char* page, uint32_t width, uint32_t height, size_t rowBytes)
        : m_page(page), m_width(width), m_height(height), m_rowBytes(rowBytes) {}

    int Pixel(long long y, long long x) const {
        if (y < 0 || x < 0 || x >= m_width || y >= m_height) return 0;
        const unsigned char byte = m_page[static_cast<size_t>(y) * m_rowBytes + static_cast<size_t>(x >> 3)];
        return (byte >> (7 - (x & 7))) & 1;
    }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }

private:
    const unsigned char* m_page;
    long long m_width;
    long long m_height;
    size_t m_rowBytes;
};

// Template 0 codes each pixel in the context of 4 pixels to its left, 7 in
// the row above (x-3 .. x+3, the outer two being A2 and A1) and 5 two rows up
// (x-2 .. x+2, the outer two being A4 and A3). The three windows shift along
// the row; any one-to-one packing of them into 16 bits is a valid numbering.
void CodeGenericRegion(const CPageRows& rows, TBytes& out) {
    CMQEncoder coder(out, 1u << 16);
    for (long long y = 0; y < rows.Height(); ++y) {
        unsigned int twoUp = 0, oneUp = 0, current = 0;
        for (long long x = -2; x <= 2; ++x) twoUp = (twoUp << 1) | rows.Pixel(y - 2, x);
        for (long long x = -3; x <= 3; ++x) oneUp = (oneUp << 1) | rows.Pixel(y - 1, x);
        for (long long x = 0; x < rows.Width(); ++x) {
            const int pixel = rows.Pixel(y, x);
            coder.Encode(current | (oneUp << 4) | (twoUp << 11), pixel);
            current = ((current << 1) | pixel) & 0xF;
            oneUp = ((oneUp << 1) | rows.Pixel(y - 1, x + 4)) & 0x7F;
            twoUp = ((twoUp << 1) | rows.Pixel(y - 2, x + 3)) & 0x1F;
        }
    }
    coder.Flush();
}

void PutUint32(TBytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// A segment header with no referred-to segments and a one-byte page
// association, followed by the segment's data.
void PutSegment(TBytes& out, uint32_t number, unsigned char type, const TBytes& data) {
    PutUint32(out, number);
    out.push_back(type);
    out.push_back(0);
    out.push_back(kPageAssociation);
    PutUint32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

struct JB2_Compress_Context {
    TMemory memory;
    JB2_Callback_Message message;
    void* messageUser;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t resolutionX = 0;
    uint32_t resolutionY = 0;
    unsigned char* page = nullptr;
    size_t rowBytes = 0;
    uint32_t rowsGiven = 0;

    void Tell(const char* text, long level) const {
        if (message) message(text, level, messageUser);
    }
    JB2_Error Fail(JB2_Error code, const char* text) const {
        Tell(text, cJB2_Message_Error);
        return code;
    }
};

struct JB2_Document_Context {
    TMemory memory;
    TBytes segments;
};

namespace {

JB2_Error AllocatePage(JB2_Compress_Context& context) {
    if (context.width == 0 || context.height == 0)
        return context.Fail(cJB2_Error_Invalid_State, "The page size has not been set.");
    context.rowBytes = (static_cast<size_t>(context.width) + 7) / 8;
    const size_t size = context.rowBytes * context.height;
    context.page = static_cast<unsigned char*>(context.memory.Allocate(size));
    if (!context.page) return context.Fail(cJB2_Error_Failure_Malloc, "Not enough memory for the page.");
    std::memset(context.page, 0, size);
    return cJB2_Error_OK;
}

TBytes PageInformation(const JB2_Compress_Context& context) {
    TBytes data;
    PutUint32(data, context.width);
    PutUint32(data, context.height);
    PutUint32(data, context.resolutionX);
    PutUint32(data, context.resolutionY);
    data.push_back(kPageFlagEventuallyLossless);
    data.push_back(0);  // not striped
    data.push_back(0);
    return data;
}

TBytes GenericRegion(const JB2_Compress_Context& context) {
    TBytes data;
    PutUint32(data, context.width);
    PutUint32(data, context.height);
    PutUint32(data, 0);  // x and y of the region on the page
    PutUint32(data, 0);
    data.push_back(0);  // combined with the page by OR
    data.push_back(kGenericRegionFlags);
    for (const signed char offset : kNominalAdaptivePixels)
        data.push_back(static_cast<unsigned char>(offset));
    CodeGenericRegion(CPageRows(context.page, context.width, context.height, context.rowBytes), data);
    return data;
}

TBytes CodePage(const JB2_Compress_Context& context) {
    TBytes out;
    PutSegment(out, 0, kSegmentPageInformation, PageInformation(context));
    PutSegment(out, 1, kSegmentImmediateLosslessGenericRegion, GenericRegion(context));
    PutSegment(out, 2, kSegmentEndOfPage, {});
    return out;
}

JB2_Error FinishCompression(JB2_Compress_Context& context, JB2_Handle_Document* document) {
    if (!context.page) {
        if (const JB2_Error result = AllocatePage(context); result != cJB2_Error_OK) return result;
    }
    void* block = context.memory.Allocate(sizeof(JB2_Document_Context));
    if (!block) return context.Fail(cJB2_Error_Failure_Malloc, "Not enough memory for the document.");
    try {
        *document = new (block) JB2_Document_Context{context.memory, CodePage(context)};
    } catch (const std::bad_alloc&) {
        context.memory.Release(block);
        return context.Fail(cJB2_Error_Failure_Malloc, "Not enough memory for the coded page.");
    }
    return cJB2_Error_OK;
}

}  // namespace

JB2_Error JB2_Compress_Start(JB2_Handle_Compress* handle, JB2_Callback_Alloc alloc, void* allocUser,
                             JB2_Callback_Free release, void* releaseUser, JB2_Callback_Message message,
                             void* messageUser) {
    if (!handle) return cJB2_Error_Invalid_Pointer;
    *handle = nullptr;
    if (!alloc || !release) return cJB2_Error_Invalid_Pointer;
    const TMemory memory{alloc, allocUser, release, releaseUser};
    void* block = memory.Allocate(sizeof(JB2_Compress_Context));
    if (!block) return cJB2_Error_Failure_Malloc;
    *handle = new (block) JB2_Compress_Context{memory, message, messageUser};
    return cJB2_Error_OK;
}

JB2_Error JB2_Compress_Set_Property(JB2_Handle_Compress handle, unsigned long property, long long value) {
    if (!handle) return cJB2_Error_Invalid_Pointer;
    uint32_t* target = nullptr;
    switch (property) {
        case cJB2_Prop_Page_Width:
            target = &handle->width;
            break;
        case cJB2_Prop_Page_Height:
            target = &handle->height;
            break;
        case cJB2_Prop_Page_Resolution_X:
            target = &handle->resolutionX;
            break;
        case cJB2_Prop_Page_Resolution_Y:
            target = &handle->resolutionY;
            break;
        case cJB2_Prop_Symbol_Threshold:
        case cJB2_Prop_Symbol_Refinement:
        case cJB2_Prop_Symbol_Refinement_Template:
        case cJB2_Prop_Text_Region:
        case cJB2_Prop_Text_Region_Strip:
        case cJB2_Prop_Generic_Template:
            return cJB2_Error_OK;
        default:
            return handle->Fail(cJB2_Error_Invalid_Parameter, "Unknown property.");
    }
    if (handle->page)
        return handle->Fail(cJB2_Error_Invalid_State, "The page cannot change after the first row.");
    if (value < 0 || value > UINT32_MAX)
        return handle->Fail(cJB2_Error_Invalid_Parameter, "Property value out of range.");
    *target = static_cast<uint32_t>(value);
    return cJB2_Error_OK;
}

JB2_Error JB2_Compress_Line(JB2_Handle_Compress handle, const unsigned char* row) {
    if (!handle || !row) return cJB2_Error_Invalid_Pointer;
    if (!handle->page) {
        if (const JB2_Error result = AllocatePage(*handle); result != cJB2_Error_OK) return result;
    }
    if (handle->rowsGiven >= handle->height)
        return handle->Fail(cJB2_Error_Invalid_State, "More rows than the page height.");
    std::memcpy(handle->page + handle->rowsGiven++ * handle->rowBytes, row, handle->rowBytes);
    return cJB2_Error_OK;
}

JB2_Error JB2_Compress_End(JB2_Handle_Compress* handle, JB2_Handle_Document* document) {
    if (!handle || !*handle || !document) return cJB2_Error_Invalid_Pointer;
    *document = nullptr;
    JB2_Compress_Context* context = *handle;
    const JB2_Error result = FinishCompression(*context, document);
    const TMemory memory = context->memory;
    memory.Release(context->page);
    context->~JB2_Compress_Context();
    memory.Release(context);
    *handle = nullptr;
    return result;
}

JB2_Error JB2_Document_Export_Document(JB2_Handle_Document document, JB2_Callback_Write write, void* user,
                                       long organisation) {
    if (!document || !write) return cJB2_Error_Invalid_Pointer;
    if (organisation != cJB2_Export_Embedded) return cJB2_Error_Unsupported;
    const size_t size = document->segments.size();
    return write(document->segments.data(), 0, size, user) == size ? cJB2_Error_OK : cJB2_Error_Missing_Data;
}

JB2_Error JB2_Document_End(JB2_Handle_Document* document) {
    if (!document || !*document) return cJB2_Error_Invalid_Pointer;
    const TMemory memory = (*document)->memory;
    (*document)->~JB2_Document_Context();
    memory.Release(*document);
    *document = nullptr;
    return cJB2_Error_OK;
}
