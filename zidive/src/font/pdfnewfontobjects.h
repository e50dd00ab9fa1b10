// Values and descriptor entries of the font objects a document makes, shared
// by the embedded and the not-embedded fonts.
#pragma once

#include "zidive/file/pdffile.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF::NewFontObjects {

inline CObjectPtr NewName(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

inline CObjectPtr NewInteger(int value) {
    return CIntegerObject::Shared(value);
}

inline CObjectPtr NewReal(double value) {
    return CObjectPtr(new CRealObject(value));
}

// A new stream outside object streams into which write writes, through a
// Flate encoder; empty when the file makes no object or write fails.
template <typename TWrite>
CObjectPtr NewFlateStream(CFile* file, TWrite write) {
    const CObjectPtr stream = file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
    if (stream == nullptr) return {};
    bool written;
    {
        // Released, the encoder writes the end of the compressed data.
        const CByteStreamPtr encoder = stream->GetEncodeFilter("FlateDecode", CObjectPtr());
        written = encoder != nullptr && write(encoder.Get());
    }
    return written ? stream : CObjectPtr();
}

// The entries a font descriptor takes from its program, in their order: Type,
// FontName, FontWeight, Flags, FontBBox, ItalicAngle, Ascent, Descent, then
// Leading, CapHeight, XHeight, StemV and StemH, the optional ones only when
// not 0.
inline void AddProgramMetrics(const CObjectPtr& descriptor, CFontProgram& program,
                              const unsigned short* fontName, unsigned flags) {
    descriptor->AddEntry("Type", NewName("FontDescriptor"));
    descriptor->AddEntry("FontName", CObjectPtr(new CNameObject(fontName)));
    descriptor->AddEntry("FontWeight", NewInteger(program.OnGetFontWeight()));
    descriptor->AddEntry("Flags", CObjectPtr(new CIntegerObject(static_cast<long long>(flags))));
    CRect box;
    program.OnGetFontBBox(box);
    descriptor->AddEntry("FontBBox", static_cast<CObjectPtr>(box));
    descriptor->AddEntry("ItalicAngle", NewReal(program.OnGetItalicAngle()));
    descriptor->AddEntry("Ascent", NewReal(program.OnGetAscent()));
    descriptor->AddEntry("Descent", NewReal(program.OnGetDescent()));
    if (program.OnGetLeading() != 0) descriptor->AddEntry("Leading", NewReal(program.OnGetLeading()));
    descriptor->AddEntry("CapHeight", NewReal(program.OnGetCapHeight()));
    if (program.OnGetXHeight() != 0) descriptor->AddEntry("XHeight", NewReal(program.OnGetXHeight()));
    descriptor->AddEntry("StemV", NewReal(program.OnGetStemV()));
    if (program.OnGetStemH() != 0) descriptor->AddEntry("StemH", NewReal(program.OnGetStemH()));
}

}  // namespace PDF::NewFontObjects
