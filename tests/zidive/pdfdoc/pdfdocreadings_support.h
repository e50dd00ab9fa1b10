// What the shading, form, pattern and soft-mask tests share: pikepdf's
// reading of every such object of the PDF files of tests/data (the "read" of
// tests/data/pdfdoc/shadings.py or patterns.py), the hash it prints of
// decoded data, and the adapters' readings in the same form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdfdoc_support.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/object/pdfcontainers.h"

namespace PDFDOC::Testing {

// One object's line without its number, by object number, by file.
using TReadings = std::map<std::string, std::map<int, std::string> >;

// What script (a fixture script of tests/data) prints for "read" of every
// PDF file of tests/data.
inline TReadings PikepdfReadings(const char* script = "pdfdoc/shadings.py") {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataPath("")))
        if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
    std::string arguments;
    for (const std::string& file : files) arguments += " '" + file + "'";
    std::istringstream lines(PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                                                  DataPath(script).string() + "' read" + arguments));
    TReadings readings;
    std::string line, file;
    while (std::getline(lines, line)) {
        if (line.rfind("file ", 0) == 0) {
            file = line.substr(5);
            continue;
        }
        const std::size_t space = line.find(' ');
        readings[file][std::stoi(line.substr(0, space))] = line.substr(space + 1);
    }
    return readings;
}

// The length and 32-bit FNV-1a hash of what stream holds from where it is.
inline std::string Fingerprint(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >& stream) {
    const std::string bytes = stream != nullptr ? PDF::Testing::ReadAll(stream.Get()) : std::string();
    std::uint32_t hash = 0x811C9DC5;
    for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x01000193;
    char text[32];
    std::snprintf(text, sizeof text, "%zu %08x", bytes.size(), hash);
    return text;
}

// Direct values for dictionaries made by hand.
inline PDF::CObjectPtr Real(double value) {
    return new PDF::CRealObject(value);
}
inline PDF::CObjectPtr Integer(int value) {
    return PDF::CIntegerObject::Shared(value);
}
inline PDF::CObjectPtr Name(const char* name) {
    return new PDF::CNameObject(name);
}
inline PDF::CObjectPtr Boolean(bool value) {
    return new PDF::CBooleanObject(value);
}
inline PDF::CObjectPtr Reals(std::initializer_list<double> values) {
    const PDF::CObjectPtr array = new PDF::CArrayObject();
    for (const double value : values) array->Add(Real(value));
    return array;
}

inline std::string RectNumbers(const ZAZ::CRect& box) {
    return Numbers({box.left, box.bottom, box.right, box.top});
}

inline std::string MatrixNumbers(const ZAZ::CTransformMatrix& m) {
    return Numbers({m.a, m.b, m.c, m.d, m.e, m.f});
}

}  // namespace PDFDOC::Testing
