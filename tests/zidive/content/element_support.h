// Helpers of the content-element tests: paths from vertex lists and a
// generator that records the operators appended to it.
#pragma once

#include <string>
#include <vector>

#include "zidive/content/pdfelementstate.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace PDF::Edit::Testing {

inline ZAZ::CObjectPtr<DOC::IPath> Rectangle(double x, double y, double width, double height) {
    ZAZ::CPath vertices;
    vertices.Rectangle(x, y, width, height);
    return new PDFDOC::CPath(vertices);
}

// Operators as short words: q, Q, cm, clip, fill, text, image…
class CRecorder : public ZAZ::CObject, public DOC::IGenerator<DOC::COperator> {
public:
    bool OnIsValid() const override { return true; }
    // Adds exactly one word and one operator per call, so m_words[i] names m_operators[i]. A test
    // can find a position by word and then inspect the full operator there.
    void Append(DOC::CTempOperator op) override {
        switch (op.GetKind()) {
            case DOC::COperator::eSave:
                m_words.push_back("q");
                break;
            case DOC::COperator::eRestore:
                m_words.push_back("Q");
                break;
            case DOC::COperator::eModifyTransform:
                m_words.push_back("cm");
                break;
            case DOC::COperator::ePaintPath:
                // A path operator flagged as a clip gives "clip"; all others give "path", whether
                // they fill or stroke.
                m_words.push_back(op.GetPaintPath()->m_bClip ? "clip" : "path");
                break;
            case DOC::COperator::ePaintText:
                m_words.push_back("text");
                break;
            default:
                // A kind without its own case still takes a place in the sequence.
                m_words.push_back("other");
                break;
        }
        // The move comes last because the switch still reads the kind and the path from op.
        m_operators.push_back(std::move(op));
    }
    std::string Words() const {
        std::string text;
        // The space goes before each word but the first: q, cm, Q become "q cm Q".
        for (const auto& word : m_words) text += (text.empty() ? "" : " ") + word;
        return text;
    }

    std::vector<std::string> m_words;
    std::vector<DOC::COperator> m_operators;
};

inline ZAZ::CTransformMatrix Translation(double x, double y) {
    // Identity scaling with the offset in the last two entries: Translation(5, 7) takes (1, 2) to
    // (6, 9).
    return {1, 0, 0, 1, x, y};
}

}  // namespace PDF::Edit::Testing
