#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

// Reads count bytes from where the stream stands; false when it ends first.
bool ReadHeader(ZAZ::CBufferedInputStream* stream, unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        const int c = stream->ReadChar();
        if (c < 0) return false;
        bytes[i] = static_cast<unsigned char>(c);
    }
    return true;
}

}  // namespace

// No kind of program is read yet.
CFontProgram* CFontProgram::Create(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>&,
                                   const unsigned short*, bool) {
    return nullptr;
}

bool CFontProgramTrueType::CanRead(ZAZ::CBufferedInputStream* stream, long long position) {
    unsigned char tag[4];
    if (stream == nullptr || !stream->Seek(position) || !ReadHeader(stream, tag, 4)) return false;
    const unsigned long value =
        (static_cast<unsigned long>(tag[0]) << 24) | (tag[1] << 16) | (tag[2] << 8) | tag[3];
    return value == 0x00010000UL || value == 0x74727565UL /* true */ || value == 0x74746366UL /* ttcf */;
}

bool CFontProgramType1::CanRead(ZAZ::CBufferedInputStream* stream) {
    unsigned char start[2];
    if (stream == nullptr || !stream->Reset() || !ReadHeader(stream, start, 2)) return false;
    return (start[0] == '%' && start[1] == '!') || (start[0] == 0x80 && start[1] == 0x01);
}

bool CFontProgramType1C::CanRead(ZAZ::CBufferedInputStream* stream) {
    unsigned char header[4];
    if (stream == nullptr || !stream->Reset() || !ReadHeader(stream, header, 4)) return false;
    return header[2] >= 4 && header[2] <= 8 && header[3] >= 1 && header[3] <= 4;
}

}  // namespace PDF
