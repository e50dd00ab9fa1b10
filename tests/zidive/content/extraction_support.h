// Pages read by the extraction parser: every element it delivers, with the
// text runs written out as UTF-8 text, glyph origins, box and marked-content
// identifier, and as JSON for the scripts that compare them with peers.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content/pdfcontentparserex.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::Testing {

struct TRun {
    std::string text;
    std::vector<CVector> origins;
    CVector end;
    CRect box;
    bool hasMCID = false;
    int mcid = 0;
};

struct TElement {
    int kind = 0;
    TRun run;
    // The content of a path element.
    std::string path;
};

struct TExtractOptions {
    int flags = CContentParserEx::kWords;
    bool expandLigatures = false;
    bool paths = false;
};

inline void AppendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The run's text; a surrogate pair is joined, a lone surrogate is U+FFFD.
inline std::string RunText(const CText& run) {
    std::string text;
    for (int i = 0; i < run.m_nLength; ++i) {
        char32_t c = run.m_pText[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < run.m_nLength && run.m_pText[i + 1] >= 0xDC00 &&
            run.m_pText[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (run.m_pText[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUTF8(text, c);
    }
    return text;
}

inline TRun DescribeRun(CText& run) {
    TRun out;
    out.text = RunText(run);
    const CVector* positions = run.GetPosition();
    // One origin per character: the second half of a surrogate pair has none.
    for (int i = 0; i < run.m_nLength; ++i) {
        const unsigned short unit = run.m_pText[i];
        const bool low = unit >= 0xDC00 && unit < 0xE000 && i > 0 && run.m_pText[i - 1] >= 0xD800 &&
                         run.m_pText[i - 1] < 0xDC00;
        if (!low) out.origins.push_back(positions[i]);
    }
    out.end = positions[run.m_nLength];
    run.GetBoundingBox(out.box, -1, -1);
    return out;
}

// Every element of one page's content, the page set up by its crop box and
// rotation.
inline std::vector<TElement> ExtractPage(CDocument& document, CPage page, const TExtractOptions& options) {
    std::vector<TElement> elements;
    const CByteStreamPtr content = page.GetContent();
    if (content == nullptr) return elements;
    CRect box;
    page.GetCropBox(box);
    CContentParserEx parser(&document, content.Get(), box, page.GetRotate());
    CExtractorContext context(&document, page.GetResources(), page);
    parser.SetContext(&context);
    parser.Reset(true);
    parser.m_bExtractText = true;
    parser.m_bExtractPaths = options.paths;
    parser.m_iFlags = options.flags;
    parser.m_bExpandLigatures = options.expandLigatures;
    for (;;) {
        // An element is delivered with the token of the operator that
        // queued the next one, or alone: what is current after the call is
        // new.
        parser.m_current.Clear();
        const int result = parser.GetNextElement();
        if (result == CContentParserEx::kEndOfContent || result == CContentParserEx::kStopped) break;
        TElement element;
        element.kind = parser.GetObject();
        if (element.kind == CContentParserEx::eText) {
            element.run = DescribeRun(*parser.m_current.m_pText);
            element.run.hasMCID = parser.m_current.m_bHasMCID;
            element.run.mcid = parser.m_current.m_iMCID;
        } else if (element.kind == CContentParserEx::ePath) {
            element.path = ReadAll(parser.m_current.m_pPath.Get());
        }
        if (element.kind != CContentParserEx::eNone) elements.push_back(std::move(element));
    }
    parser.SetContext(nullptr);
    return elements;
}

// The texts of the text runs.
inline std::vector<std::string> RunTexts(const std::vector<TElement>& elements) {
    std::vector<std::string> texts;
    for (const TElement& element : elements) {
        if (element.kind == CContentParserEx::eText) texts.push_back(element.run.text);
    }
    return texts;
}

inline void WriteJSONString(std::string& out, const std::string& text) {
    out += '"';
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// One line per run: {"page":1,"text":"...","origins":[[x,y],...],"end":[x,y],
// "box":[l,b,r,t],"mcid":n or null}, in user space of the set-up page.
inline void WriteRunsJSON(std::string& out, int page, const std::vector<TElement>& elements) {
    char number[64];
    const auto add = [&](double value) {
        std::snprintf(number, sizeof number, "%.4f", value);
        out += number;
    };
    for (const TElement& element : elements) {
        if (element.kind != CContentParserEx::eText) continue;
        const TRun& run = element.run;
        out += "{\"page\":" + std::to_string(page) + ",\"text\":";
        WriteJSONString(out, run.text);
        out += ",\"origins\":[";
        for (std::size_t i = 0; i < run.origins.size(); ++i) {
            out += i > 0 ? ",[" : "[";
            add(run.origins[i].x);
            out += ',';
            add(run.origins[i].y);
            out += ']';
        }
        out += "],\"end\":[";
        add(run.end.x);
        out += ',';
        add(run.end.y);
        out += "],\"box\":[";
        add(run.box.left);
        out += ',';
        add(run.box.bottom);
        out += ',';
        add(run.box.right);
        out += ',';
        add(run.box.top);
        out += "],\"mcid\":" + (run.hasMCID ? std::to_string(run.mcid) : std::string("null")) + "}\n";
    }
}

}  // namespace PDF::Testing
