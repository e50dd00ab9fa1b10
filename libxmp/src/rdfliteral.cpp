/*
 * Holds the text of RDF literals, and the language of plain ones, as malloc copies that the
 * destructors free. Getters copy into the caller's buffer, and comparisons use the held copy.
 */
#include "cvrnxmp/rdfliteral.h"

#include <cstdlib>

#include "radeze/bsecrtl.h"
#include "rdftext.h"

namespace RDF {

namespace {

unsigned long CopyOut(const unsigned short* text, unsigned short* buffer, unsigned long size) {
    if (buffer == nullptr || text == nullptr) return 0;
    zaz_wcsncpy(buffer, text, size);
    // The terminator counts and size caps the answer: "abc" needs 4, so size 10 gives 4 and size 3
    // gives 3.
    const unsigned long needed = zaz_wcslen(text) + 1;
    return needed < size ? needed : size;
}

bool SameText(const unsigned short* held, const unsigned short* text) {
    // No text equals only no text, not the empty text.
    if (text == nullptr) return held == nullptr;
    return held != nullptr && zaz_wcscmp(held, text) == 0;
}

}  // namespace

CLiteral::CLiteral(CGraph* graph, const unsigned short* text) : CNode(graph), m_content(CopyText(text)) {}

CLiteral::~CLiteral() {
    std::free(m_content);
}

unsigned long CLiteral::_GetContent(unsigned short* buffer, unsigned long size) const {
    return CopyOut(m_content, buffer, size);
}

bool CLiteral::_HasContent(const unsigned short* text) const {
    return SameText(m_content, text);
}

// If copying the language throws, the finished base part is destroyed and frees the text.
CPlainLiteral::CPlainLiteral(CGraph* graph, const unsigned short* text, const unsigned short* language)
    : CLiteral(graph, text), m_language(CopyText(language)) {}

CPlainLiteral::~CPlainLiteral() {
    std::free(m_language);
}

unsigned long CPlainLiteral::_GetLang(unsigned short* buffer, unsigned long size) const {
    return CopyOut(m_language, buffer, size);
}

bool CPlainLiteral::_HasLang(const unsigned short* text) const {
    return SameText(m_language, text);
}

}  // namespace RDF
