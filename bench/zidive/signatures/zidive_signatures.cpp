// Opens the PDF file named by its argument, lists its signature fields and
// reads each one's full name, and each signed one's signer and signing date,
// as pdfsig -nocert shows them; prints the number of signed fields. Exits
// with 1 when the file cannot be opened.
#include <cstdio>

#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/signature/pdfsignatures.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    ZAZ::CObjectPtr<PDF::IByteStream> stream(new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr));
    PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(stream.Get(), PDF::CTextString(), false)) return 1;
    int signedFields = 0;
    {
        ZAZ::CObjectArray<PDF::PDFSIG::CSignatureField*> fields =
            PDF::PDFSIG::CSignatureField::LoadSignatures(&document);
        for (int i = 0; i < fields.size(); ++i) {
            fields[i]->GetFieldName();
            auto* field = dynamic_cast<PDF::PDFSIG::CSignedSignatureField*>(fields[i]);
            if (field == nullptr) continue;
            field->GetName();
            ZAZ::CDate date;
            signedFields += field->GetDate(date, nullptr) ? 1 : 0;
        }
    }
    document.Close();
    std::printf("%d\n", signedFields);
    return 0;
}
