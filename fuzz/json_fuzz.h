// The JSON reader and writer, as json_fuzzer feeds them and the regression
// test replays them: the bytes are read as UTF-8 text, and a tree that reads
// is written, read back and written again. The first text written must read
// without error and give the same text the second time (the writer's numbers
// are then at their fixed point); anything else aborts, and the sanitizers
// report the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "radeze/bsejson.h"
#include "radeze/bsememorystream.h"

namespace ZAZ::Fuzzing {

inline std::vector<unsigned short> WriteJson(const JSON::CValue& value) {
    std::vector<unsigned short> text(value.Write(nullptr, 0));
    if (value.Write(text.data(), text.size()) != text.size()) std::abort();
    return text;
}

inline int FuzzJsonReading(const std::uint8_t* data, std::size_t size) {
    const CObjectPtr<CMemoryStream> bytes(new CMemoryStream(data, size));
    const CObjectPtr<CTextInputStream> reader(new CTextInputStream(bytes, CTextStream::eUTF8));
    JSON::CValue tree;
    try {
        tree = JSON::CValue::Read(reader);
    } catch (JSON::CError* error) {
        const std::unique_ptr<JSON::CError> owned(error);
        if (error->GetCode() != JSON::CError::eMalformed &&
            error->GetCode() != JSON::CError::eUnexpectedToken)
            std::abort();
        return 0;
    }
    const std::vector<unsigned short> first = WriteJson(tree);
    try {
        if (WriteJson(JSON::CValue::Read(first.data())) != first) std::abort();
    } catch (JSON::CError* error) {
        delete error;
        std::abort();
    }
    return 0;
}

}  // namespace ZAZ::Fuzzing
