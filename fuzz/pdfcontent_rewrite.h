// Content written back through the content generator, for the content fuzz
// target, the tests that render rewritten pages and the writing benchmark.
//
// CContentReplay turns one operator read by a parser, with the operands as
// they stand on the parser's stack, into the generator's call for it: "c"
// with the current point as first control point comes back as "v", a
// compatibility section as "BX"/"EX", "TD" as "TL" and "Td", "T*" as itself;
// "sc" and "SC" as "scn" and "SCN"; an operator short of operands, and one
// the generator keeps out of where it stands, is left out. CContentRewriter
// is the parser that feeds it: every operator of a content stream in order,
// inline images included, forms left as they are, through COperatorTap,
// which hands on what a parser reads.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "content/pdfcontentgenerator.h"
#include "content/pdfcontentparser.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::Fuzzing {

class CContentReplay {
public:
    explicit CContentReplay(CContentGenerator& generator) : m_generator(generator) {}

    // token with its operands (count stack entries, the top last).
    void Operator(CScanner::TToken token, const CContentOperand* stack, int count) {
        using T = CScanner;
        const CContentOperand* top = stack + count - 1;
        const auto n = [top](int depth) { return top[-depth].Number(); };
        const auto name = [top](int depth) { return top[-depth].Name(); };
        const int needed = OperandCount(token);
        if (needed < 0 || count < needed) return;
        CContentGenerator& g = m_generator;
        switch (static_cast<int>(token)) {
            case T::OperatorToken("q"):
                g.Save();
                return;
            case T::OperatorToken("Q"):
                g.Restore();
                return;
            case T::OperatorToken("cm"):
                g.CTM(CTransformMatrix(n(5), n(4), n(3), n(2), n(1), n(0)));
                return;
            case T::OperatorToken("w"):
                return g.LineWidth(n(0));
            case T::OperatorToken("J"):
                return g.LineCap(static_cast<int>(top->m_iValue));
            case T::OperatorToken("j"):
                return g.LineJoin(static_cast<int>(top->m_iValue));
            case T::OperatorToken("M"):
                return g.MiterLimit(n(0));
            case T::OperatorToken("d"):
                return Dash(stack, count);
            case T::OperatorToken("ri"):
                return g.RenderingIntent(name(0));
            case T::OperatorToken("i"):
                return g.FlatnessTolerance(n(0));
            case T::OperatorToken("gs"):
                return g.SetGraphicsStateParameters(name(0));
            case T::OperatorToken("CS"):
                return g.StrokeColorSpace(name(0));
            case T::OperatorToken("cs"):
                return g.FillColorSpace(name(0));
            case T::OperatorToken("SC"):
            case T::OperatorToken("SCN"):
            case T::OperatorToken("sc"):
            case T::OperatorToken("scn"):
                return Color(stack, count,
                             token == T::OperatorToken("SC") || token == T::OperatorToken("SCN"));
            case T::OperatorToken("G"):
            case T::OperatorToken("g"):
            case T::OperatorToken("RG"):
            case T::OperatorToken("rg"):
            case T::OperatorToken("K"):
            case T::OperatorToken("k"):
                return DeviceColor(token, top - needed + 1, needed);
            case T::OperatorToken("sh"):
                g.FillWithShading(name(0));
                return;
            case T::OperatorToken("m"):
                g.Move(m_x = n(1), m_y = n(0));
                return;
            case T::OperatorToken("l"):
                g.Line(m_x = n(1), m_y = n(0));
                return;
            case T::OperatorToken("c"):
                g.Curve(n(5), n(4), n(3), n(2), n(1), n(0));
                return At(n(1), n(0));
            case T::OperatorToken("v"):
                g.Curve(m_x, m_y, n(3), n(2), n(1), n(0));
                return At(n(1), n(0));
            case T::OperatorToken("y"):
                g.Curve(n(3), n(2), n(1), n(0), n(1), n(0));
                return At(n(1), n(0));
            case T::OperatorToken("re"):
                g.Rectangle(n(3), n(2), n(1), n(0));
                return At(n(3), n(2));
            case T::OperatorToken("h"):
                g.CloseSubpath();
                return;
            case T::OperatorToken("W"):
            case T::OperatorToken("W*"):
                g.SetClipPathFillMode(token == T::OperatorToken("W*"));
                g.SetClipPath();
                return;
            case T::OperatorToken("S"):
            case T::OperatorToken("s"):
                if (token == T::OperatorToken("s")) g.CloseSubpath();
                g.StrokePath();
                return;
            case T::OperatorToken("f"):
            case T::OperatorToken("F"):
            case T::OperatorToken("f*"):
                g.SetFillMode(token == T::OperatorToken("f*"));
                g.FillPath();
                return;
            case T::OperatorToken("B"):
            case T::OperatorToken("B*"):
            case T::OperatorToken("b"):
            case T::OperatorToken("b*"):
                if (token == T::OperatorToken("b") || token == T::OperatorToken("b*")) g.CloseSubpath();
                g.SetFillMode(token == T::OperatorToken("B*") || token == T::OperatorToken("b*"));
                g.StrokeAndFillPath();
                return;
            case T::OperatorToken("n"):
                g.EndNoPaintPath();
                return;
            case T::OperatorToken("Do"):
                return g.InvokeXObject(name(0));
            case T::OperatorToken("BT"):
                return g.BeginText();
            case T::OperatorToken("ET"):
                return g.EndText();
            case T::OperatorToken("Tc"):
                return g.CharacterSpacing(n(0));
            case T::OperatorToken("Tw"):
                return g.WordSpacing(n(0));
            case T::OperatorToken("Tz"):
                return g.HorizontalScaling(n(0) / 100);
            case T::OperatorToken("TL"):
                return g.TextLeading(n(0));
            case T::OperatorToken("Ts"):
                return g.TextRise(n(0));
            case T::OperatorToken("Tr"):
                return g.TextRenderingMode(static_cast<int>(top->m_iValue));
            case T::OperatorToken("Tf"):
                return g.Font(name(1), n(0));
            case T::OperatorToken("Td"):
                return g.MoveToNextLine(n(1), n(0));
            case T::OperatorToken("TD"):
                g.TextLeading(-n(0));
                return g.MoveToNextLine(n(1), n(0));
            case T::OperatorToken("Tm"):
                return g.TextMatrix(CTransformMatrix(n(5), n(4), n(3), n(2), n(1), n(0)));
            case T::OperatorToken("T*"):
            case T::OperatorToken("BX"):
            case T::OperatorToken("EX"):
                return g.Operator(T::m_szOperator[token - T::eTokenFirstOperator]);
            case T::OperatorToken("Tj"):
                if (top->m_kind == T::eTokenString) g.ShowText(top->m_string);
                return;
            case T::OperatorToken("'"):
                if (top->m_kind == T::eTokenString) g.ShowTextQuote(top->m_string);
                return;
            case T::OperatorToken("\""):
                if (top->m_kind == T::eTokenString) g.ShowTextDblQuote(n(2), n(1), top->m_string);
                return;
            case T::OperatorToken("TJ"):
                return TextArray(stack, count);
            case T::OperatorToken("d0"):
                return g.GlyphWidth(n(1), n(0));
            case T::OperatorToken("d1"):
                return g.BoundingBox(n(5), n(4), n(3), n(2), n(1), n(0));
            case T::OperatorToken("BMC"):
                return g.BeginMarkedContent(name(0), nullptr, 0);
            case T::OperatorToken("MP"):
                return g.DesignateMarkedContentPoint(name(0), nullptr, 0);
            case T::OperatorToken("BDC"):
            case T::OperatorToken("DP"):
                return MarkedContent(stack, count, token == T::OperatorToken("DP"));
            case T::OperatorToken("EMC"):
                return g.EndMarkedContent();
            default:
                return;
        }
    }

    void InlineImage(const CObjectPtr& dictionary, IByteStream* data) {
        m_generator.InlineImage(dictionary, data);
    }

private:
    // Operands an operator needs; -1 for those written otherwise (inline
    // images) or not at all.
    static int OperandCount(CScanner::TToken token) {
        static const std::array<int, CScanner::m_szOperator.size()> kCounts = OperandCounts();
        return kCounts[static_cast<std::size_t>(token - CScanner::eTokenFirstOperator)];
    }

    // The table by token, made once.
    static std::array<int, CScanner::m_szOperator.size()> OperandCounts() {
        static constexpr struct {
            const char* names;
            int count;
        } kGroups[] = {
            {"q Q h W W* S s f F f* B B* b b* n BT ET T* BX EX EMC", 0},
            {"w J j M ri i gs CS cs G g sh Do Tc Tw Tz TL Ts Tr Tj ' TJ BMC MP", 1},
            {"d m l Tf Td TD d0 BDC DP", 2},
            {"RG rg \"", 3},
            {"K k v y re", 4},
            {"cm c Tm d1", 6},
            {"SC SCN sc scn", 0},
        };
        std::array<int, CScanner::m_szOperator.size()> counts;
        counts.fill(-1);
        for (const auto& group : kGroups) {
            std::string_view names = group.names;
            while (!names.empty()) {
                const std::size_t end = std::min(names.find(' '), names.size());
                const CScanner::TToken token = CScanner::OperatorToken(names.substr(0, end));
                counts[static_cast<std::size_t>(token - CScanner::eTokenFirstOperator)] = group.count;
                names.remove_prefix(std::min(end + 1, names.size()));
            }
        }
        return counts;
    }

    void At(double x, double y) {
        m_x = x;
        m_y = y;
    }

    // The index of the first entry of the array or dictionary that closes at
    // index, or -1 when it does not open with opening.
    static int OpeningOf(const CContentOperand* stack, int index, CScanner::TToken opening) {
        const long long first = index - stack[index].m_iValue + 1;
        return first >= 0 && first <= index && stack[first].m_kind == opening ? static_cast<int>(first) : -1;
    }

    void Dash(const CContentOperand* stack, int count) {
        const int close = count - 2;
        if (stack[close].m_kind != CScanner::eTokenArrayEnd) return;
        const int open = OpeningOf(stack, close, CScanner::eTokenArrayBegin);
        if (open < 0) return;
        double values[CGraphicsState::kMaxDash];
        int used = 0;
        for (int i = open + 1; i < close && used < CGraphicsState::kMaxDash; ++i)
            values[used++] = stack[i].Number();
        m_generator.DashPattern(values, used, stack[count - 1].Number());
    }

    // The numbers below the top, and the top's pattern name when it is one.
    void Color(const CContentOperand* stack, int count, bool stroke) {
        const char* pattern = count > 0 ? stack[count - 1].Name() : nullptr;
        int first = count - (pattern != nullptr ? 1 : 0);
        while (first > 0 && stack[first - 1].IsNumber() && count - first < CColor::kMaxComponents) --first;
        CColor color;
        for (int i = first; i < count && stack[i].IsNumber(); ++i)
            color.m_components[color.m_count++] = stack[i].Number();
        m_generator.SetColor(color, pattern, stroke);
    }

    void DeviceColor(CScanner::TToken token, const CContentOperand* operands, int count) {
        using T = CScanner;
        double values[4];
        for (int i = 0; i < count; ++i) values[i] = operands[i].Number();
        const auto type = count == 1   ? DOC::IColorSpace::eDeviceGray
                          : count == 3 ? DOC::IColorSpace::eDeviceRGB
                                       : DOC::IColorSpace::eDeviceCMYK;
        const bool stroke = token == T::OperatorToken("G") || token == T::OperatorToken("RG") ||
                            token == T::OperatorToken("K");
        m_generator.SetColorSpaceAndColor(type, values, stroke);
    }

    void TextArray(const CContentOperand* stack, int count) {
        const int close = count - 1;
        if (stack[close].m_kind != CScanner::eTokenArrayEnd) return;
        const int open = OpeningOf(stack, close, CScanner::eTokenArrayBegin);
        if (open >= 0) m_generator.ShowTextWithAdjustment(stack + open + 1, close - open - 1);
    }

    // The tag below the property list: a name, or a dictionary's entries.
    void MarkedContent(const CContentOperand* stack, int count, bool point) {
        int first = count - 1;
        if (stack[first].m_kind == CScanner::eTokenDictEnd) {
            first = OpeningOf(stack, first, CScanner::eTokenDictBegin);
        } else if (stack[first].m_kind != CScanner::eTokenName) {
            return;
        }
        if (first < 1 || stack[first - 1].Name() == nullptr) return;
        const char* tag = stack[first - 1].Name();
        if (point) return m_generator.DesignateMarkedContentPoint(tag, stack + first, count - first);
        m_generator.BeginMarkedContent(tag, stack + first, count - first);
    }

    CContentGenerator& m_generator;
    // The current point, which "v" starts from.
    double m_x = 0.0;
    double m_y = 0.0;
};

// A parser that hands on every operator it reads with the operands read
// since the operator before (what an operator leaves on the stack stays below
// the operands of the next), and every inline image with its dictionary and
// data as they stand in the content. Forms are not parsed: their content is
// not the page's; content hidden by optional content is handed on all the
// same.
class COperatorTap : public CContentParser {
public:
    COperatorTap(CDocument* document, IByteStream* content, const CRect& box)
        : CContentParser(document, content, box, 0) {
        m_bIgnoreOptionalContent = true;
    }

    virtual void OnRead(CScanner::TToken token, const CContentOperand* operands, int count) = 0;
    virtual void OnReadInlineImage(const CObjectPtr& dictionary, IByteStream* data) = 0;

    CScanner::TToken GetNextOperator() override {
        const CScanner::TToken token = CContentParser::GetNextOperator();
        m_nLeft = m_nOperands;
        return token;
    }

    int OnOperator(CScanner::TToken token) override {
        const int fresh = m_nOperands > m_nLeft ? m_nOperands - m_nLeft : 0;
        OnRead(token, m_pOperands.get() + m_nOperands - fresh, fresh);
        return CContentParser::OnOperator(token);
    }

    // The parser puts a named colour space's resource in place of the name:
    // the name is handed on.
    void OnInlineImage(const CObjectPtr& image) override {
        const CObjectPtr dictionary = image->GetValueObject();
        const CObjectPtr space = dictionary->GetEntry("CS");
        if (space != nullptr && !space->IsName()) {
            const CObjectPtr named =
                m_pContext != nullptr ? m_pContext->m_resources->GetEntry("ColorSpace") : CObjectPtr();
            const int end = named != nullptr ? named->GetEnd() : 0;
            for (int position = named != nullptr ? named->GetBegin() : 0; position != end;
                 position = named->GetNext(position)) {
                if (named->GetValue(position).Get() == space.Get())
                    dictionary->AddEntry("CS", new CNameObject(named->GetKey(position)));
            }
        }
        OnReadInlineImage(dictionary, image->GetStream());
    }

    void OnInvokeXObject(const char*) override {}

private:
    // Entries on the stack when the last operator was done with it.
    int m_nLeft = 0;
};

class CContentRewriter : public COperatorTap {
public:
    CContentRewriter(CDocument* document, IByteStream* content, const CRect& box,
                     CContentGenerator& generator)
        : COperatorTap(document, content, box), m_replay(generator) {}

    void OnRead(CScanner::TToken token, const CContentOperand* operands, int count) override {
        m_replay.Operator(token, operands, count);
    }
    void OnReadInlineImage(const CObjectPtr& dictionary, IByteStream* data) override {
        m_replay.InlineImage(dictionary, data);
    }

private:
    CContentReplay m_replay;
};

// Content with its resources written back through the generator.
inline std::string RewriteContent(CDocument& document, IByteStream* content, const CObjectPtr& resources,
                                  const CRect& box) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    CContentGenerator generator(output.Get());
    CContentRewriter rewriter(&document, content, box, generator);
    CParserContext context(&document, resources);
    rewriter.ParseContent(&context, false);
    generator.EndStream();
    std::string text;
    output->Reset();
    unsigned char buffer[4096];
    while (const unsigned long got = output->Read(buffer, sizeof buffer))
        text.append(reinterpret_cast<const char*>(buffer), got);
    return text;
}

// The page's content written back; empty without content.
inline std::string RewritePage(CDocument& document, CPage page) {
    const CByteStreamPtr content = page.GetContent();
    if (content == nullptr) return std::string();
    CRect box;
    page.GetMediaBox(box);
    return RewriteContent(document, content.Get(), page.GetResources(), box);
}

}  // namespace PDF::Fuzzing
