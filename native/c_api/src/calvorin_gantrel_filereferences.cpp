// File references of the C interface: reading and changing an embedded file,
// copying one into a document being created, and the three lists of a
// document's embedded files (plain, associated with the document, all).
#include <algorithm>
#include <string_view>
#include <vector>

#include "calvorin_gantrel_copy.h"
#include "calvorin_gantrel_date.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_filereference.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bsecharset.h"

namespace {

constexpr CWideLiteral kFileElsewhere("The file reference object belongs to a different document.");
constexpr CWideLiteral kNoAssociatedFiles("AF entry in catalogue of the PDF is not an array.");

using CUTF16 = PDF::CEmbeddedFile::CUTF16;

// The document a list reads: the input document, else the output document.
PDF::CSplMrgDocument* ListDocument(TQlxPdf_Document* document) {
    if (PDF::GTL::CInputDocument* input = document->GetInputDocument()) return input;
    return document->GetOutputDocument();
}

// ---- Text getters ---------------------------------------------------------------

// The W protocol over a text of the file; an empty text is absent.
template <class Read>
size_t TextW(TQlxPdf_FileReference* file, unsigned short* buffer, size_t size, TQlx_ErrorCode absent,
             Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(file)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
    const CUTF16& text = read(*file->m_pFile);
    if (text.size() == 0) return absent == QLX_ERROR_SUCCESS ? 0 : Refused<size_t>(lastError, absent);
    const size_t length = WriteTextW(text, buffer, size);
    if (length == 0) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    return length;
}

// The A protocol over the same text: an absent text gives 0, code 0.
template <class Read>
size_t TextA(TQlxPdf_FileReference* file, char* buffer, size_t size, Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(file)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
    const CUTF16& text = read(*file->m_pFile);
    return WriteTextA(text.size() != 0 ? static_cast<const unsigned short*>(text) : nullptr, buffer, size);
}

// A name of the file (never absent) in 8-bit text: the length with the
// terminator whether or not the buffer took it, as a too-small buffer is left
// untouched.
template <class Read>
size_t NameA(TQlxPdf_FileReference* file, char* buffer, size_t size, Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(file)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
    const std::string_view name = read(*file->m_pFile).ToStringView();
    const size_t length = name.size() + 1;
    if (buffer != nullptr && size >= length) std::copy(name.data(), name.data() + length, buffer);
    return length;
}

// The same name converted from the process locale into UTF-16.
template <class Read>
size_t NameW(TQlxPdf_FileReference* file, unsigned short* buffer, size_t size, Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(file)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
    const PDF::CName& name = read(*file->m_pFile);
    return zaz_a2w(buffer, static_cast<unsigned long>(size), name);
}

const CUTF16& FileName(const PDF::CEmbeddedFile& file) {
    return file.GetFileName();
}
const CUTF16& Description(const PDF::CEmbeddedFile& file) {
    return file.GetDesc();
}
const PDF::CName& MediaType(const PDF::CEmbeddedFile& file) {
    return file.GetMimeType();
}
const PDF::CName& Relationship(const PDF::CEmbeddedFile& file) {
    return file.GetAFRelationship();
}

// ---- The lists --------------------------------------------------------------------

// The checks every append to a list of document makes: file usable and made
// for the output document the list stands for. The output document, else
// null with the refusal stored.
PDF::GTL::COutputDocument* AppendTarget(ZAZ::CLastErrorSetter& lastError, TQlxPdf_Document* document,
                                        TQlxPdf_FileReference* file) {
    if (!IsUsableHandle(file))
        return Refused<PDF::GTL::COutputDocument*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    PDF::GTL::COutputDocument* output = document->GetOutputDocument();
    if (output == nullptr)
        return Refused<PDF::GTL::COutputDocument*>(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
    if (file->m_pDocument->GetOutputDocument() != output)
        return Refused<PDF::GTL::COutputDocument*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT,
                                                   kFileElsewhere.units);
    return output;
}

// Adds a file that passed a list's checks to the output document.
bool AddFile(ZAZ::CLastErrorSetter& lastError, PDF::GTL::COutputDocument& output,
             TQlxPdf_FileReference* file) {
    return output.AddEmbeddedOrAssociatedFile(file->m_pFile) || Refused(lastError, QLX_ERROR_GENERIC);
}

// A new file reference over a new embedded file loaded from the file specification
// fileSpec of document; null with code 16 when it does not load.
TQlxPdf_FileReference* LoadedFile(ZAZ::CLastErrorSetter& lastError, TQlxPdf_Document* document,
                                  const PDF::CObjectPtr& fileSpec) {
    const ZAZ::CObjectPtr<PDF::CEmbeddedFile> file(new PDF::CEmbeddedFile());
    if (!file->Load(fileSpec.Get(), ListDocument(document)))
        return Refused<TQlxPdf_FileReference*>(lastError, QLX_ERROR_CORRUPT);
    return HandedOut(new TQlxPdf_FileReference(document, file.Get()));
}

// The embedded files that are neither associated with an object nor
// attached to an annotation; the document's own objects are handed out.
struct CPlainEmbeddedFilesList : TQlxPdf_FileReferenceList {
    using TQlxPdf_FileReferenceList::TQlxPdf_FileReferenceList;

    int GetCount(ZAZ::CLastErrorSetter&) override {
        return ListDocument(m_pDocument)->GetPlainEmbeddedFilesCount();
    }
    TQlxPdf_FileReference* Get(ZAZ::CLastErrorSetter& lastError, int index) override {
        const ZAZ::CObjectPtr<PDF::CEmbeddedFile> file =
            ListDocument(m_pDocument)->GetPlainEmbeddedFile(index);
        if (file == nullptr)
            return Refused<TQlxPdf_FileReference*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
        return HandedOut(new TQlxPdf_FileReference(m_pDocument, file.Get()));
    }
    bool Append(ZAZ::CLastErrorSetter& lastError, TQlxPdf_FileReference* file) override {
        PDF::GTL::COutputDocument* output = AppendTarget(lastError, m_pDocument, file);
        if (output == nullptr) return false;
        const PDF::CEmbeddedFile& embedded = *file->m_pFile;
        if (embedded.GetUsedInAnnot() || embedded.GetAssociate() > 0)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // PDF/A-3 wants every embedded file associated with an object.
        const PDF::CCompliance& compliance = output->GetCompliance();
        if (compliance.IsPDFA() && compliance.GetPart() == 3)
            return Refused(lastError, QLX_ERROR_CONFORMANCE);
        if (embedded.GetIdentifier().GetLength() != 0) return Refused(lastError, QLX_ERROR_EXISTS);
        return AddFile(lastError, *output, file);
    }
};

// The files associated with the document: its catalog's AF array.
struct CAssociatedFilesList : TQlxPdf_FileReferenceList {
    using TQlxPdf_FileReferenceList::TQlxPdf_FileReferenceList;

    // The AF array, else null.
    PDF::CObjectPtr GetFiles() const {
        const PDF::CObjectPtr catalog = ListDocument(m_pDocument)->GetCatalog();
        PDF::CObjectPtr files = catalog != nullptr ? catalog->GetEntry("AF") : PDF::CObjectPtr();
        return files != nullptr && files->IsArray() ? files : PDF::CObjectPtr();
    }
    int GetCount(ZAZ::CLastErrorSetter&) override {
        const PDF::CObjectPtr files = GetFiles();
        return files != nullptr ? files->GetSize() : 0;
    }
    TQlxPdf_FileReference* Get(ZAZ::CLastErrorSetter& lastError, int index) override {
        using R = TQlxPdf_FileReference*;
        const PDF::CObjectPtr files = GetFiles();
        if (files == nullptr) return Refused<R>(lastError, QLX_ERROR_CORRUPT, kNoAssociatedFiles.units);
        if (index < 0 || index >= files->GetSize())
            return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
        return LoadedFile(lastError, m_pDocument, files->GetAt(index));
    }
    bool Append(ZAZ::CLastErrorSetter& lastError, TQlxPdf_FileReference* file) override {
        PDF::GTL::COutputDocument* output = AppendTarget(lastError, m_pDocument, file);
        if (output == nullptr) return false;
        PDF::CEmbeddedFile& embedded = *file->m_pFile;
        if (embedded.GetUsedInAnnot()) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (embedded.GetIdentifier().GetLength() != 0) return Refused(lastError, QLX_ERROR_EXISTS);
        if (!AdmitsAssociatedFiles(lastError, *output)) return false;
        embedded.SetAssociate(0);
        return AddFile(lastError, *output, file);
    }

    // A document without conformance becomes PDF 2.0; one with a
    // conformance must be PDF/A-3 or PDF 2.0 already.
    static bool AdmitsAssociatedFiles(ZAZ::CLastErrorSetter& lastError, PDF::GTL::COutputDocument& output) {
        const PDF::CCompliance& compliance = output.GetCompliance();
        if (compliance.IsUnset()) {
            output.SetMinimalVersion(2, 0);
            return true;
        }
        if ((compliance.IsPDFA() && compliance.GetPart() == 3) || compliance.GetVersion().m_nMajor >= 2)
            return true;
        CUTF16 text(kNotSupportedIn.units);
        compliance.GetDisplayName(text, true);
        text += CUTF16(kFullStop.units);
        return Refused(lastError, QLX_ERROR_CONFORMANCE, text);
    }

    static constexpr CWideLiteral kNotSupportedIn{"Associated files are not supported in "};
    static constexpr CWideLiteral kFullStop{"."};
};

// Every embedded file of the document: the EmbeddedFiles tree and the files
// of file-attachment annotations. It cannot be added to.
struct CAllEmbeddedFilesList : TQlxPdf_FileReferenceList {
    using TQlxPdf_FileReferenceList::TQlxPdf_FileReferenceList;

    int GetCount(ZAZ::CLastErrorSetter&) override {
        return ListDocument(m_pDocument)->GetEmbeddedFilesCount();
    }
    TQlxPdf_FileReference* Get(ZAZ::CLastErrorSetter& lastError, int index) override {
        PDF::CSplMrgDocument* document = ListDocument(m_pDocument);
        if (index < 0 || index >= document->GetEmbeddedFilesCount())
            return Refused<TQlxPdf_FileReference*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
        return LoadedFile(lastError, m_pDocument, document->GetEmbeddedFileNo(index));
    }
    bool Append(ZAZ::CLastErrorSetter& lastError, TQlxPdf_FileReference*) override {
        return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    }
};

// A new list of kind L of a usable document.
template <class L>
TQlxPdf_FileReferenceList* NewList(TQlxPdf_Document* document) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(document))
        return Refused<TQlxPdf_FileReferenceList*>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return HandedOut(new L(document));
}

}  // namespace

// ---- File references ----------------------------------------------------------------

QLX_EXPORT size_t QlxPdf_FileReference_GetNameW(TQlxPdf_FileReference* file, unsigned short* buffer,
                                                size_t size) {
    return Barrier([&]() -> size_t { return TextW(file, buffer, size, QLX_ERROR_CORRUPT, FileName); });
}

QLX_EXPORT size_t QlxPdf_FileReference_GetNameA(TQlxPdf_FileReference* file, char* buffer, size_t size) {
    return Barrier([&]() -> size_t { return TextA(file, buffer, size, FileName); });
}

QLX_EXPORT size_t QlxPdf_FileReference_GetDescriptionW(TQlxPdf_FileReference* file, unsigned short* buffer,
                                                       size_t size) {
    return Barrier([&]() -> size_t { return TextW(file, buffer, size, QLX_ERROR_SUCCESS, Description); });
}

QLX_EXPORT size_t QlxPdf_FileReference_GetDescriptionA(TQlxPdf_FileReference* file, char* buffer,
                                                       size_t size) {
    return Barrier([&]() -> size_t { return TextA(file, buffer, size, Description); });
}

QLX_EXPORT size_t QlxPdf_FileReference_GetMediaTypeA(TQlxPdf_FileReference* file, char* buffer, size_t size) {
    return Barrier([&]() -> size_t { return NameA(file, buffer, size, MediaType); });
}

QLX_EXPORT size_t QlxPdf_FileReference_GetMediaTypeW(TQlxPdf_FileReference* file, unsigned short* buffer,
                                                     size_t size) {
    return Barrier([&]() -> size_t { return NameW(file, buffer, size, MediaType); });
}

QLX_EXPORT size_t QlxPdf_FileReference_GetAssociationRelationshipA(TQlxPdf_FileReference* file, char* buffer,
                                                                   size_t size) {
    return Barrier([&]() -> size_t { return NameA(file, buffer, size, Relationship); });
}

QLX_EXPORT size_t QlxPdf_FileReference_GetAssociationRelationshipW(TQlxPdf_FileReference* file,
                                                                   unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t { return NameW(file, buffer, size, Relationship); });
}

QLX_EXPORT bool QlxPdf_FileReference_SetAssociationRelationshipA(TQlxPdf_FileReference* file,
                                                                 const char* relationship) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(file)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (file->m_pDocument->GetOutputDocument() == nullptr)
            return Refused(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        file->m_pFile->SetAFRelationship(relationship != nullptr ? relationship : "");
        return true;
    });
}

QLX_EXPORT bool QlxPdf_FileReference_SetAssociationRelationshipW(TQlxPdf_FileReference* file,
                                                                 const unsigned short* relationship) {
    return Barrier([&]() -> bool {
        if (relationship == nullptr) return QlxPdf_FileReference_SetAssociationRelationshipA(file, nullptr);
        std::vector<char> text(zaz_w2a(nullptr, 0, relationship));
        zaz_w2a(text.data(), static_cast<unsigned long>(text.size()), relationship);
        return QlxPdf_FileReference_SetAssociationRelationshipA(file, text.data());
    });
}

QLX_EXPORT bool QlxPdf_FileReference_GetModificationDate(TQlxPdf_FileReference* file, TQlxSys_Date* date) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(file) || date == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        const PDF::CDate& modified = file->m_pFile->GetModDate();
        if (!modified.IsValid()) return false;
        *date = CApiDate(modified);
        return true;
    });
}

QLX_EXPORT bool QlxPdf_FileReference_GetData(TQlxPdf_FileReference* file,
                                             TQlxSys_StreamDescriptor* descriptor) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(file)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        PDF::IByteStream* stream = file->m_pFile->GetStream();
        if (stream == nullptr) return false;
        if (descriptor == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        stream->Reset();
        FillStreamDescriptor(descriptor, stream, file->m_pDocument, false);
        return true;
    });
}

QLX_EXPORT TQlxPdf_FileReference* QlxPdf_FileReference_Copy(TQlxPdf_Document* target,
                                                            TQlxPdf_FileReference* file) {
    return Barrier([&]() -> TQlxPdf_FileReference* {
        ZAZ::CLastErrorSetter lastError;
        PDF::GTL::COutputDocument* output = CopyTarget(lastError, target, file);
        if (output == nullptr) return nullptr;
        const ZAZ::CObjectPtr<PDF::CEmbeddedFile> copy =
            output->CopyEmbeddedFile(file->m_pDocument->GetInputDocument(), file->m_pFile);
        if (copy == nullptr) return Refused<TQlxPdf_FileReference*>(lastError, QLX_ERROR_IO);
        return HandedOut(new TQlxPdf_FileReference(target, copy.Get()));
    });
}

// ---- File-reference lists -----------------------------------------------------------

QLX_EXPORT int QlxPdf_FileReferenceList_GetCount(TQlxPdf_FileReferenceList* list) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return list->GetCount(lastError);
    });
}

QLX_EXPORT TQlxPdf_FileReference* QlxPdf_FileReferenceList_Get(TQlxPdf_FileReferenceList* list, int index) {
    return Barrier([&]() -> TQlxPdf_FileReference* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) return Refused<TQlxPdf_FileReference*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return list->Get(lastError, index);
    });
}

QLX_EXPORT bool QlxPdf_FileReferenceList_Add(TQlxPdf_FileReferenceList* list, TQlxPdf_FileReference* file) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        return list->Append(lastError, file);
    });
}

QLX_EXPORT TQlxPdf_FileReferenceList* QlxPdf_Document_GetPlainEmbeddedFiles(TQlxPdf_Document* document) {
    return Barrier(
        [&]() -> TQlxPdf_FileReferenceList* { return NewList<CPlainEmbeddedFilesList>(document); });
}

QLX_EXPORT TQlxPdf_FileReferenceList* QlxPdf_Document_GetAssociatedFiles(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdf_FileReferenceList* { return NewList<CAssociatedFilesList>(document); });
}

QLX_EXPORT TQlxPdf_FileReferenceList* QlxPdf_Document_GetAllEmbeddedFiles(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdf_FileReferenceList* { return NewList<CAllEmbeddedFilesList>(document); });
}
