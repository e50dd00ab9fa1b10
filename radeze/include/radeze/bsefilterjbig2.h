// JBIG2 filters: the page of an embedded JBIG2 stream (with the optional
// global segments of a JBIG2Globals stream) as 1-bit rows, and 1-bit rows
// coded as an embedded JBIG2 stream.
//
// Rows are packed most significant bit first, each (width + 7) / 8 bytes,
// with 0 black and 1 white as PDF's DeviceGray samples read.
//
// The decoder decodes the whole page when it is constructed (through
// jbig2dec) and then only hands out its rows; a reset delivers the same rows
// again without decoding. Before decoding it refuses a symbol dictionary that
// announces more new symbols than its coded data could hold, or more exported
// symbols than it has; a text region that announces more symbol instances
// than its coded data have bits or it has pixels; a page wider or taller than
// the width and height the parameters give (where positive); a generic or
// refinement region wider or taller than its page (a page of open height is
// as tall as the parameters give). A page that cannot be decoded is reported
// once as 0x8A030015 with the decoder's message (or the refusal's); the
// filter is then invalid and reads nothing.
//
// The encoder accepts whole rows only (a shorter rest is not taken) and writes
// the coded page to its target when its last reference is released. The
// coder's warnings and errors are reported as 0x0A038014 and 0x8A030015.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"

struct _Jbig2Ctx;
struct _Jbig2Image;

namespace ZAZ {

namespace JBIG2 {
struct TDecoderSession;
}

inline constexpr TPDFErrorCode kJBIG2Warning = 0x0A038014;
inline constexpr TPDFErrorCode kJBIG2Error = 0x8A030015;

// Page size and resolution, and the global segments the page refers to.
struct CJBIG2Parameters {
    CJBIG2Parameters() = default;

    CObjectPtr<IByteStream> m_globalSegments;
    // Passed through unchanged by both filters.
    long long m_tag = 0;
    int m_width = 0;
    int m_height = 0;
    // Dots per inch.
    double m_resolutionX = 300.0;
    double m_resolutionY = 300.0;
};

// An error of the JBIG2 coders; "msg" holds the coder's text when one is given.
class CJBIG2Error : public CError {
public:
    CJBIG2Error(TPDFErrorCode code, const char* message);
    CJBIG2Error(const CJBIG2Error&) = default;

    CJBIG2Error* Clone() const override;
};

class CJBIG2DecodeFilter : public CBufferedDecodeFilter {
public:
    // Decodes the page at once; on success the parameters, when given, receive
    // its width and height. A positive width and height given bound the page.
    CJBIG2DecodeFilter(IByteStream* source, CJBIG2Parameters* parameters, IErrorContext* context);
    ~CJBIG2DecodeFilter() override;

    // True when a page was decoded.
    bool OnIsValid() const override;
    // Back to the first row; false when the global segments cannot be reset.
    bool OnReset() override;
    // A whole number of rows.
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

    // The decoder's fatal message is kept for the report (used by the
    // decoder's error callback).
    void NoteFatal(const char* message);

private:
    // Appends a stream's bytes to the coded data; false when they grow too
    // large.
    bool ReadCoded(IByteStream* stream, std::vector<unsigned char>& coded);
    // Hands the coded data to the decoder; false on failure.
    bool FeedDecoder(_Jbig2Ctx* decoder, const std::vector<unsigned char>& coded);
    // Decodes the page into m_session; the failure text, or null on success.
    const char* DecodePage();
    void TakePage(const _Jbig2Image& page);

    CJBIG2Parameters m_parameters;
    unsigned long long m_imageSize = 0;
    unsigned long m_rowLength = 0;
    // The decoder's first fatal message while decoding.
    std::string m_fatalMessage;
    bool m_fatal = false;
    // The decoder's context and the page it decoded, read where the decoder
    // put them for as long as the filter lives: a page may hold 128 MB, of
    // which a reader may want the first rows. Released first, while the
    // members its messages reach still live.
    std::unique_ptr<JBIG2::TDecoderSession> m_session;
};

class CJBIG2EncodeFilter : public CBufferedEncodeFilter {
public:
    // Width, height and resolutions of the image come from the parameters.
    CJBIG2EncodeFilter(IByteStream* target, CJBIG2Parameters* parameters, IErrorContext* context);
    // Codes the page and writes it to the target.
    ~CJBIG2EncodeFilter() override;

    // True while the coder is running.
    bool OnIsValid() const override;
    // A whole number of rows.
    unsigned long OnGetPreferredBufferSize() const override;
    // Takes whole rows; returns the bytes of the rows accepted.
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

    // The coder's messages and output (used by its callbacks).
    void Report(TPDFErrorCode code, const char* message);
    size_t WriteAt(const unsigned char* bytes, size_t offset, size_t size);

private:
    struct TKitState;  // the coder's handle and last result

    void Configure();
    void Finish();

    CJBIG2Parameters m_parameters;
    std::unique_ptr<TKitState> m_kit;
    unsigned long m_rowLength = 0;
    std::unique_ptr<unsigned char[]> m_row;
    long long m_outputOrigin = -1;
};

}  // namespace ZAZ
