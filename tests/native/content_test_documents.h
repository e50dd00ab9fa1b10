// Created documents for the tests of content through the C interface: one in
// memory or in a file, one with a gray paint, and one with a page, a fill, a
// stroke and a rectangle to draw with.
#ifndef CONTENT_TEST_DOCUMENTS_H
#define CONTENT_TEST_DOCUMENTS_H

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>

#include "calvorin_gantrel_c.h"

namespace content_test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

inline std::string LastMessage() {
    char message[256] = "";
    Qlx_GetLastErrorMessageA(message, sizeof message);
    return message;
}

// A document created for a conformance (0: none), written into memory, or
// into the file at path when one is given, when it closes.
struct CreatedDocument {
    explicit CreatedDocument(TQlxPdf_Conformance conformance = 0, const std::filesystem::path& path = {})
        : inFile(!path.empty()) {
        if (inFile)
            QlxSys_PathStreamDescriptor_CreateA(&stream, path.c_str(), false);
        else
            QlxSys_MemoryStreamDescriptor_Create(&stream);
        document = QlxPdf_Document_Create(&stream, conformance != 0 ? &conformance : nullptr, nullptr);
    }
    CreatedDocument(const CreatedDocument&) = delete;
    CreatedDocument& operator=(const CreatedDocument&) = delete;
    ~CreatedDocument() { Close(); }

    // Closes the document, which writes it, and its stream; whether the
    // document closed.
    bool Close() {
        const bool closed = document != nullptr && QlxPdf_Document_Close(document);
        document = nullptr;
        if (streamOpen && inFile) QlxSys_PathStreamDescriptor_Close(&stream);
        if (streamOpen && !inFile) QlxSys_MemoryStreamDescriptor_Close(&stream);
        streamOpen = false;
        return closed;
    }
    TQlxPdfContent_ColorSpace* Process(TQlxPdfContent_ProcessColorSpaceType type) {
        return QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, type);
    }

    bool inFile;
    bool streamOpen = true;
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document;
};

// A created document with a gray paint of level.
struct PaintedDocument : CreatedDocument {
    explicit PaintedDocument(double level = 0, const std::filesystem::path& path = {})
        : CreatedDocument(0, path) {
        TQlxPdfContent_ColorSpace* gray = Process(1);
        paint = QlxPdfContent_Paint_Create(document, gray, &level, 1, nullptr);
        Qlx_Release(gray);
    }
    ~PaintedDocument() { Qlx_Release(paint); }

    TQlxPdfContent_Paint* paint;
};

// A created document written to a file of its own when it closes, with one
// page of 200 x 100, a fill and a stroke of width 2 in gray 0.5, and a path
// of the rectangle 10 10 60 40.
struct Drawing : PaintedDocument {
    Drawing() : Drawing(NewFile()) {}
    ~Drawing() {
        Release();
        Close();
        std::filesystem::remove(file);
    }

    // Releases the handles the drawing holds of its document.
    void Release() {
        for (void* handle : {static_cast<void*>(fill), static_cast<void*>(stroke), static_cast<void*>(path),
                             static_cast<void*>(content), static_cast<void*>(page)})
            Qlx_Release(handle);
        fill = nullptr, stroke = nullptr, path = nullptr, content = nullptr, page = nullptr;
    }

    std::filesystem::path file;
    TQlxPdf_Page* page;
    TQlxPdfContent_Content* content;
    TQlxPdfContent_Fill* fill;
    TQlxPdfContent_Stroke* stroke;
    TQlxPdfContent_Path* path;

private:
    // Named after the process too, so that shards run at once keep apart.
    static std::filesystem::path NewFile() {
        static int count = 0;
        return std::filesystem::temp_directory_path() /
               ("content_" + std::to_string(getpid()) + "_" + std::to_string(++count) + ".pdf");
    }
    explicit Drawing(const std::filesystem::path& name) : PaintedDocument(0.5, name), file(name) {
        const TQlxGeomReal_Size size = {200, 100};
        page = QlxPdf_Page_Create(document, &size);
        content = QlxPdf_Page_GetContent(page);
        fill = QlxPdfContent_Fill_New(paint);
        stroke = QlxPdfContent_Stroke_New(paint, 2);
        // The fill and the stroke hold copies of it.
        Qlx_Release(paint);
        paint = nullptr;
        path = QlxPdfContent_Path_New();
        TQlxPdfContent_PathGenerator* builder = QlxPdfContent_PathGenerator_New(path);
        const TQlxGeomReal_Rectangle box = {10, 10, 60, 40};
        QlxPdfContent_PathGenerator_AddRectangle(builder, &box);
        QlxPdfContent_PathGenerator_Close(builder);
    }
};

}  // namespace content_test

#endif
