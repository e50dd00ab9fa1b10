// Digests of value graphs under which documents find objects made before.
#include <gtest/gtest.h>

#include <string>

#include "file/pdfindirect.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdfstream.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::Dict;

// Uses a new hasher for each value, so no state carries over. The text is copied into a string
// before the hasher goes out of scope. A null result becomes an empty string, which the length
// checks of 32 below catch.
std::string HashOf(const CObjectPtr& object) {
    CObjectHasher hasher;
    const char* hash = hasher.Hash(object);
    return hash != nullptr ? hash : "";
}

CObjectPtr Int(long long value) {
    return new CIntegerObject(value);
}

CObjectPtr Name(const char* name) {
    return new CNameObject(name);
}

// The reference has no file behind it, so its object can't be loaded; a digest of it has to come
// from the reference itself.
CObjectPtr Reference(int number, int generation = 0) {
    return new CIndirectObject(number, generation, nullptr, 10, kNoObjectStream);
}

// Stream data held as a value of its own, as a file's stream object is.
CObjectPtr Stream(const std::string& data) {
    return new CStreamObject(Testing::Memory(data));
}

// The length is passed explicitly, so a zero byte inside the text doesn't end it.
CObjectPtr Bytes(const char* bytes, int length) {
    return new CStringObject(reinterpret_cast<const unsigned char*>(bytes), length);
}

// Holds functions instead of values, so a graph is built when its test runs and not when the cases
// are listed. Lambdas without captures convert to these pointers.
struct TDistinctPair {
    const char* what;
    CObjectPtr (*first)();
    CObjectPtr (*second)();
};

class DistinctValues : public ::testing::TestWithParam<TDistinctPair> {};

TEST_P(DistinctValues, HashApart) {
    const std::string first = HashOf(GetParam().first());
    const std::string second = HashOf(GetParam().second());
    // Without this check, a first value that failed to hash would give "" and still differ from
    // the second, and the case would pass for the wrong reason.
    ASSERT_EQ(first.size(), 32u);
    EXPECT_NE(first, second) << GetParam().what;
}

// The two sides of each pair are alike but for one thing a careless digest would lose: a key, a
// position, a nesting level, a length or a type. For example, 1LL << 32 cut to 32 bits is 0, and
// "a\0b" read as C text ends after "a", just like "a\0c". The generated names use the index, as
// test names can't hold the spaces of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Graphs, DistinctValues,
    ::testing::Values(
        TDistinctPair{"values swapped between keys",
                      [] {
                          // Both sides have the same keys and the same values, so a digest that
                          // took in keys and values separately would be equal.
                          return Dict({{"StemV", Int(80)}, {"ItalicAngle", Int(0)}});
                      },
                      [] {
                          return Dict({{"ItalicAngle", Int(80)}, {"StemV", Int(0)}});
                      }},
        TDistinctPair{"same value under another key",
                      [] {
                          return Dict({{"A", Int(1)}});
                      },
                      [] {
                          return Dict({{"B", Int(1)}});
                      }},
        TDistinctPair{"element moved into a nested array",
                      [] {
                          // [[1] 2] and [[1 2]] list the same integers in the same order; what
                          // tells them apart is the size and end written for each array.
                          return Array({Array({Int(1)}), Int(2)});
                      },
                      [] {
                          return Array({Array({Int(1), Int(2)})});
                      }},
        TDistinctPair{"null moved within an array",
                      [] {
                          // A null has to leave a mark of its own. If it were skipped, both arrays
                          // would shrink to [1].
                          return Array({nullptr, Int(1)});
                      },
                      [] {
                          return Array({Int(1), nullptr});
                      }},
        TDistinctPair{"bytes moved between strings",
                      [] {
                          // Without a length before each string both sides would run together as
                          // "abc".
                          return Array({Bytes("ab", 2), Bytes("c", 1)});
                      },
                      [] {
                          return Array({Bytes("a", 1), Bytes("bc", 2)});
                      }},
        TDistinctPair{"string and name of the same text", [] { return Bytes("F1", 2); },
                      [] { return Name("F1"); }},
        TDistinctPair{"integer and real of the same value", [] { return Int(1); },
                      [] { return CObjectPtr(new CRealObject(1.0)); }},
        TDistinctPair{"bytes after an embedded zero", [] { return Bytes("a\0b", 3); },
                      [] { return Bytes("a\0c", 3); }},
        TDistinctPair{"integers beyond 32 bits", [] { return Int(1LL << 32); }, [] { return Int(0); }},
        TDistinctPair{"reference and its number", [] { return Reference(5); }, [] { return Int(5); }},
        TDistinctPair{"references to other objects", [] { return Reference(5); },
                      [] { return Reference(6); }},
        TDistinctPair{"stream and null in an array",
                      [] {
                          // An inline stream adds a mark but none of its data, so this pair
                          // differs by the position of that mark alone.
                          return Array({Stream("data"), Int(1)});
                      },
                      [] {
                          return Array({Int(1), Stream("data")});
                      }}),
    [](const ::testing::TestParamInfo<TDistinctPair>& info) { return "Case" + std::to_string(info.index); });

TEST(ObjectHasher, EqualValuesHashAlike) {
    // Built apart, so nothing but their content is shared.
    const auto font = [] {
        // Covers a name, integers, a nested array and a reference, so an address getting into the
        // digest from one of these would show as a difference between the two calls.
        return Dict({{"Type", Name("FontDescriptor")},
                     {"Flags", Int(32)},
                     {"FontBBox", Array({Int(0), Int(-200), Int(1000), Int(900)})},
                     {"FontFile2", Reference(12)}});
    };
    EXPECT_EQ(HashOf(font()), HashOf(font()));
    // A reference stands for its object, whatever its generation.
    EXPECT_EQ(HashOf(Array({Reference(7, 0)})), HashOf(Array({Reference(7, 3)})));
    // Streams held inline contribute nothing of their own.
    EXPECT_EQ(HashOf(Dict({{"S", Stream("one")}})), HashOf(Dict({{"S", Stream("other")}})));
}

TEST(ObjectHasher, TextIsUpperCaseHexadecimal) {
    const std::string hash = HashOf(Dict({}));
    ASSERT_EQ(hash.size(), 32u);
    EXPECT_EQ(hash.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    CObjectHasher hasher;
    const char* first = hasher.GetHash();
    // Ending twice gives the same text, not a second one after it.
    EXPECT_STREQ(hasher.GetHash(), first);
}

// The serialisation documented with the hasher, rebuilt by Python's hashlib.
TEST(ObjectHasher, DigestIsMD5OfTheDocumentedSerialisation) {
    if (!Testing::HasPython("hashlib")) GTEST_SKIP() << "python3 is not installed";
    // Numbers are little-endian and text comes after its length, so the name Font is "name", 04 00
    // 00 00, "Font". Entries stand in the order they were added, not sorted. The integer takes
    // eight bytes because -3000000000 is below the 32-bit minimum of -2147483648. A reference
    // writes its number but no generation, and an inline stream just "stm". A change to the
    // hasher's format has to be made here too.
    const char* script = R"(
import hashlib, struct
def u32(n): return struct.pack('<I', n)
def text(b): return u32(len(b)) + b
def dict_(entries): return b'dict' + u32(len(entries)) + b''.join(text(k) + v for k, v in entries) + b'end'
def arr(items): return b'arr' + u32(len(items)) + b''.join(items) + b'end'
data = dict_([
    (b'Type', b'name' + text(b'Font')),
    (b'Size', b'int' + struct.pack('<q', -3000000000)),
    (b'Scale', b'real' + struct.pack('<d', 0.25)),
    (b'Title', b'str' + text(b'a\x00b')),
    (b'Flags', arr([b'bool' + b't', b'bool' + b'f', b'null', b'ind' + u32(12), b'stm'])),
    (b'Inner', dict_([])),
])
print(hashlib.md5(data).hexdigest().upper())
)";
    std::string reference = Testing::RunPython(script);
    // print ends its line, and that newline is not part of the digest.
    if (!reference.empty() && reference.back() == '\n') reference.pop_back();
    // A script that failed gives something other than 32 characters, and its output is printed
    // here instead of showing up as a digest mismatch.
    ASSERT_EQ(reference.size(), 32u) << reference;

    // The same graph as in the script, entry for entry and in the same order. The reference has
    // generation 4 and the stream has data, and neither shows in the script's bytes.
    const CObjectPtr value = Dict({{"Type", Name("Font")},
                                   {"Size", Int(-3000000000LL)},
                                   {"Scale", new CRealObject(0.25)},
                                   {"Title", Bytes("a\0b", 3)},
                                   {"Flags", Array({new CBooleanObject(true), new CBooleanObject(false),
                                                    nullptr, Reference(12, 4), Stream("data")})},
                                   {"Inner", Dict({})}});
    EXPECT_EQ(HashOf(value), reference);
}

}  // namespace
}  // namespace PDF
