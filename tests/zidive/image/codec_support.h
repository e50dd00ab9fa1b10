// Image files and codecs for the tests of the codec layer.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/image/pdfcodec.h"
#include "zidive/object/pdfobject.h"

namespace PDF::Testing {

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

// Everything a stream holds from its start; "<none>" without a stream.
inline std::string Content(ZAZ::IBasicStream<unsigned char>* stream) {
    if (stream == nullptr) return "<none>";
    stream->Reset();
    return ReadAll(stream);
}

// A buffered stream over bytes, as codecs read files.
inline ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> Buffered(const std::string& bytes) {
    return new ZAZ::CBufferedInputStream(Memory(bytes), false);
}

// The samples of a binary PGM or PPM file.
inline std::string PnmSamples(const std::string& pnm) {
    std::size_t at = 0;
    for (int fields = 0; fields < 4; ++fields) {
        at = pnm.find_first_not_of(" \n", at);
        at = pnm.find_first_of(" \n", at);
    }
    return pnm.substr(at + 1);
}

// A directory of files made by a script of tests/data/codecs, once per
// process; empty when the script failed (its tools missing).
inline std::filesystem::path MadeFiles(const char* script) {
    // The files of all scripts go when the process ends.
    static const struct CFolder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("cvrn-codecs-" + std::to_string(getpid()));
        ~CFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    const std::filesystem::path directory = folder.path / script;
    if (std::filesystem::exists(directory / "done")) return directory;
    const std::filesystem::path path = std::filesystem::path(CVRN_TEST_DATA_DIR) / "codecs" / script;
    if (!Succeeds("'" + path.string() + "' '" + directory.string() + "'")) return {};
    std::ofstream(directory / "done") << "";
    return directory;
}

// A value in PDF syntax, reals with one decimal, references as "N G R";
// "null" for an empty pointer.
inline std::string Text(const CObjectPtr& value) {
    CObject* object = value.Get();
    if (object == nullptr) return "null";
    if (object->IsReference())
        return std::to_string(object->GetObjNumber()) + " " + std::to_string(object->GetGenNumber()) + " R";
    if (object->IsBoolean()) return object->GetBooleanValue() ? "true" : "false";
    if (object->IsInteger()) return std::to_string(object->Tell());
    if (object->IsReal()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", object->GetRealValue());
        return text;
    }
    if (object->IsName()) return std::string("/") + object->GetName();
    if (object->IsString()) return "(" + std::string(object->GetStringValue().ToStringView()) + ")";
    std::string out;
    if (object->IsArray()) {
        for (int i = 0; i < object->GetSize(); ++i) out += (i > 0 ? " " : "") + Text(object->GetAt(i));
        return "[" + out + "]";
    }
    for (int p = object->GetBegin(); p != object->GetEnd(); p = object->GetNext(p))
        out += std::string(" /") + object->GetKey(p) + " " + Text(object->GetValue(p));
    return "<<" + out + " >>";
}

// The rows the codec's page decodes to, "<failed>" after the last that did.
inline std::string DecodedRows(CCodec& codec) {
    std::string rows;
    std::vector<unsigned char> row(codec.GetRowSize());
    for (int y = 0; y < codec.GetHeight(); ++y) {
        if (!codec.Decode(y, row.data())) return rows + "<failed>";
        rows.append(row.begin(), row.end());
    }
    return rows;
}

// A codec opened on bytes with page 1 selected; its stream stays alive with
// it.
struct COpenedCodec {
    explicit COpenedCodec(const std::string& bytes, ZAZ::IErrorContext* context = nullptr)
        : input(Buffered(bytes)) {
        codec = CCodec::CreateCodec(context, input.Get());
        opened = codec && codec->Open(input.Get()) && codec->SetPage(1);
    }

    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input;
    std::unique_ptr<CCodec> codec;
    bool opened = false;
};

}  // namespace PDF::Testing
