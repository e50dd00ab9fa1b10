/*
 * Finds the width and box that a glyph procedure declares by running the content parser one
 * operator at a time and stopping early. ParseBBox drives the loop; the handlers for the two
 * metrics operators store the operands and set the flag that it returns.
 */
#include "content/pdfcharprocparser.h"

namespace PDF {

namespace {

// Where reading stops: the metrics operators, and those that start to mark
// the page, before which the metrics must stand.
bool EndsMetrics(CScanner::TToken token) {
    switch (static_cast<int>(token)) {
        case CScanner::OperatorToken("BI"):
        case CScanner::OperatorToken("BT"):
        case CScanner::OperatorToken("Do"):
        case CScanner::OperatorToken("TJ"):
        case CScanner::OperatorToken("Tj"):
        case CScanner::OperatorToken("c"):
        case CScanner::OperatorToken("d0"):
        case CScanner::OperatorToken("d1"):
        case CScanner::OperatorToken("h"):
        case CScanner::OperatorToken("l"):
        case CScanner::OperatorToken("m"):
        case CScanner::OperatorToken("n"):
        case CScanner::OperatorToken("v"):
        case CScanner::OperatorToken("y"):
            return true;
        default:
            return false;
    }
}

}  // namespace

CCharProcParser::CCharProcParser(CDocument* document, IByteStream* glyphStream)
    : CContentParser(document, glyphStream, CRect::Null, 0) {}

bool CCharProcParser::ParseBBox() {
    // The procedure's own resources are not needed to find its metrics.
    CParserContext context(nullptr, CObjectPtr());
    SetContext(&context);
    Reset(false);
    // An empty procedure is already at its end after the reset, so no operator is asked for.
    if (GetScanner().m_token != CScanner::eTokenEOF) {
        CScanner::TToken token;
        do {
            // The handlers run inside this call, so the metrics are stored by the time their
            // operator ends the loop.
            token = GetNextOperator();
        } while (token != CScanner::eTokenEOF && token != CScanner::eTokenInvalid && !EndsMetrics(token));
    }
    // The context is a local of this call; the parser must not keep a pointer to it.
    SetContext(nullptr);
    return m_bHasMetrics;
}

void CCharProcParser::OnGlyphWidth(double wx, double wy) {
    m_bHasMetrics = true;
    m_bColored = true;
    m_dWx = wx;
    m_dWy = wy;
}

void CCharProcParser::OnBoundingBox(double wx, double wy, double llx, double lly, double urx, double ury) {
    m_bHasMetrics = true;
    // A "d1" glyph takes its colour from the text that shows it.
    m_bColored = false;
    m_dWx = wx;
    m_dWy = wy;
    m_bbox[0] = llx;
    m_bbox[1] = lly;
    m_bbox[2] = urx;
    m_bbox[3] = ury;
}

}  // namespace PDF
