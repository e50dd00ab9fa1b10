// The content path through the C interface that c_api_content_fuzzer feeds:
// each input byte picks a call on a path, a stroke, a fill or a content
// generator of a created page, whose numbers are the next eight bytes as a
// double (so NaN, infinities and extreme values come too); then the
// generator closes, the page is appended, the document written and opened
// again. The calls may only give codes 0, 1 and 3 (anything else aborts);
// anything the sanitizers see aborts too.
//
// Text comes too: a call makes a font of a document from the bytes that
// follow it (the seeds carry small font files), embedded or not, and lays
// text out with it in a text generator, changing its state, measuring and
// showing strings of input units, and painting or clipping with the text.
// Besides 0 and 3 these calls may give 15 (no font in the bytes) and 10 (a
// character the font cannot show).
//
// Images come the same way: a call makes an image or an image mask from the
// bytes that follow it (the seeds carry small image files) and paints it; an
// image's samples are then read, written back and redacted. Besides 0 and 3
// these calls may give 15 (no image in the bytes), 16 (samples cut short)
// and 10 (a redaction refused).
//
// Groups come too: a call makes a group of an input size holding the path,
// sets its isolation or knockout, and paints it onto the page at an input
// rectangle or none, with an input blend mode and alpha; it may give 2 for
// attributes refused after painting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Calls made from one input: the content stays small enough to write and
// read back in a few milliseconds.
constexpr std::size_t kFuzzedCalls = 2048;

class CContentInput {
public:
    CContentInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool AtEnd() const { return m_at >= m_size; }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    double Number() {
        double value = 0;
        if (m_size - m_at >= sizeof value) {
            std::memcpy(&value, m_data + m_at, sizeof value);
            m_at += sizeof value;
        } else {
            m_at = m_size;
        }
        return value;
    }
    TQlxGeomReal_Point Point() { return {Number(), Number()}; }
    TQlxGeomReal_Rectangle Rectangle() { return {Number(), Number(), Number(), Number()}; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

inline void CheckContentCode() {
    const TQlx_ErrorCode code = Qlx_GetLastError();
    if (code != QLX_ERROR_SUCCESS && code != QLX_ERROR_NOT_SUPPORTED && code != QLX_ERROR_ILLEGAL_ARGUMENT)
        std::abort();
}

struct CContentTools {
    TQlxPdfContent_PathGenerator* path;
    TQlxPdfContent_Path* built;
    TQlxPdfContent_Stroke* stroke;
    TQlxPdfContent_Fill* fill;
    TQlxPdfContent_ContentGenerator* generator;
    TQlxPdf_Document* document;
    TQlxPdfContent_Paint* paint;
    // Made by the first font the input gives.
    TQlxPdfContent_Text* text = nullptr;
    TQlxPdfContent_TextGenerator* writer = nullptr;
};

inline void CheckTextCode() {
    const TQlx_ErrorCode code = Qlx_GetLastError();
    if (code != QLX_ERROR_SUCCESS && code != QLX_ERROR_ILLEGAL_ARGUMENT && code != QLX_ERROR_GENERIC &&
        code != QLX_ERROR_UNKNOWN_FORMAT)
        std::abort();
}

// Frees the bytes of a file once the library is done with them.
inline void ReleaseFileBytes(void* handle) {
    TQlxSys_StreamDescriptor memory = {};
    memory.handle = handle;
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

// The file of the next bytes (a 16-bit length, then the file) in a memory
// stream freed when the library releases it; false when none can be made.
inline bool FileBytes(CContentInput& in, TQlxSys_StreamDescriptor& bytes) {
    std::size_t length = in.Byte();
    length |= static_cast<std::size_t>(in.Byte()) << 8;
    if (!QlxSys_MemoryStreamDescriptor_Create(&bytes)) return false;
    bytes.release = ReleaseFileBytes;
    for (; length > 0 && !in.AtEnd(); --length) {
        const std::uint8_t byte = in.Byte();
        QlxSys_StreamDescriptor_Write(&bytes, &byte, 1);
    }
    return true;
}

// A font of the next bytes, which the writer takes, starting on the text
// when it is the first.
inline void MakeFont(CContentInput& in, CContentTools& t) {
    const bool embedded = (in.Byte() & 1) != 0;
    TQlxSys_StreamDescriptor bytes;
    if (!FileBytes(in, bytes)) return;
    TQlxPdfContent_Font* font = QlxPdfContent_Font_Create(t.document, &bytes, embedded);
    CheckTextCode();
    if (font == nullptr) return;
    if (t.writer == nullptr) {
        t.text = QlxPdfContent_Text_Create(t.document);
        t.writer = QlxPdfContent_TextGenerator_New(t.text, font, 12, nullptr);
        if (t.writer == nullptr) std::abort();
    } else if (!QlxPdfContent_TextGenerator_SetFont(t.writer, font)) {
        std::abort();
    }
    Qlx_Release(font);
}

// A string of up to 32 input units, which may be any UTF-16 unit but 0.
inline void ShowOrMeasure(CContentInput& in, CContentTools& t) {
    unsigned short units[33];
    const std::uint8_t how = in.Byte();
    std::size_t count = in.Byte() % 33;
    for (std::size_t i = 0; i < count; ++i) {
        units[i] = static_cast<unsigned short>(in.Byte() | (in.Byte() << 8));
        if (units[i] == 0) count = i;
    }
    units[count] = 0;
    if (how % 3 == 0) QlxPdfContent_TextGenerator_ShowW(t.writer, units);
    if (how % 3 == 1) QlxPdfContent_TextGenerator_ShowLineW(t.writer, units);
    // Negative spacing and scaling measure negative.
    if (how % 3 == 2) QlxPdfContent_TextGenerator_GetWidthW(t.writer, units);
}

// A change of the text state, or a painting of the text.
inline void ChangeOrPaint(CContentInput& in, CContentTools& t, const TQlxGeomReal_Point& p) {
    switch (in.Byte() % 12) {
        case 0:
            QlxPdfContent_TextGenerator_SetFontSize(t.writer, p.x);
            break;
        case 1:
            QlxPdfContent_TextGenerator_SetCharacterSpacing(t.writer, p.x);
            break;
        case 2:
            QlxPdfContent_TextGenerator_SetWordSpacing(t.writer, p.x);
            break;
        case 3:
            QlxPdfContent_TextGenerator_SetHorizontalScaling(t.writer, p.x);
            break;
        case 4:
            QlxPdfContent_TextGenerator_SetLeading(t.writer, p.x);
            break;
        case 5:
            QlxPdfContent_TextGenerator_SetRise(t.writer, p.x);
            break;
        case 6:
            QlxPdfContent_TextGenerator_MoveTo(t.writer, &p);
            break;
        case 7:
            QlxPdfContent_TextGenerator_SetFill(t.writer, (in.Byte() & 1) != 0 ? t.paint : nullptr);
            break;
        case 8:
            QlxPdfContent_TextGenerator_SetStroke(t.writer, (in.Byte() & 1) != 0 ? t.stroke : nullptr);
            break;
        case 9:
            QlxPdfContent_ContentGenerator_ClipWithText(t.generator, t.text);
            break;
        default:
            QlxPdfContent_ContentGenerator_PaintText(t.generator, t.text);
            break;
    }
}

// A text call, once a font has been made for all but the font's.
inline void CallText(CContentInput& in, CContentTools& t, std::uint8_t call, const TQlxGeomReal_Point& p) {
    if (call == 16)
        MakeFont(in, t);
    else if (t.writer != nullptr && call == 17)
        ShowOrMeasure(in, t);
    else if (t.writer != nullptr)
        ChangeOrPaint(in, t, p);
    CheckTextCode();
}

inline void CheckImageCode() {
    const TQlx_ErrorCode code = Qlx_GetLastError();
    if (code != QLX_ERROR_SUCCESS && code != QLX_ERROR_ILLEGAL_ARGUMENT && code != QLX_ERROR_GENERIC &&
        code != QLX_ERROR_UNKNOWN_FORMAT && code != QLX_ERROR_CORRUPT)
        std::abort();
}

// The samples of an image that are read and written back: an image of the
// input may claim far more, which the library refuses only above 1 GiB.
constexpr std::int64_t kMaxFuzzedSamples = std::int64_t{1} << 22;

// The samples of the image read, written back, and a rectangle redacted.
inline void ExchangeSamples(CContentInput& in, TQlxPdfContent_Image* image) {
    const std::int64_t count = QlxPdfContent_Image_GetSamples(image, nullptr, 0);
    CheckImageCode();
    if (count > 0 && count <= kMaxFuzzedSamples) {
        std::vector<unsigned char> samples(static_cast<std::size_t>(count));
        const std::int64_t read = QlxPdfContent_Image_GetSamples(image, samples.data(), samples.size());
        CheckImageCode();
        if (read > count) std::abort();
        QlxPdfContent_Image_SetSamples(image, samples.data(), samples.size());
        CheckImageCode();
    }
    const TQlxGeomReal_Rectangle r = in.Rectangle();
    QlxPdfContent_Image_Redact(image, &r);
    CheckImageCode();
}

// An image, or a mask painted in the paint, of the next bytes, painted into
// a rectangle from the point.
inline void MakeImage(CContentInput& in, CContentTools& t, const TQlxGeomReal_Point& p) {
    const bool mask = (in.Byte() & 1) != 0;
    TQlxSys_StreamDescriptor bytes;
    if (!FileBytes(in, bytes)) return;
    const TQlxGeomReal_Rectangle target = {p.x, p.y, in.Number(), in.Number()};
    if (mask) {
        TQlxPdfContent_ImageMask* stencil = QlxPdfContent_ImageMask_Create(t.document, &bytes);
        CheckImageCode();
        if (stencil != nullptr)
            QlxPdfContent_ContentGenerator_PaintImageMask(t.generator, stencil, &target, t.paint);
        Qlx_Release(stencil);
    } else {
        TQlxPdfContent_Image* image = QlxPdfContent_Image_Create(t.document, &bytes);
        CheckImageCode();
        if (image != nullptr) {
            QlxPdfContent_ContentGenerator_PaintImage(t.generator, image, &target);
            CheckImageCode();
            ExchangeSamples(in, image);
        }
        Qlx_Release(image);
    }
    CheckImageCode();
}

inline void CheckGroupCode() {
    if (Qlx_GetLastError() == QLX_ERROR_ILLEGAL_STATE) return;
    CheckContentCode();
}

// A group of an input size, zero and negative sizes among them, with the
// path, painted onto the page.
inline void CallGroup(CContentInput& in, CContentTools& t) {
    const std::uint8_t how = in.Byte();
    const TQlxGeomReal_Size size = {static_cast<std::int8_t>(in.Byte()) * 8.0,
                                    static_cast<std::int8_t>(in.Byte()) * 8.0};
    TQlxPdfContent_Group* group = QlxPdfContent_Group_Create(t.document, &size);
    if (group == nullptr) std::abort();
    TQlxPdfContent_Content* content = QlxPdfContent_Group_GetContent(group);
    TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(content, false);
    if (generator == nullptr) std::abort();
    QlxPdfContent_ContentGenerator_PaintPath(generator, t.built, t.fill, (how & 1) != 0 ? t.stroke : nullptr);
    CheckContentCode();
    if ((how & 2) != 0 && !QlxPdfContent_Group_SetIsolated(group, true)) std::abort();
    if ((how & 4) != 0 && !QlxPdfContent_Group_SetKnockout(group, true)) std::abort();
    if (!QlxPdfContent_ContentGenerator_Close(generator)) std::abort();
    TQlxPdfContent_Transparency* transparency = QlxPdfContent_Transparency_New(in.Byte() / 255.0);
    QlxPdfContent_Transparency_SetBlendMode(transparency, in.Byte() % 16);
    const TQlxGeomReal_Rectangle target = in.Rectangle();
    QlxPdfContent_ContentGenerator_PaintGroup(t.generator, group, (how & 8) != 0 ? &target : nullptr,
                                              (how & 16) != 0 ? transparency : nullptr);
    CheckContentCode();
    if ((how & 32) != 0) QlxPdfContent_Group_SetKnockout(group, false);
    CheckGroupCode();
    // A read leaves code 0 for the calls after this one, which may write
    // none of their own.
    QlxPdfContent_Group_GetKnockout(group);
    for (void* handle :
         {static_cast<void*>(transparency), static_cast<void*>(content), static_cast<void*>(group)})
        Qlx_Release(handle);
}

// One call chosen by the input.
inline void Call(CContentInput& in, CContentTools& t) {
    const TQlxGeomReal_Point p = in.Point();
    const std::uint8_t call = in.Byte() % 21;
    if (call == 19) return MakeImage(in, t, p);
    if (call == 20) return CallGroup(in, t);
    if (call >= 16) return CallText(in, t, call, p);
    switch (call) {
        case 0:
            QlxPdfContent_PathGenerator_MoveTo(t.path, &p);
            break;
        case 1:
            QlxPdfContent_PathGenerator_LineTo(t.path, &p);
            break;
        case 2: {
            const TQlxGeomReal_Point c2 = in.Point(), end = in.Point();
            QlxPdfContent_PathGenerator_BezierTo(t.path, &p, &c2, &end);
            break;
        }
        case 3:
            QlxPdfContent_PathGenerator_CloseSubpath(t.path);
            break;
        case 4: {
            const TQlxGeomReal_Rectangle r = in.Rectangle();
            QlxPdfContent_PathGenerator_AddRectangle(t.path, &r);
            break;
        }
        case 5:
            QlxPdfContent_PathGenerator_AddCircle(t.path, &p, in.Number());
            break;
        case 6: {
            const TQlxGeomReal_Rectangle r = in.Rectangle();
            QlxPdfContent_PathGenerator_AddEllipse(t.path, &r);
            break;
        }
        case 7: {
            const TQlxGeomReal_Rectangle r = in.Rectangle();
            const double start = in.Number();
            (in.Byte() & 1) != 0 ? QlxPdfContent_PathGenerator_AddPie(t.path, &r, start, in.Number())
                                 : QlxPdfContent_PathGenerator_AddArc(t.path, &r, start, in.Number());
            break;
        }
        case 8: {
            const std::uint8_t which = in.Byte();
            QlxPdfContent_ContentGenerator_PaintPath(t.generator, t.built,
                                                     (which & 1) != 0 ? t.fill : nullptr,
                                                     (which & 2) != 0 ? t.stroke : nullptr);
            break;
        }
        case 9:
            QlxPdfContent_ContentGenerator_ClipWithPath(t.generator, t.built, in.Byte());
            break;
        case 10:
            QlxPdfContent_ContentGenerator_Save(t.generator);
            break;
        case 11:
            QlxPdfContent_ContentGenerator_Restore(t.generator);
            break;
        case 12: {
            const TQlxGeomReal_AffineTransform m = {p.x,         p.y,         in.Number(),
                                                    in.Number(), in.Number(), in.Number()};
            QlxPdfContent_ContentGenerator_Transform(t.generator, &m);
            break;
        }
        case 13:
            QlxPdfContent_Stroke_SetLineWidth(t.stroke, p.x);
            break;
        case 14: {
            const double dashes[] = {p.x, p.y, in.Number()};
            QlxPdfContent_Stroke_SetDashArray(t.stroke, dashes, in.Byte() % 4);
            QlxPdfContent_Stroke_SetDashPhase(t.stroke, in.Number());
            break;
        }
        default:
            QlxPdfContent_Stroke_SetLineCapStyle(t.stroke, in.Byte() % 3);
            QlxPdfContent_Stroke_SetLineJoinStyle(t.stroke, in.Byte() % 3);
            QlxPdfContent_Stroke_SetMiterLimit(t.stroke, p.x);
            QlxPdfContent_Fill_SetInsideRule(t.fill, in.Byte());
            break;
    }
    CheckContentCode();
}

inline int FuzzContent(const std::uint8_t* data, std::size_t size) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return 0;
    TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, nullptr, nullptr);
    const TQlxGeomReal_Size letter = {612, 792};
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &letter);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ColorSpace* rgb = QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, 2);
    const double color[] = {0.2, 0.4, 0.6};
    TQlxPdfContent_Paint* paint = QlxPdfContent_Paint_Create(document, rgb, color, 3, nullptr);
    CContentTools tools;
    tools.built = QlxPdfContent_Path_New();
    tools.path = QlxPdfContent_PathGenerator_New(tools.built);
    tools.stroke = QlxPdfContent_Stroke_New(paint, 1);
    tools.fill = QlxPdfContent_Fill_New(paint);
    tools.document = document;
    tools.paint = paint;
    CContentInput in(data, size);
    tools.generator = QlxPdfContent_ContentGenerator_New(content, (in.Byte() & 1) != 0);
    if (tools.generator == nullptr) std::abort();
    for (std::size_t calls = 0; !in.AtEnd() && calls < kFuzzedCalls; ++calls) Call(in, tools);
    if (tools.writer != nullptr && !QlxPdfContent_TextGenerator_Close(tools.writer)) std::abort();
    if (tools.text != nullptr) Qlx_Release(tools.text);
    if (!QlxPdfContent_ContentGenerator_Close(tools.generator)) std::abort();
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    if (!QlxPdf_PageList_Add(pages, page)) std::abort();
    for (void* handle :
         {static_cast<void*>(pages), static_cast<void*>(tools.fill), static_cast<void*>(tools.stroke),
          static_cast<void*>(tools.path), static_cast<void*>(tools.built), static_cast<void*>(paint),
          static_cast<void*>(rgb), static_cast<void*>(content), static_cast<void*>(page)})
        Qlx_Release(handle);
    if (!QlxPdf_Document_Close(document)) std::abort();
    TQlxPdf_Document* reopened = QlxPdf_Document_OpenW(&memory, nullptr);
    if (reopened == nullptr) std::abort();
    QlxPdf_Document_Close(reopened);
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
