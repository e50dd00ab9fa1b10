// Builds the text of small PDF files for the tests, revision by revision, with
// the positions of objects and cross-reference sections computed as they are
// written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace PDF::Testing {

class CPdfBuilder {
public:
    explicit CPdfBuilder(const std::string& header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") : m_text(header) {}

    const std::string& Text() const { return m_text; }
    long long Offset() const { return static_cast<long long>(m_text.size()); }
    void Raw(const std::string& text) { m_text += text; }

    // "number generation obj body endobj", recorded in the current revision.
    long long Object(int number, const std::string& body, int generation = 0) {
        const long long position = Offset();
        m_text += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
        m_entries[number] = {1, position, generation};
        return position;
    }
    // A stream object whose dictionary holds entries and the data's Length.
    long long Stream(int number, const std::string& entries, const std::string& data) {
        return Object(number, "<<" + entries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" +
                                  data + "\nendstream");
    }
    // An uncompressed object stream holding the numbered bodies, each of
    // which is recorded as compressed in it.
    long long ObjectStream(int number, const std::vector<std::pair<int, std::string>>& objects) {
        std::string header, data;
        for (const auto& [member, body] : objects) {
            header += std::to_string(member) + " " + std::to_string(data.size()) + " ";
            data += body + "\n";
        }
        header.back() = '\n';
        const long long position = Stream(
            number,
            "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(header.size()),
            header + data);
        for (std::size_t index = 0; index < objects.size(); ++index)
            Compressed(objects[index].first, number, static_cast<int>(index));
        return position;
    }
    void Compressed(int number, int stream, int index) { m_entries[number] = {2, stream, index}; }
    void Free(int number, int generation) { m_entries[number] = {0, 0, generation}; }

    // A table of the current revision's entries (with the free head 0 in the
    // first revision), "trailer" and the dictionary of entries, then
    // "startxref" and "%%EOF". Starts the next revision.
    long long XRefTable(const std::string& trailerEntries) {
        const long long position = Offset();
        m_text += "xref\n";
        if (m_bFirstRevision) m_text += "0 1\n0000000000 65535 f\r\n";
        for (const auto& [number, entry] : m_entries) {
            if (entry.kind == 2) continue;
            m_text += std::to_string(number) + " 1\n" + Digits(entry.kind == 1 ? entry.first : 0, 10) + " " +
                      Digits(entry.second, 5) + (entry.kind == 1 ? " n" : " f") + "\r\n";
        }
        m_text += "trailer\n<<" + trailerEntries + ">>\n";
        EndRevision(position);
        return position;
    }

    // A cross-reference stream numbered number listing the current
    // revision's entries and itself, with the further dictionary entries;
    // with startxref, it ends the revision.
    long long XRefStream(int number, const std::string& entries, bool endRevision = true) {
        const long long position = Offset();
        m_entries[number] = {1, position, 0};
        std::string index, data;
        if (m_bFirstRevision && endRevision) {
            index += "0 1 ";
            data += Row(0, 0, 65535);
        }
        for (const auto& [number, entry] : m_entries) {
            index += std::to_string(number) + " 1 ";
            data += Row(entry.kind, entry.first, entry.second);
        }
        index.pop_back();
        Stream(number, "/Type /XRef /W [1 8 2] /Index [" + index + "]" + entries, data);
        if (endRevision)
            EndRevision(position);
        else
            m_entries.clear();
        return position;
    }

    // Replaces the first occurrence of placeholder with text of the same
    // length.
    void Patch(const std::string& placeholder, const std::string& text) {
        m_text.replace(m_text.find(placeholder), placeholder.size(), text);
    }
    static std::string Digits(long long value, int width) {
        std::string text = std::to_string(value);
        return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
    }

private:
    struct CEntry {
        int kind;  // 0 free, 1 in use, 2 compressed
        long long first;
        int second;
    };

    static std::string Row(int kind, long long first, int second) {
        std::string row(1, static_cast<char>(kind));
        for (int shift = 56; shift >= 0; shift -= 8) row += static_cast<char>((first >> shift) & 0xFF);
        row += static_cast<char>((second >> 8) & 0xFF);
        row += static_cast<char>(second & 0xFF);
        return row;
    }
    void EndRevision(long long position) {
        m_text += "startxref\n" + std::to_string(position) + "\n%%EOF\n";
        m_entries.clear();
        m_bFirstRevision = false;
    }

    std::string m_text;
    std::map<int, CEntry> m_entries;
    bool m_bFirstRevision = true;
};

}  // namespace PDF::Testing
