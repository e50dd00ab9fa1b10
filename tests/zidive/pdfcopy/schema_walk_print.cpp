// Prints, for the PDF file named on the command line ("read FILE"), every
// numbered object that the schema walk reaches from the catalog and the
// contexts it reaches it with, one line each: the object number, then the
// context names separated by spaces ("null" for none). The peer check
// tests/native/check_schema_walk.py compares these lines with what pikepdf
// finds in the file.
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "schema_walk_fuzz.h"

namespace {

std::string NameOf(const CTX::IContext* context) {
    if (context == nullptr) return "null";
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(*context).name(), nullptr, nullptr, &status), &std::free);
    std::string text = status == 0 ? name.get() : typeid(*context).name();
    // One spelling whichever demangler wrote it.
    for (std::size_t at; (at = text.find("> >")) != std::string::npos;) text.erase(at + 1, 1);
    for (std::size_t at; (at = text.find(' ')) != std::string::npos;) text.erase(at, 1);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "read") != 0) {
        std::fprintf(stderr, "usage: %s read FILE\n", argv[0]);
        return 2;
    }
    std::ifstream input(argv[2], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    const PDF::CByteStreamPtr stream(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    PDF::CFile file(nullptr);
    if (!file.Open(stream, false)) {
        std::fprintf(stderr, "%s does not open\n", argv[2]);
        return 1;
    }
    // Without the password, what lies outside object streams is walked all
    // the same: the walk reads no string and no stream data.
    file.Authenticate(PDF::CTextString());
    for (const auto& [number, contexts] : PDF::Fuzzing::WalkSchema(file).contexts) {
        std::set<std::string> names;
        for (const CTX::IContext* context : contexts) names.insert(NameOf(context));
        std::printf("%d", number);
        for (const std::string& name : names) std::printf(" %s", name.c_str());
        std::printf("\n");
    }
    return 0;
}
