// The HEIF codec: the primary image of a HEIF file read through libheif (loaded
// on the first HEIF file a process opens) as one page of 8-bit RGB at 96 dots
// per inch. The whole image is decoded when the file is opened and kept until
// it is closed; an alpha channel, colour profiles, metadata, thumbnails and
// further images are not read. Nothing is written. libheif may decode on
// threads of its own; they have ended when Open returns.
#pragma once

#include <memory>

#include "zidive/image/pdfcodec.h"

namespace PDF {

// The libheif objects of an open file.
struct Handle;

class CCodecHEIF : public CCodec {
public:
    explicit CCodecHEIF(ZAZ::IErrorContext* errorContext);
    ~CCodecHEIF() override;

protected:
    // "ftyp" within the first 9 bytes, any byte of 128 and above or below 32
    // taken as a space: every ISO base-media file passes; libheif decides.
    bool OnCanOpen(ZAZ::CBufferedInputStream* stream) override;
    // Reads the file and decodes its primary image. libheif's failures, and
    // its absence, are logged (logger "zidive"), not reported to the error
    // context.
    bool OnOpen(ZAZ::CBufferedInputStream* stream) override;
    // Always false, also after a successful read.
    bool OnClose() override;
    const char* OnGetName() const override { return "HEIF"; }
    // Page 1 only.
    bool OnSetPage(int page) override;
    bool OnDecode(int row, unsigned char* data) override;

private:
    // The page attributes of the decoded image; false when it has no plane
    // of whole rows.
    bool SetAttributes();

    const unsigned char* m_plane = nullptr;  // owned by the decoded image
    std::unique_ptr<Handle> m_handle;
};

}  // namespace PDF
