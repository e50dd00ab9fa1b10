// The security paths that pdfsecurity_fuzzer feeds. Decrypting: the input
// opened as a PDF file, its Encrypt dictionary read by the security handler,
// the passwords tried as the user's and the owner's (empty, "user",
// "owner"), and every object loaded after each accepted password: strings
// decrypted with their object's key, stream data through the decrypting
// window. Encrypting: a copy updated with every object stored again under
// the key the first accepted password opened, and a new file encrypted with
// a method and passwords taken from the input, holding the input as a string
// and as stream data; each written file is opened again with its password
// and read whole. Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "pdffile_fuzz.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PDF::Fuzzing {

// Bytes of the input that a new file holds at most: enough for the ciphers'
// block and padding cases, while every run stays short.
constexpr std::size_t kMaxEncryptedBytes = 4096;

// Opens what was written to stream and reads every object with password.
inline void ReadBack(ZAZ::CMemoryStream& stream, const char* password) {
    stream.Reset();
    CFile file(nullptr);
    if (file.Open(&stream, false) && file.Authenticate(CTextString(password))) LoadEveryObject(file);
    file.Close();
}

// Opens a copy of the input for update with password and stores every object
// again, so that its strings and streams are encrypted with the key read.
inline void EncryptCopy(const std::uint8_t* data, std::size_t size, const char* password) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> copy = new ZAZ::CMemoryStream();
    copy->Write(data, static_cast<unsigned long>(size));
    copy->Reset();
    {
        CFile file(nullptr);
        if (!file.Open(copy.Get(), true) || !file.Authenticate(CTextString(password)) ||
            file.GetXRefTable().GetSize() > kMaxWrittenTableSize) {
            file.Close();
            return;
        }
        for (int number = 1; number < file.GetXRefTable().GetSize(); ++number) {
            const CObjectPtr object = LoadedObject(file, number);
            if (object == nullptr) continue;
            object->SetDirty(true);
            file.StoreObject(object, false);
        }
        file.Close();
    }
    ReadBack(*copy, password);
}

// A new file encrypted as the input's first byte chooses, with passwords
// from the input, holding the input as a string and as stream data.
inline void EncryptNewFile(const std::uint8_t* data, std::size_t size) {
    struct TMethod {
        int keyBits;
        const char* name;
    };
    static constexpr TMethod kMethods[] = {{40, "RC4"}, {128, "V2"}, {128, "AESV2"}, {256, "AESV3"}};
    const std::uint8_t choice = size > 0 ? data[0] : 0;
    const TMethod& method = kMethods[choice % std::size(kMethods)];
    const std::string bytes(reinterpret_cast<const char*>(data), std::min(size, kMaxEncryptedBytes));
    const std::string user = bytes.substr(0, bytes.size() / 4);
    const std::string owner = bytes.substr(bytes.size() / 4, bytes.size() / 4);

    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output = new ZAZ::CMemoryStream();
    {
        CFile file(nullptr);
        if (!file.Create(output.Get(), CString(), (choice & 0x10) != 0) || !file.SetVersion({1, 7})) return;
        auto handler = std::make_unique<CStandardSecurityHandler>(&file, CTextString(user.c_str()),
                                                                  CTextString(owner.c_str()), -4,
                                                                  method.keyBits, method.name, method.name);
        if (!handler->OnIsValid() || !file.Secure(handler.release())) return;
        const CObjectPtr text(new CStringObject(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size())));
        const CObjectPtr content = file.CreateObject(0, 0, kNoObjectStream);
        const CByteStreamPtr source(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(bytes.size())));
        content->Encode(source.Get(), (choice & 0x20) != 0 ? "FlateDecode" : nullptr, CObjectPtr());
        const CObjectPtr catalog = file.CreateObject(0, 0, 0);
        catalog->SetValueObject(new CDictionaryObject());
        catalog->AddEntry("Type", new CNameObject("Catalog"));
        catalog->AddEntry("Text", text);
        catalog->AddEntry("Content", content);
        file.SetRoot(catalog);
        file.StoreObject(catalog, true);
        file.Close();
    }
    ReadBack(*output, user.c_str());
}

inline int FuzzPDFSecurity(const std::uint8_t* data, std::size_t size) {
    EncryptNewFile(data, size);
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    CFile file(nullptr);
    if (!file.Open(input, false) || !file.IsEncrypted()) return 0;
    bool encrypted = false;
    for (const char* password : {"", "user", "owner"}) {
        if (!file.Authenticate(CTextString(password))) continue;
        LoadEveryObject(file);
        file.GetObjectStreams();
        // Once: the writer encrypts the same way whichever password gave the
        // key, and each copy costs the key derivation again.
        if (!encrypted) EncryptCopy(data, size, password);
        encrypted = true;
    }
    file.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
