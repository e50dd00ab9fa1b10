/*
 * Converts object identifiers between dotted text and content octets, with arcs of any size. Both
 * directions build a CWide by one multiplication and addition per input symbol, with a factor of
 * 128 for octets and 10 for decimal digits, and take it apart again by repeated division. CWide
 * keeps no zero word at its most significant end, so an empty vector is its only form of zero; the
 * comparisons and the loops rely on this.
 */
#include "sigoid.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace SIG {

namespace {

// Unsigned number of any size: 32-bit words, least significant first.
class CWide {
public:
    bool IsZero() const { return m_words.empty(); }
    std::uint32_t Low() const { return m_words.empty() ? 0 : m_words[0]; }
    // this = this x factor + addend
    void MulAdd(std::uint32_t factor, std::uint32_t addend) {
        // The carry cannot overflow: (2^32 - 1) * (2^32 - 1) + (2^32 - 1) is still below 2^64. A
        // zero value with a zero addend pushes no word, so leading zeros in the input leave the
        // value empty.
        std::uint64_t carry = addend;
        for (std::uint32_t& word : m_words) {
            carry += static_cast<std::uint64_t>(word) * factor;
            word = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry != 0) m_words.push_back(static_cast<std::uint32_t>(carry));
    }
    // this = this / divisor; answers the remainder.
    std::uint32_t Divide(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        // Long division from the top word down. The remainder stays below the divisor, so every
        // partial quotient fits in 32 bits.
        for (auto word = m_words.rbegin(); word != m_words.rend(); ++word) {
            const std::uint64_t value = remainder << 32 | *word;
            *word = static_cast<std::uint32_t>(value / divisor);
            remainder = value % divisor;
        }
        while (!m_words.empty() && m_words.back() == 0) m_words.pop_back();
        return static_cast<std::uint32_t>(remainder);
    }
    // this = this - value, for this >= value (value below 2^32).
    void Subtract(std::uint32_t value) {
        std::uint64_t borrow = value;
        for (std::uint32_t& word : m_words) {
            const std::uint64_t current = word;
            word = static_cast<std::uint32_t>(current - borrow);
            // A borrow goes on to the next word only if this one was smaller than what was taken
            // from it.
            borrow = current < borrow ? 1 : 0;
            if (borrow == 0) break;
        }
        while (!m_words.empty() && m_words.back() == 0) m_words.pop_back();
    }
    // Compares with a value below 2^32.
    bool AtLeast(std::uint32_t value) const {
        return m_words.size() > 1 || (!m_words.empty() && m_words[0] >= value);
    }

    std::string Decimal() const {
        CWide rest = *this;
        std::vector<std::uint32_t> groups;  // nine digits each, least significant first
        // Runs at least once, so that zero gives "0". 5000000007 splits into the groups 7 and 5;
        // the top one is printed bare, the lower ones padded to nine digits.
        do {
            groups.push_back(rest.Divide(1000000000));
        } while (!rest.IsZero());
        std::string text = std::to_string(groups.back());
        char digits[10];
        for (auto group = groups.rbegin() + 1; group != groups.rend(); ++group) {
            std::snprintf(digits, sizeof digits, "%09u", *group);
            text += digits;
        }
        return text;
    }

    // Base-128 groups, most significant first, 0x80 on all but the last.
    void AppendBase128(TBytes& out) const {
        CWide rest = *this;
        std::vector<unsigned char> groups;
        // 1079 gives the groups 55 and 8, written in reverse as 0x88 0x37.
        do {
            groups.push_back(static_cast<unsigned char>(rest.Divide(128)));
        } while (!rest.IsZero());
        for (auto group = groups.rbegin(); group != groups.rend(); ++group)
            out.push_back(static_cast<unsigned char>(*group | (group + 1 != groups.rend() ? 0x80 : 0)));
    }

private:
    std::vector<std::uint32_t> m_words;
};

}  // namespace

std::string WideOidText(const unsigned char* content, std::size_t size) {
    std::string text;
    CWide value;
    bool first = true;
    for (std::size_t i = 0; i < size; ++i) {
        value.MulAdd(128, content[i] & 0x7F);
        if ((content[i] & 0x80) != 0) continue;
        if (first) {
            // The first subidentifier is 40 * first arc + second arc. The second arc has no upper
            // limit under 2, so everything from 80 up belongs there: 0x88 0x37 is 8 * 128 + 55 =
            // 1079, which reads as 2.999.
            const std::uint32_t top = value.AtLeast(80) ? 2 : value.AtLeast(40) ? 1 : 0;
            value.Subtract(40 * top);
            text = std::to_string(top) + "." + value.Decimal();
            first = false;
        } else {
            text += "." + value.Decimal();
        }
        value = CWide();
    }
    return text;
}

bool WideOidContent(const char* dotted, TBytes& content) {
    // Each decimal digit adds less than four bits to its arc.
    std::size_t digits = 0;
    for (const char* p = dotted; *p != 0; ++p) digits += *p >= '0' && *p <= '9';
    // Ends overlong input before the arithmetic, whose cost per digit grows with the arc. The
    // limit on the octets themselves is tested at the end, when content has already been
    // overwritten.
    if (digits / 2 > kMaxWideOidContent) return false;
    std::vector<CWide> arcs(1);
    for (const char* p = dotted; *p != 0; ++p) {
        if (*p == '.') arcs.emplace_back();
        if (*p >= '0' && *p <= '9') arcs.back().MulAdd(10, static_cast<std::uint32_t>(*p - '0'));
    }
    // The first two arcs share a subidentifier; a first arc beyond 2 has no
    // such form.
    if (arcs[0].AtLeast(3)) return false;
    CWide first = arcs.size() > 1 ? arcs[1] : CWide();
    const std::uint32_t top = arcs[0].Low();
    // A factor of 1 makes this a plain addition: 2.999 gives 999 + 80 = 1079. A missing second arc
    // counts as 0.
    first.MulAdd(1, 40 * top);
    content.SetSize(0);
    first.AppendBase128(content);
    for (std::size_t i = 2; i < arcs.size(); ++i) arcs[i].AppendBase128(content);
    return content.size() <= kMaxWideOidContent;
}

}  // namespace SIG
