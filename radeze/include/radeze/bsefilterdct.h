// DCTDecode: JPEG data through libjpeg.
//
// CDCTDecodeFilter reads the header at construction, fills the caller's
// CDCTParameters with what it found and then delivers the rows of samples;
// reads and seeks may end inside a row.
// CDCTEncodeFilter takes whole rows described by the parameters and writes
// baseline JPEG data; the data end with the filter's last reference.
//
// libjpeg's errors are reported to the error context as CDCTError (only when
// the context has a handler) and make the filter invalid for good: reads and
// writes give 0. Its warnings are reported as they come, the common damage
// warnings only with the strict flag. Data that end early end as if the image
// ended there: the premature end is reported as a warning and libjpeg
// completes the rows the data lack, so the full height is delivered. Data
// without a single scan are an error. Nothing is thrown.
#pragma once

#include <memory>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"

struct jpeg_common_struct;

namespace ZAZ {

class CRowCarry;

struct CDCTParameters {
    CDCTParameters() = default;

    double m_xResolution = 0;  // dots per inch, 0 unknown
    double m_yResolution = 0;
    int m_width = 0;
    int m_height = 0;
    int m_components = 0;
    // libjpeg's numbering: 0 unknown, 1 gray, 2 RGB, 3 YCbCr, 4 CMYK, 5 YCCK.
    int m_colorSpace = 0;
    // The Adobe marker's transform code: -1 not specified, 0 none, 1 YCbCr,
    // 2 YCCK.
    int m_colorTransform = -1;
    int m_quality = 75;
    int m_orientation = 0;
    bool m_arithmetic = false;
    // Report also the warnings of common, harmless damage.
    bool m_strict = false;
};

// An error or warning of libjpeg, with libjpeg's own formatted text.
class CDCTError : public CError {
public:
    // The current message of `info`; null without one.
    static CDCTError* Create(jpeg_common_struct* info);

    unsigned long FormatMessage(unsigned short* buffer, unsigned long size) override;
    CDCTError* Clone() const override;

    // The code of libjpeg's message `messageCode` in the linked library's
    // numbering.
    static TPDFErrorCode CodeOf(int messageCode);

private:
    explicit CDCTError(TPDFErrorCode code) : CError(code) {}

    char m_text[200] = {};
};

struct TDCTDecoder;
struct TDCTEncoder;

class CDCTDecodeFilter : public CBufferedDecodeFilter {
public:
    // `parameters` (may be null) receives what the header says; its colour
    // transform, when 0 or more, says how data without an Adobe marker are to
    // be read. `tables` (may be null) holds JPEG tables read before the data.
    CDCTDecodeFilter(IByteStream* source, CDCTParameters* parameters, IErrorContext* context,
                     IByteStream* tables);
    ~CDCTDecodeFilter() override;

    bool OnIsValid() const override;
    long long OnGetLength() const override;
    bool OnReset() override;
    unsigned long OnGetPreferredBufferSize() const override;
    bool OnSynchronize() override { return true; }
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    // Decodes up to `wanted` rows into `buffer`; the rows decoded.
    unsigned long DecodeRows(unsigned char* buffer, unsigned long wanted);
    bool StartDecompress();
    void RecordHeader();
    // Reports the pending libjpeg error and drops libjpeg's state.
    void Fail();

    CDCTParameters m_parameters;
    int m_requestedTransform;
    std::unique_ptr<TDCTDecoder> m_decoder;
    unsigned long m_rowSize = 0;
    std::unique_ptr<CRowCarry> m_carry;
};

class CDCTEncodeFilter : public CBufferedEncodeFilter {
public:
    // Width, height, components, colour space, colour transform, quality and
    // resolution come from `parameters`.
    CDCTEncodeFilter(IByteStream* target, CDCTParameters* parameters, IErrorContext* context);
    ~CDCTEncodeFilter() override;

    bool OnIsValid() const override;
    unsigned long OnGetPreferredBufferSize() const override;
    // Whole rows only.
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    void Fail();

    CDCTParameters m_parameters;
    std::unique_ptr<TDCTEncoder> m_encoder;
    unsigned long m_rowSize = 0;
};

}  // namespace ZAZ
