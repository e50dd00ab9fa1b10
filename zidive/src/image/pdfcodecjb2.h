// The JBIG2 codec: any page of a JBIG2 file (sequential or random-access
// organisation, several pages) read as a 1-bit gray page, and 1-bit gray
// pages written into a new JBIG2 file of sequential organisation. All JBIG2
// coding is the JBIG2 kit's: the codec gives it memory, input, output and
// message callbacks, turns its rows (1 = black) into gray rows (0 = black)
// and back, and carries resolutions (pixels per metre in the file). JBIG2
// data are never passed through: a page always becomes decoded samples.
#pragma once

#include <memory>
#include <vector>

#include "radeze/jb2kit.h"
#include "zidive/image/pdfcodec.h"

namespace PDF {

class CCodecJBIG2 : public CCodec {
public:
    explicit CCodecJBIG2(ZAZ::IErrorContext* errorContext);
    // Finishes a file being written, as Close does.
    ~CCodecJBIG2() override;

    // The kit's handles and the page while a file is open.
    struct TState {
        JB2_Handle_Compress compression = nullptr;
        // The file being read, or the pages written so far.
        JB2_Handle_Document document = nullptr;
        // Reading: the decoded page, height × row size bytes; writing: one row.
        std::vector<unsigned char> buffer;
        bool writing = false;
        // The page being decoded, whose size the kit's rows must have.
        unsigned long width = 0;
        unsigned long height = 0;
        unsigned long long rowSize = 0;
        // Writing: the codec's output and where the file begins in it.
        ZAZ::CBufferedOutputStream* output = nullptr;
        long long origin = 0;
    };

protected:
    // The 8 bytes of the JBIG2 file identification.
    bool OnCanOpen(ZAZ::CBufferedInputStream* stream) override;
    // Reads the file's structure; false when the kit refuses the file.
    bool OnOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnCreate(ZAZ::IBasicStream<unsigned char>* stream) override;
    // Writes the whole file when pages were written; false when nothing was
    // open or the file could not be written.
    bool OnClose() override;
    const char* OnGetName() const override { return "JBIG2"; }
    // Decodes the page whole. False when the kit refuses the page or cannot
    // decode it (reported), and for a page without pixels or beyond the
    // pixel budget, which is refused before anything is allocated.
    bool OnSetPage(int page) override;
    // 1-bit gray pages only.
    bool OnBeginPage() override;
    bool OnEndPage() override;
    bool OnEncode(int row, const unsigned char* data) override;
    bool OnDecode(int row, unsigned char* data) override;

private:
    // Ends the kit's handles and writes the file when pages were written.
    bool Finish();
    // The selected page's rows from the kit into the page buffer.
    bool DecodePage();

    std::unique_ptr<TState> m_state;
};

// The callbacks the codec gives the JBIG2 kit, each with the user pointer
// registered with it.
void* JB2_Callback_Alloc(size_t size, void* user);
// 0, or cJB2_Error_Invalid_Pointer for a null block.
JB2_Error JB2_Callback_Free(void* block, void* user);
// user: the input stream. The bytes read; 0 without stream or buffer or when
// the stream cannot be positioned.
size_t JB2_Callback_Read(unsigned char* buffer, size_t offset, size_t size, void* user);
// user: the codec's state, whose output stream is written from where the file
// began. The bytes written; 0 without stream or data or when the stream
// cannot be positioned.
size_t JB2_Callback_Write(const unsigned char* data, size_t offset, size_t size, void* user);
// user: the codec's state with the page being decoded. Stores the row
// inverted (0 = black); cJB2_Error_Missing_Data without page or row, and
// cJB2_Error_Invalid_Parameter for a row or width that is not the page's.
JB2_Error JB2_Callback_Output(const unsigned char* row, unsigned long index, unsigned long width,
                              unsigned long bitsPerPixel, void* user);
// Logs the kit's message on the "zidive" logger: warnings at information
// level, errors at error level, information not at all; nothing for a null
// or empty text or a null user.
void JB2_Callback_Message(const char* text, long level, void* user);

}  // namespace PDF
