// The walk over a file's objects through the helper layer's views that
// cvrn_views_fuzzer feeds and the regression test replays: the bytes open as
// a PDF file and every numbered object of its table is followed with
// derefRecursive and described token by token through the views, each
// reference inside it followed as well. The peer test compares the same
// tokens with what pikepdf reads. Anything the sanitizers see aborts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/cvrn/cvrnobject.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfxref.h"

namespace PDF::Fuzzing {

// Object numbers walked at most: enough for every input the fuzzer makes
// while keeping one run short when a table claims millions of entries.
inline constexpr int kMaxViewedObjects = 100000;

inline std::string HexOf(const std::string& bytes) {
    std::string hex;
    char digits[3];
    for (const unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

// The tokens of one value, in the order a reader meets them: "null", "b0"
// or "b1", "i" and the integer, "r" and the real, "n" and the name's bytes
// in hexadecimal, "s" and the UTF-8 of the text, "S" for a stream, "R" and
// the object number for a reference (not walked into, but followed to its
// end), "a" and the length of an array before its elements, "d" and the
// number of keys of a dictionary before its keys ("k" and their bytes in
// hexadecimal) in byte order, each followed by its value. Keys without a
// value are left out. The walk keeps its own stack, so deep nesting costs
// no recursion.
inline void DescribeValue(const cvrn::RcRawObject& value, std::vector<std::string>& tokens) {
    std::vector<std::pair<std::string, cvrn::RcRawObject>> pending{{std::string(), value}};
    while (!pending.empty()) {
        auto [key, object] = std::move(pending.back());
        pending.pop_back();
        if (!key.empty()) tokens.push_back("k" + key);
        switch (object.kind()) {
            case PDF::eBoolean:
                tokens.push_back(object.asBool()->value() ? "b1" : "b0");
                break;
            case PDF::eInteger:
                tokens.push_back("i" + std::to_string(object.asInt()->value()));
                break;
            case PDF::eReal: {
                char text[40];
                std::snprintf(text, sizeof text, "r%.17g", object.asReal()->value());
                tokens.emplace_back(text);
                break;
            }
            case PDF::eString:
                tokens.push_back("s" + HexOf(object.asString()->value()));
                break;
            case PDF::eName:
                tokens.push_back("n" + HexOf(object.asName()->value()));
                break;
            case PDF::eStream:
                tokens.emplace_back("S");
                break;
            case PDF::eIndirect:
                tokens.push_back("R" + std::to_string(object.ptr()->GetObjNumber()));
                cvrn::derefRecursive(object);
                break;
            case PDF::eArray: {
                const cvrn::RcRawArray array = *object.asArray();
                tokens.push_back("a" + std::to_string(array.size()));
                for (int index = array.size() - 1; index >= 0; --index)
                    pending.emplace_back(std::string(), *array.at(index));
                break;
            }
            case PDF::eDictionary: {
                const cvrn::RcRawDictionary dictionary = *object.asDictionary();
                std::vector<std::string> keys;
                for (int index = 0; index < dictionary.size(); ++index) {
                    std::string name = dictionary.keyAt(index);
                    if (dictionary.contains(name)) keys.push_back(std::move(name));
                }
                std::sort(keys.begin(), keys.end());
                tokens.push_back("d" + std::to_string(keys.size()));
                for (auto name = keys.rbegin(); name != keys.rend(); ++name)
                    pending.emplace_back(HexOf(*name), *dictionary.find(*name));
                break;
            }
            default:
                tokens.emplace_back("null");
                break;
        }
    }
}

// The tokens of a numbered object: "S" before the dictionary of a stream,
// then the value its chain of references ends at ("null" when the chain is
// too long).
inline std::vector<std::string> DescribeObject(const CObjectPtr& object) {
    std::vector<std::string> tokens;
    if (object != nullptr && object->IsStream()) tokens.emplace_back("S");
    DescribeValue(cvrn::derefRecursive(cvrn::RcRawObject(object)).value_or(cvrn::RcRawObject()), tokens);
    return tokens;
}

inline int FuzzCvrnViews(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    CFile file(nullptr);
    if (!file.Open(input, false)) return 0;
    // Loading may recover objects and so grow the table.
    for (int number = 1; number < std::min(file.GetXRefTable().GetSize(), kMaxViewedObjects); ++number) {
        const CXRefTable::CEntry& entry = file.GetXRefTable().GetEntry(number);
        DescribeObject(file.GetObject(number, entry.kind == CXRefTable::eInUse ? entry.nSecond : 0));
    }
    file.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
