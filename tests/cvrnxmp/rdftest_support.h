// Helpers shared by the RDF tests: documents parsed against a base with their
// rdf:RDF element found, a graph printed as N-Triples, and the comparison of
// two graphs for isomorphism by python3-rdflib (through
// data/rdf/isomorphic.py), which also reads RDF/XML, so a written packet can
// be compared with the graph it came from.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../cvrnxml/xmltest_support.h"
#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmlelement.h"
#include "cvrnxmp/rdfgraph.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"

namespace RDF::Testing {

// N-Triples escapes of UTF-8 text: in literals the quote, the backslash and
// the control characters; in IRIs also what an IRI may not hold.
inline std::string Escaped(const std::string& text, bool iri) {
    static const std::string kNotInIri = "<>\"{}|^`\\";
    std::string out;
    for (unsigned char c : text) {
        if (!iri && c == '"') {
            out += "\\\"";
        } else if (!iri && c == '\\') {
            out += "\\\\";
        } else if (!iri && c == '\n') {
            out += "\\n";
        } else if (!iri && c == '\r') {
            out += "\\r";
        } else if (c < 0x20 ||
                   (iri && (c == ' ' || kNotInIri.find(static_cast<char>(c)) != std::string::npos))) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The graph's statements, one line each: named resources first, then the
// anonymous ones, each with its properties in order. Blank nodes are _:b
// and the resource's position among the anonymous resources.
inline std::string NTriples(const CGraph& graph) {
    using XML::Testing::Narrow;
    std::map<const CResource*, int> blank;
    for (int i = graph.GetAnonResourceBegin(); i != graph.GetAnonResourceEnd();
         i = graph.GetAnonResourceNext(i))
        blank[graph.GetAnonResourceValue(i)] = i;
    auto name = [&](const CResource* resource) {
        if (resource->_GetUriRef() == nullptr) return "_:b" + std::to_string(blank.at(resource));
        return "<" + Escaped(Narrow(resource->_GetUriRef()->_GetString()), true) + ">";
    };
    auto object = [&](CNode* node) {
        if (auto* resource = dynamic_cast<CResource*>(node)) return name(resource);
        const auto* literal = dynamic_cast<CLiteral*>(node);
        std::string text = "\"" + Escaped(Narrow(literal->_GetContent()), false) + "\"";
        if (auto* typed = dynamic_cast<CTypedLiteral*>(node))
            return text + "^^<" + Escaped(Narrow(typed->_GetType()->_GetString()), true) + ">";
        const auto* plain = dynamic_cast<CPlainLiteral*>(node);
        if (plain->_GetLang() != nullptr && *plain->_GetLang() != 0) text += "@" + Narrow(plain->_GetLang());
        return text;
    };
    std::string out;
    auto statements = [&](const CResource* resource) {
        for (int i = resource->GetPropertyBegin(); i != resource->GetPropertyEnd();
             i = resource->GetPropertyNext(i)) {
            const CProperty* property = resource->GetPropertyValue(i);
            out += name(resource) + " <" + Escaped(Narrow(property->_GetPredicate()->_GetString()), true) +
                   "> " + object(property->_GetObject()) + " .\n";
        }
    };
    for (int i = graph.GetResourceBegin(); i != graph.GetResourceEnd(); i = graph.GetResourceNext(i))
        statements(graph.GetResourceValue(i));
    for (int i = graph.GetAnonResourceBegin(); i != graph.GetAnonResourceEnd();
         i = graph.GetAnonResourceNext(i))
        statements(graph.GetAnonResourceValue(i));
    return out;
}

// The document parsed from xml against base (none for the empty text),
// reporting to context.
inline ZAZ::CObjectPtr<XML::CDocument> ParseDocument(const std::string& xml, const std::string& base,
                                                     ZAZ::IErrorContext* context) {
    ZAZ::CObjectPtr<XML::CUriPool> pool(new XML::CUriPool);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(
        new ZAZ::CMemoryStream(xml.data(), static_cast<unsigned long>(xml.size())));
    return ZAZ::CObjectPtr<XML::CDocument>(new XML::CDocument(
        stream, base.empty() ? nullptr : pool->UriFromString(XML::Testing::Wide(base)), true, pool, context));
}

// The first rdf:RDF element in document order, else the document element.
inline XML::CElement* RdfElement(XML::CDocument& document) {
    XML::CUri* rdf = document.UriFromString(reinterpret_cast<const unsigned short*>(kRdfNamespace));
    std::vector<XML::CElement*> pending{document.GetDocumentElement()};
    while (!pending.empty()) {
        XML::CElement* element = pending.back();
        pending.pop_back();
        if (element->HasNamespace(rdf) && element->HasLocalName(XML::Testing::Wide("RDF"))) return element;
        std::vector<XML::CElement*> children;
        for (XML::CElement* child = element->GetFirstChildElement(); child != nullptr;
             child = child->GetNextSiblingElement())
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return document.GetDocumentElement();
}

// The fixture packets (X1's gs-pdfa2.xmp and data/rdf/packets/*.xmp), each
// with its reference: the N-Triples rapper reads from it, made by
// data/rdf/make_packets.sh.
struct FixturePacket {
    std::filesystem::path file;
    std::string reference;
};

inline std::vector<FixturePacket> FixturePackets() {
    const std::filesystem::path packets = CVRN_TEST_DATA_DIR + "/rdf/packets";
    std::vector<std::filesystem::path> files{CVRN_TEST_DATA_DIR + "/xml/tree/gs-pdfa2.xmp"};
    for (const auto& entry : std::filesystem::directory_iterator(packets))
        if (entry.path().extension() == ".xmp") files.push_back(entry.path());
    std::vector<FixturePacket> fixtures;
    for (const auto& file : files)
        fixtures.push_back({file, (packets / (file.filename().string() + ".nt")).string()});
    return fixtures;
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the isomorphism check found.
enum class TIsomorphism { eSame, eDifferent, eUnavailable };

struct IsomorphismResult {
    TIsomorphism verdict;
    std::string report;  // the statements each side has alone, or the error
};

// The command's standard output; status its exit status (-1 when it could
// not run or did not exit).
inline std::string RunTool(const std::string& command, int& status) {
    std::string output;
    status = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int result = pclose(pipe);
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// Compares two graphs given as files: N-Triples for ".nt", RDF/XML read
// against base otherwise. eUnavailable when python3-rdflib is missing.
inline IsomorphismResult Isomorphic(const std::string& first, const std::string& second,
                                    const std::string& base = "") {
    std::string command = "/usr/bin/python3 '" + CVRN_TEST_DATA_DIR + "/rdf/isomorphic.py' ";
    if (!base.empty()) command += "--base '" + base + "' ";
    command += "'" + first + "' '" + second + "' 2>&1";
    IsomorphismResult result{TIsomorphism::eUnavailable, {}};
    int code = 0;
    result.report = RunTool(command, code);
    result.verdict = code == 0    ? TIsomorphism::eSame
                     : code == 77 ? TIsomorphism::eUnavailable
                                  : TIsomorphism::eDifferent;
    return result;
}

// The text in a new file of the test's temporary directory; its path.
// The file is named after the process too: the shards of one test binary run
// side by side and share the temporary folder.
inline std::string WriteTempFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Records every finding as its code in hex followed by what Describe makes
// of its properties; nothing is passed on.
class CFindingRecorder : public ZAZ::CErrorHandler {
public:
    CFindingRecorder() { SetReportThreshold(kReportAll); }
    std::vector<std::string> seen;

protected:
    virtual std::string Describe(const ZAZ::CErrorProperties& properties) = 0;

    void DoReportError(ZAZ::CContextError* error, bool& keep) override {
        char code[16];
        std::snprintf(code, sizeof code, "%08X", static_cast<unsigned int>(error->GetErrorCode()));
        seen.push_back(code + Describe(error->GetProperties()));
        keep = false;
    }
    void OnReport(TPDFErrorCode, va_list) override {}
};

}  // namespace RDF::Testing
