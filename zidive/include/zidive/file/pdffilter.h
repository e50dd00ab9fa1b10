// The stream-filter factory: the one place where a filter name of a stream's
// Filter entry becomes a decode or an encode filter.
//
// A name matches its full form ("FlateDecode") or its abbreviation ("Fl")
// exactly, case-sensitively. The parameters come from the filter's decode
// parameters dictionary and, for the image filters, from the stream object
// itself (width, height, colour space, bits per component). Each call builds
// one filter (a predictor on top of LZW or Flate aside): to decode a Filter
// array, call CreateDecodeFilter once per element in array order, passing the
// previous result as the source and the DecodeParms element of the same
// index.
//
// The factory reports nothing for a name it does not know or a filter it
// could not build: the result is empty, or (decoding) a filter whose IsValid
// is false, and the caller reports the filter as unknown. What it does report
// (damaged image data, refused JBIG2 globals) goes to the stream object as
// error context, and is logged as not reported without one. The image
// decoders complete an image dictionary with what they find in the data.
#pragma once

#include "zidive/object/pdfobject.h"

namespace PDF {

class CFilter {
public:
    CFilter() = delete;

    // A filter reading source and yielding the decoded bytes (for an
    // identity Crypt filter: source itself, or what it decrypts), or empty.
    // object is the stream object being decoded (or the image dictionary it
    // is read for): the error context of every filter made, and where the
    // image properties are read. parms may be empty.
    static CByteStreamPtr CreateDecodeFilter(IByteStream* source, const char* name, const CObjectPtr& object,
                                             const CObjectPtr& parms);
    // A filter encoding what is written to it into sink, or empty. parms comes
    // in as the parameters proposed and goes out as the decode parameters the
    // stream must carry: emptied for the filters that take none.
    static CByteStreamPtr CreateEncodeFilter(IByteStream* sink, const char* name, const CObjectPtr& object,
                                             CObjectPtr& parms);
    // True exactly for the abbreviations of inline images ("AHx", "A85",
    // "RL", "LZW", "Fl", "CCF", "DCT").
    static bool IsAbbreviation(const char* name);
    // The inline-image abbreviation of a full filter name; any other name
    // as it is.
    static const char* Abbreviate(const char* name);
};

}  // namespace PDF
