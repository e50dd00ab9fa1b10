/*
 * Gives access to a font descriptor and its embedded font file, and reads and writes the font
 * program in that file. Descriptors and font files are shared within a document: Create builds a
 * key and returns the object stored under it. A request goes from the descriptor to the font file
 * and on to the program, which is read on first use from a decoded stream of limited length and
 * then kept. Encoding goes the other way, writing the program into a stream and adding entries
 * that depend on its type.
 */
#include "zidive/font/pdffontdescriptor.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "radeze/bsestreams.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramtype1.h"
#include "zidive/object/pdfboundedstream.h"

namespace PDF {
namespace {

// Longer encoding names are cut in sharing keys; names that agree this far
// are taken as the same encoding.
constexpr std::size_t kMaxEncodingNameInKey = 63;
// Font files are read in blocks of this size for their content digest.
constexpr unsigned long kDigestBlockSize = 65536;

// Program readers seek back and forth in the data, which a decoded stream
// allows only by decoding it again from its start.
ZAZ::CObjectPtr<ZAZ::IByteStream> Seekable(const ZAZ::CObjectPtr<CBoundedStream>& data) {
    return ZAZ::CObjectPtr<ZAZ::IByteStream>(
        new ZAZ::CCachedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(data.Get())));
}

bool IsNumbered(const CObjectPtr& object) {
    return object != nullptr && object->IsReference();
}

std::string Digest(CObjectHasher& hasher) {
    const char* hash = hasher.GetHash();
    return hash != nullptr ? hash : "";
}

std::string Digest(const CObjectPtr& object) {
    CObjectHasher hasher;
    hasher.Add(object);
    return Digest(hasher);
}

// A direct stream has no number: it is told apart by its dictionary and data,
// as far as a program may reach.
std::string ContentDigest(const CObjectPtr& stream) {
    // The object itself goes in first, then the decoded data in blocks up to kMaxProgramBytes. If
    // there is no decoded stream, the first part alone makes up the digest.
    CObjectHasher hasher;
    hasher.Add(stream);
    if (const auto limited =
            stream != nullptr ? BoundedDecodedStream(*stream, CFontFile::kMaxProgramBytes) : nullptr;
        limited != nullptr) {
        std::unique_ptr<unsigned char[]> block(new unsigned char[kDigestBlockSize]);
        for (unsigned long read; (read = limited->Read(block.get(), kDigestBlockSize)) > 0;)
            hasher.Add(block.get(), read);
    }
    return Digest(hasher);
}

std::string EncodingPart(CFont& font) {
    const CObjectPtr encoding = Entry(font, "Encoding");
    if (encoding == nullptr) return "none";
    if (encoding->IsName())
        return std::string(std::string_view(encoding->GetName()).substr(0, kMaxEncodingNameInKey));
    // An encoding with object number 12 gives "enc12"; a direct one has no number and is told
    // apart by its digest.
    if (encoding->IsReference()) return "enc" + std::to_string(encoding->GetObjNumber());
    return Digest(encoding);
}

char KindPart(CFont& font) {
    return font.IsCID() ? 'C' : 'S';
}

}  // namespace

// -------------------------------------------------------------- descriptor

CFontDescriptor* CFontDescriptor::Create(CDocument* document, CFont* font, const CObjectPtr& dictionary) {
    if (document == nullptr) return nullptr;
    std::string key =
        IsNumbered(dictionary) ? std::to_string(dictionary->GetObjNumber()) : Digest(dictionary);
    // The descriptor keeps the font file it finds, so fonts that differ in kind or encoding need
    // their own even for one dictionary: object 12 with a simple font and WinAnsiEncoding gives
    // "12-S-WinAnsiEncoding".
    if (font != nullptr) key += std::string("-") + KindPart(*font) + "-" + EncodingPart(*font);
    auto& descriptors = document->GetFontObjects().descriptors;
    auto& slot = descriptors[key];
    // The document's map owns the object; callers get a plain pointer and must not delete it.
    if (slot == nullptr) slot = std::make_unique<CFontDescriptor>(document, dictionary);
    return static_cast<CFontDescriptor*>(slot.get());
}

double CFontDescriptor::Real(const char* key) const {
    const CObjectPtr value = Entry(*this, key);
    return value != nullptr ? value->GetRealValue() : 0;
}

int CFontDescriptor::GetFlags() const {
    return IntegerOf(Entry(*this, "Flags"));
}

void CFontDescriptor::GetFontBBox(CRect& box) const {
    if (*this != nullptr) box = Entry(*this, "FontBBox");
}

const CString& CFontDescriptor::GetCharSet() const {
    return StringOf(Entry(*this, "CharSet"));
}

int CFontDescriptor::GetFontFileType() const {
    if (Entry(*this, "FontFile") != nullptr) return 1;
    if (Entry(*this, "FontFile2") != nullptr) return 2;
    if (Entry(*this, "FontFile3") != nullptr) return 3;
    return 0;
}

CFontFile* CFontDescriptor::GetFontFile(CFont* font) {
    // A file once found is kept, so font matters only up to the first successful call.
    if (m_pFontFile != nullptr) return m_pFontFile;
    CObjectPtr stream;
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
        const CObjectPtr entry = Entry(*this, key);
        // The first of the three keys that holds an indirect object wins; a direct stream is taken
        // only from FontFile3, and only when none of them is indirect.
        if (IsNumbered(entry)) {
            stream = entry;
            break;
        }
    }
    if (stream == nullptr) stream = Entry(*this, "FontFile3");
    if (stream != nullptr) m_pFontFile = CFontFile::Create(GetDocument(), font, stream);
    return m_pFontFile;
}

CFontProgram* CFontDescriptor::GetFontProgram(CFont* font) {
    CFontFile* fontFile = GetFontFile(font);
    if (fontFile == nullptr) return nullptr;
    CFontProgram* program = fontFile->GetFontProgram(false);
    if (program == nullptr) {
        const char* name = NameOf(Entry(*this, "FontName"));
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Couldn't read font program for font {}.",
                       name != nullptr ? name : "");
    }
    return program;
}

// --------------------------------------------------------------- font file

CFontFile* CFontFile::Create(CDocument* document, CFont* font, const CObjectPtr& stream) {
    if (document == nullptr) return nullptr;
    std::string key = IsNumbered(stream) ? std::to_string(stream->GetObjNumber()) : ContentDigest(stream);
    if (font != nullptr) {
        const CFontDescriptor* descriptor = font->GetFontDescriptor();
        // The key separates fonts by the symbolic bit as well; a font without a descriptor gets
        // '?'. Stream 7 with a simple font, the bit clear and no encoding gives "7-S-n-none".
        const char symbolic = descriptor == nullptr ? '?' : (descriptor->GetFlags() & 0x4) != 0 ? 's' : 'n';
        key += std::string("-") + KindPart(*font) + "-" + symbolic + "-" + EncodingPart(*font);
    }
    auto& slot = document->GetFontObjects().fontFiles[key];
    if (slot == nullptr) slot = std::make_unique<CFontFile>(document, stream);
    return static_cast<CFontFile*>(slot.get());
}

CFontFile::~CFontFile() = default;

CFontProgram* CFontFile::GetFontProgram(bool detach) {
    // m_bRead also records a failed attempt, so an unreadable file is not decoded again at each
    // request.
    if (m_pProgram == nullptr && !m_bRead) {
        m_pProgram.reset(ReadProgram());
        m_bRead = true;
    }
    if (!detach) return m_pProgram.get();
    // Ownership passes to the caller; clearing the flag makes the next request read a new program
    // from the stream.
    m_bRead = false;
    return m_pProgram.release();
}

ZAZ::CObjectPtr<CBoundedStream> CFontFile::BoundedData() const {
    return Get() != nullptr ? BoundedDecodedStream(*Get(), kMaxProgramBytes) : nullptr;
}

CFontProgram* CFontFile::ReadProgram() {
    const ZAZ::CObjectPtr<CBoundedStream> limited = BoundedData();
    if (limited == nullptr) return nullptr;
    std::unique_ptr<CFontProgram> program(CFontProgram::Create(Seekable(limited), nullptr, true));
    // Asked after the program was built, since the limit shows up only while data is being read. A
    // program that ran into it is dropped, as it may rest on cut data.
    m_bExceeded = limited->Exceeded();
    if (m_bExceeded) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Font program exceeds {} decoded bytes.", kMaxProgramBytes);
        return nullptr;
    }
    return program.release();
}

ZAZ::CObjectPtr<ZAZ::IByteStream> CFontFile::GetProgramData() {
    // Called for its effect: m_bExceeded is not known before the program has been read once.
    GetFontProgram(false);
    const ZAZ::CObjectPtr<CBoundedStream> limited = m_bExceeded ? nullptr : BoundedData();
    return limited != nullptr ? Seekable(limited) : nullptr;
}

void CFontFile::SetFontProgram(CFontProgram* program) {
    m_pProgram.reset(program);
    // The program now belongs to this object. Null drops the present one and lets the next
    // GetFontProgram read the stream again.
    m_bRead = program != nullptr;
    m_bExceeded = false;
}

bool CFontFile::EncodeFontProgram(int mode, const char* filter) {
    if (m_pProgram == nullptr) return false;
    m_pProgram->OnUpdateForPdf(mode);
    // The update comes before writing, as it may change the program. Only the low three bits of
    // mode select CID output: 1 and 9 do, 2 does not.
    return EncodeFontProgram(*this, m_pProgram.get(), (mode & 7) == 1, filter);
}

bool CFontFile::EncodeFontProgram(const CObjectPtr& stream, CFontProgram* program, bool cid,
                                  const char* filter) {
    if (program == nullptr || stream == nullptr) return false;
    bool written;
    {
        // The writer completes the encoded data when the last reference to
        // it goes, after the buffer was flushed into it.
        const CByteStreamPtr encoder = stream->GetEncodeFilter(filter, CObjectPtr());
        if (encoder == nullptr) return false;
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(encoder, true));
        written = program->OnWrite(output.Get()) && output->Flush();
    }
    // Stops before any entry is added, so a failed write leaves the length and subtype entries as
    // they were.
    if (!written) return false;
    // The first matching type decides the entries. A program of another type gets none and still
    // counts as written.
    if (const auto* type1 = dynamic_cast<const CFontProgramType1*>(program)) {
        stream->AddEntry("Length1",
                         CObjectPtr(new CIntegerObject(static_cast<long long>(type1->m_pfb.m_nLength1))));
        stream->AddEntry("Length2",
                         CObjectPtr(new CIntegerObject(static_cast<long long>(type1->m_pfb.m_nLength2))));
        stream->AddEntry("Length3",
                         CObjectPtr(new CIntegerObject(static_cast<long long>(type1->m_pfb.m_nLength3))));
    } else if (dynamic_cast<CFontProgramTrueType*>(program) != nullptr) {
        stream->AddEntry("Length1",
                         CObjectPtr(new CIntegerObject(static_cast<long long>(program->OnGetLength1()))));
    } else if (dynamic_cast<CFontProgramType1C*>(program) != nullptr) {
        stream->AddEntry("Subtype", CObjectPtr(new CNameObject(cid ? "CIDFontType0C" : "Type1C")));
    } else if (dynamic_cast<CFontProgramOpenType*>(program) != nullptr) {
        stream->AddEntry("Subtype", CObjectPtr(new CNameObject("OpenType")));
    }
    return true;
}

}  // namespace PDF
