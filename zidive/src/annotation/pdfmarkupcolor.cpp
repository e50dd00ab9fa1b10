// A markup annotation's colour change carried into its normal appearance:
// the colour settings of the old colour near the start of the stream are
// rewritten with the new colour into a new stream that replaces the old one.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "file/pdfgenerator.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"
#include "zidive/annotation/pdfmarkupannotation.h"
#include "zidive/file/pdffile.h"

namespace PDF {

namespace {

// How far into the decoded appearance a colour setting is looked for, and
// how much more is read so that a setting that starts there is complete.
constexpr unsigned long kHeadBytes = 255;
constexpr unsigned long kHeadLookahead = 64;
// The rest of the stream is copied in blocks of this size.
constexpr unsigned long kCopyBlock = 256;
// Entries of the old stream that describe its encoded data, not the form.
constexpr const char* kEncodingKeys[] = {"AS", "Filter", "DecodeParms", "Length",
                                         "DL", "F",      "FFilter",     "FDecodeParms"};

// Both tables are indexed by the number of colour components: 1 is gray, 3 is RGB and 4 is CMYK.
// The empty places at 0 and 2 are not reached, because HasOperators turns those counts away first.
constexpr const char* kStrokeOperators[] = {"", "G", "", "RG", "K"};
constexpr const char* kFillOperators[] = {"", "g", "", "rg", "k"};

bool HasOperators(const CColor& color) {
    return color.m_count == 1 || color.m_count == 3 || color.m_count == 4;
}

// Each number is followed by a space, so an operator can be appended directly. The result serves
// as search key as well as replacement, and matching goes by spelling: a number written
// differently in the stream is not found.
std::string Operands(const CColor& color) {
    std::string text;
    char number[64];
    for (int index = 0; index < color.m_count; ++index) {
        CGenerator::sprintf(number, "%f ", color.m_components[index]);
        text += number;
    }
    return text;
}

bool IsWhite(unsigned char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool IsDelimiter(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// One token of content syntax in the head: a run of regular characters
// (numbers and operators) or anything else (strings, names, delimiters).
struct TToken {
    std::size_t start;
    std::size_t end;
    bool regular;
};

// Expects at to be on the opening parenthesis and returns the position after the matching one. A
// backslash skips the character after it, so (a(b)\)) is one string of 8 characters. An unclosed
// string reaches to the end of the text.
std::size_t SkipString(std::string_view text, std::size_t at) {
    int depth = 0;
    for (; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == '(') {
            ++depth;
        } else if (text[at] == ')' && --depth == 0) {
            return at + 1;
        }
    }
    return text.size();
}

std::size_t SkipRegular(std::string_view text, std::size_t at) {
    while (at < text.size() && !IsWhite(text[at]) && !IsDelimiter(text[at])) ++at;
    return at;
}

// The tokens of text; a regular token that reaches its end while more data
// follows is left out, as it may go on.
std::vector<TToken> Tokenize(std::string_view text, bool complete) {
    std::vector<TToken> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = text[at];
        const std::size_t start = at;
        if (IsWhite(c)) {
            ++at;
            continue;
        }
        // A comment runs to the end of its line and leaves no token, so a colour setting inside it
        // is not matched.
        if (c == '%') {
            while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
            continue;
        }
        if (c == '(') {
            at = SkipString(text, at);
        } else if (c == '<' && (at + 1 >= text.size() || text[at + 1] != '<')) {
            // A single < opens a hexadecimal string, which is skipped up to its >. The double <<
            // is left to the delimiter case below, where it becomes one token.
            const std::size_t close = text.find('>', at);
            at = close == std::string_view::npos ? text.size() : close + 1;
        } else if (c == '/') {
            // The slash belongs to the token, which is not a regular one. The name /g can
            // therefore not be taken for the operator g.
            at = SkipRegular(text, at + 1);
        } else if (IsDelimiter(c)) {
            at += (c == '<' || c == '>') && at + 1 < text.size() && text[at + 1] == c ? 2 : 1;
        } else {
            at = SkipRegular(text, at);
            if (at == text.size() && !complete) break;
            tokens.push_back({start, at, true});
            continue;
        }
        tokens.push_back({start, at, false});
    }
    return tokens;
}

bool IsNumberToken(std::string_view token) {
    return token.find_first_not_of("0123456789+-.") == std::string_view::npos;
}

struct TReplacement {
    std::size_t start;
    std::size_t end;
    std::string value;
};

// The words of key (operands, then the operator).
std::vector<std::string_view> Words(std::string_view key) {
    // For example, "1 0 0 rg" gives the four words 1, 0, 0 and rg. Runs of spaces give no empty
    // words.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < key.size()) {
        const std::size_t space = key.find(' ', at);
        const std::size_t end = space == std::string_view::npos ? key.size() : space;
        if (end > at) words.push_back(key.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Every setting of a key of the table that starts in the head: its words
// as whole tokens outside strings and comments, with no further operand
// before them.
std::vector<TReplacement> FindSettings(std::string_view text, bool complete,
                                       const ZAZ::CStringMap<char*>& table) {
    const std::vector<TToken> tokens = Tokenize(text, complete);
    const auto word = [&](std::size_t index) {
        return text.substr(tokens[index].start, tokens[index].end - tokens[index].start);
    };
    std::vector<TReplacement> found;
    // Marks tokens that already belong to a setting. A later row of the table cannot start on one
    // of them, so no setting is replaced twice.
    std::vector<bool> taken(tokens.size(), false);
    for (int row = table.GetBegin(); row != table.GetEnd(); row = table.GetNext(row)) {
        const std::vector<std::string_view> words = Words(table.GetKey(row));
        for (std::size_t first = 0; !words.empty() && first + words.size() <= tokens.size(); ++first) {
            // Only the start has to lie within the first kHeadBytes bytes: a setting that starts
            // at 254 counts even if it ends beyond, one that starts at 255 does not.
            if (tokens[first].start >= kHeadBytes || taken[first]) continue;
            // A number just before the match means that the operator has more operands than the
            // key. The key "0 scn" would otherwise match the end of "1 0 0 scn" and replace only a
            // part of that setting.
            if (first > 0 && tokens[first - 1].regular && IsNumberToken(word(first - 1))) continue;
            bool same = true;
            for (std::size_t k = 0; same && k < words.size(); ++k)
                same = tokens[first + k].regular && word(first + k) == words[k];
            if (!same) continue;
            const std::size_t last = first + words.size() - 1;
            for (std::size_t k = first; k <= last; ++k) taken[k] = true;
            found.push_back({tokens[first].start, tokens[last].end, table.GetValue(row)});
        }
    }
    // Matches are found in the order of the table, but the caller copies the text between them
    // from front to back and needs them in stream order.
    std::sort(found.begin(), found.end(),
              [](const TReplacement& a, const TReplacement& b) { return a.start < b.start; });
    return found;
}

int ObjectNumber(const PDF::CObject* dictionary) {
    return dictionary != nullptr ? dictionary->GetObjNumber() : 0;
}

}  // namespace

// The table maps the old operands and operator to the new ones, such as "0 g" to "1 0 0 rg" when
// black gray becomes red (numbers shortened here). Nothing is added if either colour has a
// component count without operators.
void AddReplacement(ZAZ::CStringMap<char*>& table, const char* oldOperator, const CColor& oldColor,
                    const char* newOperator, const CColor& newColor) {
    if (!HasOperators(oldColor) || !HasOperators(newColor)) return;
    const std::string key = Operands(oldColor) + oldOperator;
    const std::string value = Operands(newColor) + newOperator;
    table.AddEntry(key.c_str(), value.c_str());
}

void AddReplacements(ZAZ::CStringMap<char*>& table, const CColor& oldColor, const CColor& newColor) {
    if (!HasOperators(oldColor) || !HasOperators(newColor)) return;
    for (const char* op : {"scn", "SCN", "sc", "SC"}) AddReplacement(table, op, oldColor, op, newColor);
    // These operators depend on the number of components, so the operator may change along with
    // the operands: a gray stroke set by G becomes RG for an RGB colour.
    AddReplacement(table, kStrokeOperators[oldColor.m_count], oldColor, kStrokeOperators[newColor.m_count],
                   newColor);
    AddReplacement(table, kFillOperators[oldColor.m_count], oldColor, kFillOperators[newColor.m_count],
                   newColor);
    const double* c = oldColor.m_components;
    // An RGB colour with three equal components may stand in the stream as gray, so 0.5 0.5 0.5 is
    // also looked for as 0.5. The recursion ends there, since the gray colour has a single
    // component.
    if (oldColor.m_count == 3 && c[0] == c[1] && c[1] == c[2]) {
        CColor gray;
        gray.m_count = 1;
        gray.m_components[0] = c[0];
        AddReplacements(table, gray, newColor);
    }
}

void CMarkupAnnotation::SetColor(const CColor& color) {
    const CColor previous = GetColor();
    if (previous == color) return;
    // The old colour was saved before this call because it is the search key, and
    // RewriteAppearanceColor reads the new one through GetColor, so the rewrite can only follow
    // here. An old colour without components gives nothing to search for.
    CAnnotation::SetColor(color);
    if (previous.m_count > 0) RewriteAppearanceColor(previous);
}

void CMarkupAnnotation::RewriteAppearanceColor(const CColor& previous) {
    const char* state = GetAppearanceState();
    // Remembers whether a lookup without a state finds an appearance. The new stream is then set
    // without a state too, and otherwise under the current state.
    const bool direct = GetAppearance(eAnnotAPNormal, nullptr) != nullptr;
    const CObjectPtr appearance = GetAppearance(eAnnotAPNormal, state);
    if (appearance == nullptr) return;
    ZAZ::CStringMap<char*> table;
    // If the new colour has no operators, for example because it has no components, the table
    // stays empty. No setting is found then and the appearance is left as it was.
    AddReplacements(table, previous, GetColor());
    const CByteStreamPtr data = appearance->GetDecodedStream();
    if (data == nullptr || !data->IsValid()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to decode appearance stream.");
        return;
    }
    std::string head(kHeadBytes + kHeadLookahead, '\0');
    const unsigned long read = data->ReadAll(reinterpret_cast<unsigned char*>(head.data()), head.size());
    head.resize(read);
    // Fewer bytes than asked for (255 + 64 = 319) mean that the stream ended, so a last word
    // touching the end of the head is whole. Otherwise it may go on in the data not read yet and
    // is not matched.
    const std::vector<TReplacement> settings = FindSettings(head, read < kHeadBytes + kHeadLookahead, table);
    if (settings.empty()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to adjust appearance stream of annotation: {:d}.",
                       ObjectNumber(GetObject()));
        return;
    }
    CFile* file = GetObject() != nullptr ? GetObject()->GetFile() : nullptr;
    // The result goes into a new object, so the old stream stays in place until SetAppearance at
    // the end, and the error returns on the way leave the annotation with it.
    const CObjectPtr stream = file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
    if (stream == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to create PDF object.");
        return;
    }
    {
        // The encoder completes its data when the last reference to it goes.
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(stream->GetEncodeFilter("FlateDecode", CObjectPtr()).Get(), true));
        if (!output->IsValid()) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to create 'FlateDecode' encode filter.");
            return;
        }
        // The end of the part of the head already dealt with. In "q 0 g 5 w" with the setting at 2
        // to 5, "q " is copied, the replacement is written, at becomes 5 and " 5 w" follows after
        // the loop.
        std::size_t at = 0;
        for (const TReplacement& setting : settings) {
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Color operator replacement: {} -> {}.",
                          head.substr(setting.start, setting.end - setting.start), setting.value);
            output->WriteAll(reinterpret_cast<const unsigned char*>(head.data() + at), setting.start - at);
            output->WriteAll(reinterpret_cast<const unsigned char*>(setting.value.data()),
                             setting.value.size());
            at = setting.end;
        }
        output->WriteAll(reinterpret_cast<const unsigned char*>(head.data() + at), head.size() - at);
        unsigned char block[kCopyBlock];
        // The head has been consumed from data, so reading goes on right behind it and the rest is
        // copied unchanged.
        for (unsigned long got; (got = data->Read(block, kCopyBlock)) > 0;) output->WriteAll(block, got);
        output->Flush();
    }
    // Entries that describe the form, such as BBox, Matrix and Resources, are carried over. Those
    // in kEncodingKeys belong to the old encoded data and would contradict the newly encoded
    // stream.
    for (int position = appearance->GetBegin(); position != appearance->GetEnd();
         position = appearance->GetNext(position)) {
        const char* name = appearance->GetKey(position);
        if (name == nullptr) continue;
        const std::string_view key = name;
        if (std::find(std::begin(kEncodingKeys), std::end(kEncodingKeys), key) == std::end(kEncodingKeys))
            stream->AddEntry(name, appearance->GetValue(position));
    }
    SetAppearance(eAnnotAPNormal, direct ? nullptr : state, stream);
}

}  // namespace PDF
