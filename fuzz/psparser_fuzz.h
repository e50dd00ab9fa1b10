// The PostScript interpreter path that psparser_fuzzer feeds and the
// regression test replays: the data run as a program through a parser whose
// operators are those of Type 1 font programs ("RD" and "-|" read a string
// of the popped length from the stream, "NP" and "|" put into an array, "ND"
// and "|-" define, StandardEncoding pushes the encoding's names, FontDirectory
// a dictionary, definefont keeps the font and findfont gives it back).
// Executable names starting with "stop" and the keyword moveto are refused.
// Stacks left filled after a run, or a font, Private dictionary or font
// directory that holds itself or nests deeper than the parser's bounds allow,
// abort; so does anything the sanitizers see (a reference cycle leaks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/fontfile/psparser.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfglyphlist.h"
#include "zidive/object/pdfobject.h"

namespace PS::Fuzzing {

class CFuzzParser : public CParser {
public:
    using CParser::CParser;

    bool OnOperator(CScanner::TToken token, const char* name) override {
        if (token != CScanner::eOperator) return OnKeyword(token);
        if (std::strcmp(name, "RD") == 0 || std::strcmp(name, "-|") == 0) return ReadString();
        if (std::strcmp(name, "NP") == 0 || std::strcmp(name, "|") == 0) {
            const PDF::CObjectPtr value = Pop();
            const PDF::CObjectPtr index = Pop();
            StoreElement(Pop(), index ? index->GetIntegerValue() : 0, value);
            return true;
        }
        if (std::strcmp(name, "ND") == 0 || std::strcmp(name, "|-") == 0) {
            const PDF::CObjectPtr value = Pop();
            const PDF::CObjectPtr key = Pop();
            const char* text = key ? key->GetName() : nullptr;
            StoreEntry(m_pCurrentDict, text != nullptr ? text : "NONAME", value);
            return true;
        }
        return std::strncmp(name, "stop", 4) != 0;
    }

    bool IsClear() const { return m_nOperands == 0 && m_nDictionaries == 0 && !m_pCurrentDict; }
    const PDF::CObjectPtr& FontDict() const { return m_pFontDict; }
    const PDF::CObjectPtr& PrivateDict() const { return m_pPrivateDict; }
    // The dictionary definefont was given last.
    const PDF::CObjectPtr& Font() const { return m_pFont; }
    const PDF::CObjectPtr& FontDirectory() const { return m_pFontDirectory; }

private:
    bool OnKeyword(CScanner::TToken token) {
        switch (token) {
            case CScanner::eStandardEncoding:
                Push(StandardEncoding());
                return true;
            case CScanner::eFontDirectory:
                if (!m_pFontDirectory) m_pFontDirectory = new PDF::CDictionaryObject;
                Push(m_pFontDirectory);
                return true;
            case CScanner::edefinefont:
                m_pFont = Pop();
                Pop();
                Push(m_pFont);
                return true;
            case CScanner::efindfont:
                Pop();
                Push(m_pFont);
                return true;
            default:
                return token != CScanner::emoveto;
        }
    }

    static PDF::CObjectPtr StandardEncoding() {
        const PDF::CObjectPtr names = new PDF::CArrayObject;
        for (const unsigned short glyph : PDF::g_iStandardEncoding)
            names->Add(PDF::CNameObject::Shared(glyph == 0 ? ".notdef" : PDF::g_szGlyph[glyph]));
        return names;
    }

    bool ReadString() {
        const PDF::CObjectPtr length = Pop();
        const int count = length ? length->GetIntegerValue() : 0;
        ZAZ::CBufferedInputStream* stream = m_scanner.m_pStream;
        stream->ReadChar();
        std::vector<unsigned char> bytes;
        for (int i = 0; i < count; ++i) {
            const int c = stream->ReadChar();
            if (c < 0) break;
            bytes.push_back(static_cast<unsigned char>(c));
        }
        Push(new PDF::CStringObject(bytes.data(), static_cast<int>(bytes.size())));
        return true;
    }

    PDF::CObjectPtr m_pFont;
    PDF::CObjectPtr m_pFontDirectory;
};

// Depth-first over the containers below value, each finished one once.
inline void CheckAcyclic(PDF::CObject* value, std::unordered_set<PDF::CObject*>& path,
                         std::unordered_set<PDF::CObject*>& done) {
    if (value == nullptr || (!value->IsArray() && !value->IsDictionary()) || done.count(value)) return;
    constexpr std::size_t kDeepest = CParser::kMaxNesting + 1024 + 2;
    if (!path.insert(value).second || path.size() > kDeepest) std::abort();
    if (value->IsArray()) {
        for (int i = 0; i < value->GetSize(); ++i) CheckAcyclic(value->GetAt(i), path, done);
    } else {
        for (int p = value->GetBegin(); p != value->GetEnd(); p = value->GetNext(p))
            CheckAcyclic(value->GetValue(p), path, done);
    }
    path.erase(value);
    done.insert(value);
}

inline int FuzzPSParser(const std::uint8_t* data, std::size_t size) {
    const auto parser =
        std::make_unique<CFuzzParser>(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    parser->Parse();
    if (!parser->IsClear()) std::abort();
    std::unordered_set<PDF::CObject*> path, done;
    CheckAcyclic(parser->FontDict(), path, done);
    CheckAcyclic(parser->PrivateDict(), path, done);
    CheckAcyclic(parser->Font(), path, done);
    CheckAcyclic(parser->FontDirectory(), path, done);
    return 0;
}

}  // namespace PS::Fuzzing
