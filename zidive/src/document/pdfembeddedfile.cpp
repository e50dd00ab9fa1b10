#include "zidive/document/pdfembeddedfile.h"

#include "object/pdfvalueaccess.h"
#include "radeze/bsefile.h"
#include "radeze/bseurl.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdffilereference.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Year to second, both offset fields and the day of week.
constexpr unsigned kLocalDateFields = 959;

bool SameText(const ZAZ::CBasicString<unsigned short>& current, const unsigned short* text) {
    return text == nullptr ? current.empty() : current == text;
}

CObjectPtr NewString(const CString& bytes) {
    return CObjectPtr(new CStringObject(bytes));
}

CObjectPtr NewName(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

CString TextBytes(const unsigned short* text) {
    return CTextString(text);
}

}  // namespace

ZAZ::CObjectPtr<CEmbeddedFile> CEmbeddedFile::Create(const CByteStreamPtr& stream, ZAZ::IErrorContext*,
                                                     const unsigned short* name, int associate,
                                                     const unsigned short* relationship,
                                                     const unsigned short* mimeType,
                                                     const unsigned short* description,
                                                     const CDate* modDate) {
    if (stream == nullptr || !stream->IsValid()) return {};
    ZAZ::CObjectPtr<CEmbeddedFile> file(new CEmbeddedFile());
    file->SetModified(true);
    file->m_pStream = stream;
    if (name != nullptr && name[0] != 0) {
        file->m_fileName = name;
    } else if (const char* path = stream->GetFileName(); path != nullptr) {
        const ZAZ::CFile location(path, nullptr);
        file->m_fileName = ZAZ::CStringAdapter<char, unsigned short>(location.GetName());
    }
    file->m_nAssociate = associate;
    if (relationship != nullptr && relationship[0] != 0)
        file->m_relationship = ZAZ::CStringAdapter<unsigned short, char>(relationship);
    if (mimeType != nullptr && mimeType[0] != 0)
        file->m_mimeType = ZAZ::CStringAdapter<unsigned short, char>(mimeType);
    if (description != nullptr && description[0] != 0) file->m_description = description;
    if (modDate != nullptr && modDate->IsValid())
        file->m_modDate = *modDate;
    else
        file->m_modDate.SetLocalTime(nullptr, kLocalDateFields);
    return file;
}

ZAZ::CObjectPtr<CEmbeddedFile> CEmbeddedFile::Create(const char* path, ZAZ::IErrorContext* context,
                                                     const unsigned short* name, int associate,
                                                     const unsigned short* relationship,
                                                     const unsigned short* mimeType,
                                                     const unsigned short* description,
                                                     const CDate* modDate) {
    if (path == nullptr) return {};
    const CByteStreamPtr stream(ZAZ::CURLStream::Create(path, context));
    if (stream == nullptr || !stream->IsValid()) return {};
    CDate lastWrite;
    const ZAZ::CFile local(path, nullptr);
    if (modDate == nullptr && local.Exists()) {
        const ZAZ::CTime time(static_cast<std::int64_t>(local.GetLastWriteTime()));
        if (lastWrite.SetLocalTime(&time, kLocalDateFields)) modDate = &lastWrite;
    }
    return Create(stream, context, name, associate, relationship, mimeType, description, modDate);
}

bool CEmbeddedFile::Load(PDF::CObject* fileSpecification, CDocument* document) {
    if (fileSpecification == nullptr) return false;
    CSemanticObject::Load(fileSpecification);
    const CFileSpec spec{CObjectPtr(fileSpecification)};
    if (!spec.GetFileName(m_fileName, nullptr)) return false;
    const CObjectPtr stream(spec.GetEmbeddedFile(nullptr));
    const char* subtype = NameOf(Entry(stream, "Subtype"));
    m_mimeType = subtype != nullptr ? subtype : "";
    ReadParameters(stream);
    m_pStream = stream != nullptr ? stream->GetDecodedStream() : CByteStreamPtr();
    spec.GetDescription(m_description);
    const char* relationship = spec.GetAFRelationship();
    m_relationship = relationship != nullptr ? relationship : "";
    m_nAssociate = document != nullptr ? document->GetFileAssociation(fileSpecification) : -1;
    m_bUsedInAnnot = document != nullptr && document->IsAnnotationFileSpec(fileSpecification);
    SetModified(false);
    m_bDataModified = false;
    return true;
}

void CEmbeddedFile::ReadParameters(const CObjectPtr& stream) {
    const CObjectPtr parameters = Entry(stream, "Params");
    if (!IsDictionary(parameters)) return;
    CDate date;
    date = parameters->GetEntry("ModDate");
    if (date.IsValid()) m_modDate = date;
    date = CDate();
    date = parameters->GetEntry("CreationDate");
    if (date.IsValid()) m_creationDate = date;
    // All 64 bits: files of 2 GiB and more keep their size.
    if (const CObjectPtr size = parameters->GetEntry("Size"); size != nullptr) m_nSize = size->Tell();
    if (const CObjectPtr checkSum = parameters->GetEntry("CheckSum"); checkSum != nullptr)
        m_checkSum = checkSum->GetStringValue();
}

CObjectPtr CEmbeddedFile::NewObject(CDocument* document, TObjStmCategory category) {
    if (document == nullptr || document->GetFile() == nullptr) return {};
    return document->GetFile()->CreateObject(0, 0, category);
}

PDF::CObject* CEmbeddedFile::Store(CDocument* document) {
    CObjectPtr spec(CSemanticObject::GetObject());
    if (spec != nullptr && !IsModified()) return spec.Get();
    CSemanticObject::Store(document);
    if (spec == nullptr) {
        spec =
            NewObject(document, document != nullptr ? document->GetObjStmCategory(CDocument::eObjStmEmbedded)
                                                    : kNoObjectStream);
        if (spec == nullptr) return nullptr;
        CSemanticObject::Load(spec.Get());
        SetModified(false);
    }
    CObjectPtr files(new CDictionaryObject());
    files->AddEntry("F", CObjectPtr(StoreEmbeddedFile(document)));
    spec->AddEntry("Type", NewName("Filespec"));
    const CString name = TextBytes(m_fileName);
    spec->AddEntry("F", NewString(name));
    spec->AddEntry("UF", NewString(name));
    if (!m_description.empty())
        spec->AddEntry("Desc", NewString(TextBytes(m_description)));
    else
        spec->DeleteEntry("Desc");
    spec->AddEntry("EF", files);
    if (m_nAssociate >= 0)
        spec->AddEntry("AFRelationship", NewName(m_relationship));
    else
        spec->DeleteEntry("AFRelationship");
    if (m_pCollectionItem != nullptr) {
        const CObjectPtr item =
            NewObject(document, document != nullptr ? document->GetObjStmCategory(CDocument::eObjStmEmbedded)
                                                    : kNoObjectStream);
        if (item != nullptr) {
            item->SetValueObject(m_pCollectionItem);
            spec->AddEntry("CI", item);
        }
    }
    spec->Store(true);
    return spec.Get();
}

PDF::CObject* CEmbeddedFile::StoreEmbeddedFile(CDocument* document) {
    if (m_pStreamObject == nullptr) {
        m_pStreamObject = NewObject(document, kNoObjectStream);
        if (m_pStreamObject == nullptr) return nullptr;
    } else if (!m_bDataModified) {
        return m_pStreamObject.Get();
    }
    CObjectPtr parameters(new CDictionaryObject());
    const long long length = m_pStream != nullptr ? m_pStream->GetLength() : 0;
    const long long size = length > 0 ? length : m_nSize;
    if (size >= 1) {
        parameters->AddEntry("Size", CIntegerObject::Shared(size));
        m_nSize = size;
    }
    if (!m_checkSum.IsEmpty()) parameters->AddEntry("CheckSum", NewString(m_checkSum));
    parameters->AddEntry("ModDate", NewString(CString(m_modDate)));
    if (m_creationDate.IsValid()) parameters->AddEntry("CreationDate", NewString(CString(m_creationDate)));
    m_pStreamObject->AddEntry("Type", NewName("EmbeddedFile"));
    m_pStreamObject->AddEntry("Subtype", NewName(m_mimeType));
    m_pStreamObject->AddEntry("Params", parameters);
    if (m_pStream != nullptr) m_pStream->Seek(0);
    m_pStreamObject->Encode(m_pStream.Get(), "FlateDecode", CObjectPtr());
    m_pStreamObject->Store(true);
    // Later reads see what was stored; the caller's stream is let go of.
    m_pStream = m_pStreamObject->GetDecodedStream();
    m_bDataModified = false;
    return m_pStreamObject.Get();
}

void CEmbeddedFile::AddCIField(const unsigned short* name, const CObjectPtr& value) {
    if (name == nullptr) return;
    if (m_pCollectionItem == nullptr) m_pCollectionItem = new CDictionaryObject();
    const ZAZ::CStringAdapter<unsigned short, char> key(name);
    const std::string_view field(static_cast<const char*>(key));
    if (field == "Desc") {
        const CTextString text(CString(StringOf(value)));
        SetDesc(text);
    } else if (field == "ModDate" || field == "CreationDate") {
        CDate date;
        date = value;
        if (field == "ModDate")
            SetModDate(date);
        else
            SetCreationDate(date);
    } else {
        m_pCollectionItem->AddEntry(key, value);
    }
}

void CEmbeddedFile::MarkChanged(bool data) {
    SetModified(true);
    if (data) m_bDataModified = true;
}

void CEmbeddedFile::SetStream(IByteStream* stream) {
    m_pStream = stream;
    m_nSize = -1;
    m_checkSum.Clear();
    MarkChanged(true);
}

void CEmbeddedFile::SetFileName(const unsigned short* name) {
    if (SameText(m_fileName, name)) return;
    m_fileName = name;
    MarkChanged(false);
}

void CEmbeddedFile::SetModDate(const CDate& date) {
    m_modDate = date;
    MarkChanged(true);
}

void CEmbeddedFile::SetCreationDate(const CDate& date) {
    m_creationDate = date;
    MarkChanged(true);
}

void CEmbeddedFile::SetCheckSum(const CString& checkSum) {
    if (m_checkSum != checkSum) m_checkSum = checkSum;
}

void CEmbeddedFile::SetDesc(const unsigned short* description) {
    if (SameText(m_description, description)) return;
    m_description = description;
    MarkChanged(false);
}

void CEmbeddedFile::SetAssociate(int associate) {
    if (m_nAssociate == associate) return;
    m_nAssociate = associate;
    MarkChanged(false);
}

void CEmbeddedFile::SetAFRelationship(const char* relationship) {
    if (m_relationship == (relationship != nullptr ? relationship : "")) return;
    m_relationship = relationship;
    MarkChanged(false);
}

void CEmbeddedFile::SetMimeType(const char* mimeType) {
    if (m_mimeType == (mimeType != nullptr ? mimeType : "")) return;
    m_mimeType = mimeType;
    MarkChanged(true);
}

void CEmbeddedFile::SetIdentifier(const CString& identifier) {
    if (m_identifier != identifier) m_identifier = identifier;
}

}  // namespace PDF
