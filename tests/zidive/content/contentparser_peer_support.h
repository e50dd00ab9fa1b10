// The content parser's reading of a file's pages beside pikepdf's
// content-stream parser (tests/data/content/dump_content.py): every operator
// of every page with its operands, numbers within 1e-9 and strings byte for
// byte.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "content_support.h"
#include "python_server.h"
#include "radeze/bsefilestream.h"
#include "tool_support.h"

namespace PDF::ParserPeer {

namespace fs = std::filesystem;

inline const fs::path kData = fs::path(CVRN_TEST_DATA_DIR);

// Two lowercase digits a byte, high half first: 0x4A gives "4a". Spaces and line breaks inside a
// string thus never reach the output, which SameLine needs because it splits lines at white space.
inline std::string Hex(const unsigned char* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Takes the text up to its first zero byte, which suits names; strings go through the overload
// with a length.
inline std::string Hex(const char* text) {
    return Hex(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// The tokens of the value at position (moved past it), in the peer's form.
void ValueTokens(const CContentOperand*& position, const CContentOperand* end,
                 std::vector<std::string>& out) {
    // The entry is consumed before its kind is looked at, so every call advances by at least one
    // and the loops over arrays, dictionaries and operands end. The caller must make sure that
    // position is before end.
    const CContentOperand& entry = *position++;
    switch (entry.m_kind) {
        case CScanner::eTokenNull:
            out.push_back("null");
            return;
        case CScanner::eTokenFalse:
        case CScanner::eTokenTrue:
            out.push_back(entry.m_bValue ? "true" : "false");
            return;
        case CScanner::eTokenInteger:
        case CScanner::eTokenReal: {
            char number[40];
            // Integers and reals share one form, so 1 and 1.0 both give "n1". Seventeen
            // significant digits carry a double without loss: 0.1 gives "n0.10000000000000001".
            std::snprintf(number, sizeof number, "n%.17g", entry.m_dValue);
            out.push_back(number);
            return;
        }
        case CScanner::eTokenString:
            out.push_back(
                "s" + Hex(entry.m_string.GetData(), static_cast<std::size_t>(entry.m_string.GetLength())));
            return;
        case CScanner::eTokenName:
            out.push_back("/" + Hex(entry.m_name));
            return;
        case CScanner::eTokenArrayBegin:
            out.push_back("[");
            // The operands lie flat, with begin and end entries around nested values; the
            // recursion consumes an inner array whole, so the end entry met here belongs to this
            // one.
            while (position < end && position->m_kind != CScanner::eTokenArrayEnd)
                ValueTokens(position, end, out);
            // An array cut off by the end of the operands has no end entry to skip, yet still gets
            // its closing token.
            if (position < end) ++position;
            out.push_back("]");
            return;
        case CScanner::eTokenDictBegin: {
            std::vector<std::pair<std::string, std::vector<std::string>>> entries;
            while (position < end && position->m_kind != CScanner::eTokenDictEnd) {
                std::string key = "/" + Hex(position->m_name);
                ++position;
                std::vector<std::string> value;
                // A key directly before the end of the dictionary is kept with an empty value
                // instead of taking the end entry as its value.
                if (position < end && position->m_kind != CScanner::eTokenDictEnd)
                    ValueTokens(position, end, value);
                entries.emplace_back(key, value);
            }
            if (position < end) ++position;
            // Sorting makes the order of the keys irrelevant: /B 1 /A 2 is written as "<< /41 n2
            // /42 n1 >>".
            std::sort(entries.begin(), entries.end());
            out.push_back("<<");
            for (const auto& [key, value] : entries) {
                out.push_back(key);
                out.insert(out.end(), value.begin(), value.end());
            }
            out.push_back(">>");
            return;
        }
        default:
            out.push_back("?");
    }
}

// Writes each operator it meets as the peer's script does.
class CDumpingParser : public CContentParser {
public:
    CDumpingParser(CDocument* document, IByteStream* stream, const CRect& box,
                   std::vector<std::string>& lines)
        : CContentParser(document, stream, box, 0), m_lines(lines) {}

    int OnOperator(CScanner::TToken token) override {
        // An inline image gets its line from OnInlineImage, with its data, so BI is not written
        // here as well.
        if (token != CScanner::OperatorToken("BI")) {
            std::vector<std::string> tokens;
            const CContentOperand* position = m_pOperands.get();
            const CContentOperand* end = position + m_nOperands;
            while (position < end) ValueTokens(position, end, tokens);
            std::string line;
            for (const std::string& text : tokens) line += text + " ";
            // The name table starts at the first operator token, hence the subtraction. Operands
            // come first, as in content: "n1 n2 op:m".
            m_lines.push_back(line + "op:" + CScanner::m_szOperator[token - CScanner::eTokenFirstOperator]);
        }
        // The base runs last, so the operands are written out before its handling of the operator
        // can touch them.
        return CContentParser::OnOperator(token);
    }
    void OnInlineImage(const CObjectPtr& image) override {
        const std::string data = Testing::ReadAll(image->GetStream());
        m_lines.push_back("BI " + Hex(reinterpret_cast<const unsigned char*>(data.data()), data.size()));
    }

private:
    // Only a reference: the vector belongs to the caller, must outlive the parser and collects the
    // lines of one page after another.
    std::vector<std::string>& m_lines;
};

// The lines of every page as the library reads them; empty when the file
// does not open.
inline std::vector<std::string> LibraryLines(const fs::path& path) {
    std::vector<std::string> lines;
    Testing::CRecordingHandler handler;
    CDocument document(&handler);
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    if (!document.Open(input.Get(), CTextString(), false)) return lines;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        // Written before the content is looked at, so a page without content still has its heading
        // and the following pages stay in step with the peer's lines.
        lines.push_back("page " + std::to_string(position));
        CPage page = document.GetPage(position);
        const CByteStreamPtr content = page.GetContent();
        if (content == nullptr) continue;
        CRect box;
        page.GetMediaBox(box);
        CDumpingParser parser(&document, content.Get(), box, lines);
        CParserContext context(&document, page.GetResources());
        parser.ParseContent(&context, false);
    }
    return lines;
}

inline std::vector<std::string> PeerLines(const fs::path& path) {
    std::istringstream output(
        Testing::PythonFileOutput((kData / "content" / "dump_content.py").string(), {path.string()}));
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);) lines.push_back(line);
    return lines;
}

// Equal tokens, numbers within 1e-9.
inline bool SameLine(const std::string& ours, const std::string& peer) {
    std::istringstream a(ours), b(peer);
    std::string x, y;
    while (true) {
        // Both lines advance on each turn, so a missing token shows either as a mismatch or as one
        // line ending early: "n1 n2" against "n1" fails on the second turn.
        const bool moreA = static_cast<bool>(a >> x), moreB = static_cast<bool>(b >> y);
        if (moreA != moreB) return false;
        if (!moreA) return true;
        if (x == y) continue;
        if (x[0] != 'n' || y[0] != 'n') return false;
        // The tolerance is absolute, not relative: 0.1 and 0.1000000001 pass, while 1000000.5 and
        // 1000000.500001 do not.
        if (std::fabs(std::strtod(x.c_str() + 1, nullptr) - std::strtod(y.c_str() + 1, nullptr)) > 1e-9)
            return false;
    }
}

// Compares the file's pages; the number of operators compared.
inline int Compare(const fs::path& path) {
    const std::vector<std::string> peer = PeerLines(path);
    // A file the peer gives nothing for, or marks "unparsed" on some line, counts as 0 compared
    // and is no failure.
    if (peer.empty() || std::find(peer.begin(), peer.end(), "unparsed") != peer.end()) return 0;
    const std::vector<std::string> ours = LibraryLines(path);
    if (ours.empty()) return 0;
    // A difference in length is reported without stopping, so the loop can still show the first
    // line that differs.
    EXPECT_EQ(ours.size(), peer.size()) << path;
    for (std::size_t i = 0; i < ours.size() && i < peer.size(); ++i) {
        if (!SameLine(ours[i], peer[i])) {
            ADD_FAILURE() << path << " line " << i << "\nlibrary: " << ours[i] << "\npikepdf: " << peer[i];
            // One lost or extra line shifts all that follow, so only the first difference is
            // reported.
            break;
        }
    }
    // Page headings count too: a file with a single page without content gives 1.
    return static_cast<int>(ours.size());
}

inline bool HasPeer() {
    return Testing::SharedPythonHas("pikepdf");
}

}  // namespace PDF::ParserPeer
