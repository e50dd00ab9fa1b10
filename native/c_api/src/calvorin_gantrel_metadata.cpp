// Metadata of documents and pages through the C interface: the standard
// information entries, the dates and the XMP packet, and metadata objects
// made from a host's XMP or copied from another document.
#include "calvorin_gantrel_metadata.h"

#include <vector>

#include "calvorin_gantrel_copy.h"
#include "calvorin_gantrel_date.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bsememorystream.h"

namespace {

// Both setters, for a document and for a page, give this text with QLX_ERROR_ILLEGAL_ARGUMENT when
// the metadata handle was made for another document handle.
constexpr CWideLiteral kMetadataElsewhere("The metadata object belongs to a different document.");

using TTextGetter = std::size_t (PDF::CMetadata::*)(unsigned short*, std::size_t) const;
using TTextSetter = void (PDF::CMetadata::*)(const unsigned short*, int);
using TDateGetter = bool (PDF::CMetadata::*)(PDF::CDate&) const;

// The member pointer picks the entry, so one body serves the W getter of every entry. What the
// core getter returns is passed on unchanged: a result of 0 from it sets no error here, and only
// an unusable handle does.
std::size_t GetTextW(TQlxPdf_Metadata* metadata, TTextGetter get, unsigned short* buffer, std::size_t size) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(metadata)) return Refused<std::size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return ((*metadata->m_pMetadata).*get)(buffer, size);
}

// The core getters speak 16-bit units only, so the text is fetched whole into a temporary buffer
// and converted from there. The caller's size counts chars of the converted text and is therefore
// left to WriteTextA, not compared with the unit count.
std::size_t GetTextA(TQlxPdf_Metadata* metadata, TTextGetter get, char* buffer, std::size_t size) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(metadata)) return Refused<std::size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
    const PDF::CMetadata& core = *metadata->m_pMetadata;
    // A null buffer of size 0 asks for the length. The count has to include the closing zero,
    // because WriteTextA below is given a pointer without a length and finds the end by that zero.
    // 0 means there is nothing to convert and ends the call without an error.
    const std::size_t needed = (core.*get)(nullptr, 0);
    if (needed == 0) return 0;
    std::vector<unsigned short> text(needed);
    if ((core.*get)(text.data(), needed) == 0) return 0;
    return WriteTextA(text.data(), buffer, size);
}

// The core setter returns nothing, so true means that the checks passed and the setter ran. The
// handle is checked first because IsWritable is called on it.
bool SetTextW(TQlxPdf_Metadata* metadata, TTextSetter set, const unsigned short* text) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(metadata)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    if (!metadata->IsWritable()) return Refused(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
    ((*metadata->m_pMetadata).*set)(text, PDF::CMetadata::eSetDefault);
    return true;
}

// False has two meanings that the error code separates: a getter that finds no date sets no error,
// while a date that is there but invalid gives QLX_ERROR_CORRUPT. A null date is allowed and turns
// the call into a test for a usable date.
bool GetDate(TQlxPdf_Metadata* metadata, TDateGetter get, TQlxSys_Date* date) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(metadata)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    PDF::CDate value;
    if (!((*metadata->m_pMetadata).*get)(value)) return false;
    if (!value.IsValid()) return Refused(lastError, QLX_ERROR_CORRUPT);
    if (date != nullptr) *date = CApiDate(value);
    return true;
}

// The host's XMP read into memory, so that the metadata hands out these
// bytes until it is changed; null when the stream fails.
ZAZ::CObjectPtr<ZAZ::CMemoryStream> ReadXmp(CCAPIStreamAdapter& stream) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> bytes(new ZAZ::CMemoryStream());
    // The order matters: the reset makes the copy start at the beginning wherever the host left
    // its stream, and the adapter can be asked about failed transfers only after the copy has read
    // from it. A copy that reports success is still dropped if a transfer failed, so that a
    // truncated packet is not taken for a whole one.
    if (!stream.Reset() || !bytes->Copy(&stream) || stream.HasTransferFailed()) return nullptr;
    return bytes;
}

// The metadata handle made for document, or null (code 0) without metadata.
TQlxPdf_Metadata* HandOut(TQlxPdf_Document* document, PDF::CMetadata* metadata) {
    // The new handle must hold its own reference to the metadata: Create and Copy pass a pointer
    // out of a local CObjectPtr that lets go as soon as they return.
    return metadata != nullptr ? HandedOut(new TQlxPdf_Metadata(document, metadata)) : nullptr;
}

}  // namespace

// ---- Obtaining and installing ---------------------------------------------------

QLX_EXPORT TQlxPdf_Metadata* QlxPdf_Document_GetMetadata(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdf_Metadata* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused<TQlxPdf_Metadata*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return HandOut(document, document->GetDocument()->GetMetadata());
    });
}

// There is no branch for a null metadata as in the page setter; it goes straight to the handle
// check.
QLX_EXPORT bool QlxPdf_Document_SetMetadata(TQlxPdf_Document* document, TQlxPdf_Metadata* metadata) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        if (output == nullptr) return Refused(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        if (!IsUsableHandle(metadata)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // Document handles are compared by address. Metadata of another document has to go through
        // QlxPdf_Metadata_Copy first, which makes a handle that belongs to the target.
        if (metadata->m_pDocument != document)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kMetadataElsewhere.units);
        return output->SetMetadata(metadata->m_pMetadata.Get());
    });
}

QLX_EXPORT TQlxPdf_Metadata* QlxPdf_Page_GetMetadata(TQlxPdf_Page* page) {
    return Barrier([&]() -> TQlxPdf_Metadata* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(page)) return Refused<TQlxPdf_Metadata*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return HandOut(page->m_pDocument, page->m_pPage->GetMetadata());
    });
}

QLX_EXPORT bool QlxPdf_Page_SetMetadata(TQlxPdf_Page* page, TQlxPdf_Metadata* metadata) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(page)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (page->m_pDocument->GetOutputDocument() == nullptr)
            return Refused(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        // Null is a request to set no metadata on the page, so it is handled before the handle
        // check. It still needs a writable document, which was tested above.
        if (metadata == nullptr) return page->m_pPage->SetMetadata(nullptr);
        if (!IsUsableHandle(metadata)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (metadata->m_pDocument != page->m_pDocument)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kMetadataElsewhere.units);
        return page->m_pPage->SetMetadata(metadata->m_pMetadata.Get());
    });
}

// An unusable or read-only document is reported here as QLX_ERROR_ILLEGAL_ARGUMENT, not with the
// codes the other functions use for these cases.
QLX_EXPORT TQlxPdf_Metadata* QlxPdf_Metadata_Create(TQlxPdf_Document* document,
                                                    const TQlxSys_StreamDescriptor* xmp) {
    return Barrier([&]() -> TQlxPdf_Metadata* {
        using R = TQlxPdf_Metadata*;
        // Made before the first check, so that it exists on every return path, including those
        // that refuse the document. Being declared before lastError, it is also destroyed after
        // it.
        CHandedDescriptor handed(xmp);
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        if (output == nullptr) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
        // Without a stream the metadata starts with no packet. The cast is needed to choose the
        // constructor: a bare nullptr would fit the stream parameter used below just as well as
        // the packet.
        if (xmp == nullptr)
            return HandOut(document,
                           new PDF::CMetadata(output, nullptr, static_cast<XMP::CPacket*>(nullptr)));
        const ZAZ::CObjectPtr<CCAPIStreamAdapter> stream(handed.Wrap());
        if (!stream->IsValid()) return Refused<R>(lastError, QLX_ERROR_IO);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> bytes = ReadXmp(*stream);
        if (bytes == nullptr) return Refused<R>(lastError, QLX_ERROR_IO);
        const ZAZ::CObjectPtr<PDF::CMetadata> metadata(new PDF::CMetadata(output, nullptr, bytes.Get()));
        // The packet is asked for now, so that unusable XMP is refused at creation rather than met
        // later by a getter. XMP that can be read only with loss is refused too. On refusal the
        // local pointer releases the metadata.
        if (metadata->GetXmp(false) == nullptr || metadata->HadInformationLoss())
            return Refused<R>(lastError, QLX_ERROR_CORRUPT);
        return HandOut(document, metadata.Get());
    });
}

QLX_EXPORT TQlxPdf_Metadata* QlxPdf_Metadata_Copy(TQlxPdf_Document* target, TQlxPdf_Metadata* metadata) {
    return Barrier([&]() -> TQlxPdf_Metadata* {
        ZAZ::CLastErrorSetter lastError;
        // CopyTarget checks both handles and sets the error itself, so a null result is returned
        // as it is. Only after it has succeeded may metadata be dereferenced.
        PDF::GTL::COutputDocument* output = CopyTarget(lastError, target, metadata);
        if (output == nullptr) return nullptr;
        const ZAZ::CObjectPtr<PDF::CMetadata> copy =
            output->CopyMetadata(metadata->m_pDocument->GetInputDocument(), metadata->m_pMetadata.Get());
        if (copy == nullptr) return Refused<TQlxPdf_Metadata*>(lastError, QLX_ERROR_IO);
        return HandOut(target, copy.Get());
    });
}

QLX_EXPORT bool QlxPdf_Metadata_GetXmp(TQlxPdf_Metadata* metadata, TQlxSys_StreamDescriptor* descriptor) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(metadata)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (descriptor == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        ZAZ::IBasicStream<unsigned char>* stream = metadata->m_pMetadata->GetXmpStream(false);
        // Metadata without an XMP stream gives false with no error set, and the descriptor is left
        // untouched.
        if (stream == nullptr) return false;
        // The stream comes from the metadata and may have been read before; without the reset a
        // second call could hand out a stream that stands at its end.
        stream->Reset();
        FillStreamDescriptor(descriptor, stream, metadata->m_pDocument, false);
        return true;
    });
}

// Nothing here looks at the entries, so metadata with no custom entries still yields a map, not
// null.
QLX_EXPORT TQlx_StringMap* QlxPdf_Metadata_GetCustomEntries(TQlxPdf_Metadata* metadata) {
    return Barrier([&]() -> TQlx_StringMap* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(metadata)) return Refused<TQlx_StringMap*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return HandedOut(new TQlx_StringMap(metadata->m_pDocument, metadata->m_pMetadata.Get()));
    });
}

// ---- The standard entries --------------------------------------------------------

// The W and A getters of an entry, and its setters when it has them.
#define CVRN_METADATA_GETTERS(Entry)                                                                         \
    QLX_EXPORT size_t QlxPdf_Metadata_Get##Entry##W(TQlxPdf_Metadata* metadata, unsigned short* buffer,      \
                                                    size_t size) {                                           \
        return Barrier([&] { return GetTextW(metadata, &PDF::CMetadata::Get##Entry, buffer, size); });       \
    }                                                                                                        \
    QLX_EXPORT size_t QlxPdf_Metadata_Get##Entry##A(TQlxPdf_Metadata* metadata, char* buffer, size_t size) { \
        return Barrier([&] { return GetTextA(metadata, &PDF::CMetadata::Get##Entry, buffer, size); });       \
    }
// The A setter calls the exported W setter and so gets its handle and writability checks. The
// CWideArgument temporary lives until the end of that full expression, which keeps the converted
// text valid during the call.
#define CVRN_METADATA_ENTRY(Entry)                                                                          \
    CVRN_METADATA_GETTERS(Entry)                                                                            \
    QLX_EXPORT bool QlxPdf_Metadata_Set##Entry##W(TQlxPdf_Metadata* metadata, const unsigned short* text) { \
        return Barrier([&] { return SetTextW(metadata, &PDF::CMetadata::Set##Entry, text); });              \
    }                                                                                                       \
    QLX_EXPORT bool QlxPdf_Metadata_Set##Entry##A(TQlxPdf_Metadata* metadata, const char* text) {           \
        return Barrier([&] { return QlxPdf_Metadata_Set##Entry##W(metadata, CWideArgument(text)); });       \
    }

// Title, for example, expands to QlxPdf_Metadata_GetTitleW, GetTitleA, SetTitleW and SetTitleA
// under the same prefix, bound to GetTitle and SetTitle of PDF::CMetadata. A new entry needs both
// core methods with the signatures of TTextGetter and TTextSetter.
CVRN_METADATA_ENTRY(Title)
CVRN_METADATA_ENTRY(Author)
CVRN_METADATA_ENTRY(Subject)
CVRN_METADATA_ENTRY(Keywords)
CVRN_METADATA_ENTRY(Creator)
// The library sets the producer when the document is written.
CVRN_METADATA_GETTERS(Producer)

#undef CVRN_METADATA_ENTRY
#undef CVRN_METADATA_GETTERS

QLX_EXPORT bool QlxPdf_Metadata_GetCreationDate(TQlxPdf_Metadata* metadata, TQlxSys_Date* date) {
    return Barrier([&]() -> bool { return GetDate(metadata, &PDF::CMetadata::GetCreationDate, date); });
}

QLX_EXPORT bool QlxPdf_Metadata_GetModificationDate(TQlxPdf_Metadata* metadata, TQlxSys_Date* date) {
    return Barrier([&]() -> bool { return GetDate(metadata, &PDF::CMetadata::GetModDate, date); });
}

QLX_EXPORT bool QlxPdf_Metadata_SetCreationDate(TQlxPdf_Metadata* metadata, const TQlxSys_Date* date) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(metadata)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (!metadata->IsWritable()) return Refused(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        // A null date skips the conversion and reaches the core as a null pointer, so it counts as
        // success and not as a bad argument.
        if (date == nullptr) {
            metadata->m_pMetadata->SetCreationDate(nullptr, PDF::CMetadata::eSetDefault);
            return true;
        }
        CApiDate value;
        // The fields are checked before the core is touched, so a refused date leaves the stored
        // one as it was.
        if (!value.Set(*date)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const PDF::CDate creation(value.GetDate());
        metadata->m_pMetadata->SetCreationDate(&creation, PDF::CMetadata::eSetDefault);
        return true;
    });
}
