// Documents of image objects for the tests of the image layer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pdfbuilder.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/image/pdfimage.h"
#include "zidive/object/pdfobject.h"

namespace PDF::Testing {

// One image stream: the entries of its dictionary and its stored bytes.
struct TImageObject {
    std::string entries;
    std::string data;
};

// A document whose objects 4 on are the given image streams, opened for
// update so that images can take new samples.
class CImageDocument {
public:
    explicit CImageDocument(const std::vector<TImageObject>& images) : m_stream(new ZAZ::CMemoryStream()) {
        CPdfBuilder builder;
        builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
        builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
        builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>>");
        int number = kFirst;
        for (const TImageObject& image : images)
            builder.Stream(number++, "/Type /XObject /Subtype /Image " + image.entries, image.data);
        builder.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
        const std::string& text = builder.Text();
        m_stream->Write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        m_stream->Reset();
        EXPECT_TRUE(m_document.Open(m_stream.Get(), CTextString(), true));
    }

    static constexpr int kFirst = 4;

    CObjectPtr Object(int index) { return m_document.GetFile()->GetObject(kFirst + index, 0); }
    CImage Image(int index) { return CImage(Object(index), &m_document); }
    CDocument& Document() { return m_document; }

private:
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_stream;
    CDocument m_document{static_cast<ZAZ::IErrorContext*>(nullptr)};
};

// Everything the image's samples deliver from their start.
inline std::string Samples(CImage& image) {
    IByteStream* samples = image.GetSamples();
    if (samples == nullptr) return "";
    samples->Reset();
    return ReadAll(samples);
}

// Direct values for dictionaries built in the tests.
inline CObjectPtr Name(const char* name) {
    return new CNameObject(name);
}

inline CObjectPtr Int(long long value) {
    return new CIntegerObject(value);
}

inline CObjectPtr Real(double value) {
    return new CRealObject(value);
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

inline std::string Repeat(const std::string& bytes, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += bytes;
    return repeated;
}

inline std::string HexOf(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char byte : bytes) {
        text += kDigits[static_cast<unsigned char>(byte) >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// The jobs of tests/data/images/pixels.py, the numpy reference of the pixel
// operations, run at once: each job is its words and an input file of the
// given bytes; each result is the job's output bytes in hexadecimal.
class CPixelReference {
public:
    CPixelReference() = default;
    CPixelReference(const CPixelReference&) = delete;
    CPixelReference& operator=(const CPixelReference&) = delete;
    ~CPixelReference() {
        for (const std::string& file : m_files) std::filesystem::remove(file);
    }

    static bool IsAvailable() { return HasPython("numpy"); }

    void Add(const std::string& words, const std::string& input) {
        // The process id keeps test shards running side by side from writing and removing each other's files.
        const std::string file = ::testing::TempDir() + "pixels-" + std::to_string(getpid()) + "-" +
                                 std::to_string(m_files.size()) + ".raw";
        std::ofstream(file, std::ios::binary) << input;
        m_files.push_back(file);
        m_command += " " + words + " '" + file + "'";
    }

    std::vector<std::string> Run() const {
        const std::filesystem::path script =
            std::filesystem::path(CVRN_TEST_DATA_DIR) / "images" / "pixels.py";
        std::istringstream output(Output(std::string(kPython) + " '" + script.string() + "'" + m_command));
        std::vector<std::string> results;
        for (std::string line; std::getline(output, line);) results.push_back(line);
        return results;
    }

private:
    std::vector<std::string> m_files;
    std::string m_command;
};

}  // namespace PDF::Testing
