// A file whose objects come from value factories instead of parsed bytes, and
// whose writes only record a new position; with an error recorder on its
// handler and a capture of the library's log lines.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file/pdfindirect.h"
#include "file/pdfparser.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfstream.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"

namespace PDF::Testing {

// The value written in text, its references resolved to file's objects.
inline CObjectPtr ParseText(std::string_view text, CFile* file) {
    ZAZ::CObjectPtr<ZAZ::IByteStream> memory =
        new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size()));
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input = new ZAZ::CBufferedInputStream(memory, false, 8192);
    CParser parser(file, input);
    parser.GetScanner().GetToken();
    return parser.ParseValue();
}

class CFakeFile : public CFile {
public:
    using TFactory = std::function<CObjectPtr()>;

    CFakeFile() : CFile(&m_handler), m_recorder(&m_handler) {
        m_handler.SetReportThreshold(ZAZ::CErrorHandler::kReportAll);
        m_recorder.Start();
    }

    // Object number at position (in use, generation 0), parsed as factory
    // makes it each time it is loaded.
    void Add(int number, long long position, TFactory factory) {
        GetXRefTable().AddNewEntry(number, 0, position, -1, -1);
        m_factories[number] = std::move(factory);
    }
    // The same for a stream whose stored bytes are data.
    void AddStream(int number, long long position, TFactory dictionary, std::string data) {
        Add(number, position, std::move(dictionary));
        m_streamData[number] = std::move(data);
    }
    void SetOutputStream(IByteStream* output) { m_outputStream = output; }
    bool StoreObject(const CObjectPtr& object, bool) override {
        if (m_bStoreFails) return false;
        m_stored.push_back(object->GetObjNumber());
        object->Seek(m_nNextPosition);
        return true;
    }

    ZAZ::CConsoleErrorHandler m_handler{ZAZ::CConsoleErrorHandler::eStandardError};
    CErrorRecorder m_recorder;
    std::atomic<int> m_nLoads{0};
    bool m_bStoreFails = false;
    long long m_nNextPosition = 5000;
    std::vector<int> m_stored;

protected:
    bool ParseObject(CIndirectObject& object) override {
        ++m_nLoads;
        const auto factory = m_factories.find(object.GetObjNumber());
        if (factory == m_factories.end()) return false;
        const auto data = m_streamData.find(object.GetObjNumber());
        CObjectPtr stream;
        if (data != m_streamData.end())
            stream = new CStreamObject(new ZAZ::CMemoryStream(data->second.data(), data->second.size()));
        object.SetLoaded(factory->second(), stream);
        return true;
    }

private:
    std::map<int, TFactory> m_factories;
    std::map<int, std::string> m_streamData;
};

// Keeps the codes and texts (ASCII) of everything reported to it, in order.
class CCollectingContext : public ZAZ::IErrorContext {
public:
    void OnReportError(ZAZ::CContextError* error) override {
        m_codes.push_back(error->GetErrorCode());
        unsigned short text[512] = {};
        error->FormatMessage(text, 512);
        m_texts.emplace_back();
        for (const unsigned short* c = text; *c != 0; ++c) m_texts.back() += static_cast<char>(*c);
        delete error;
    }
    void OnReport(TPDFErrorCode code, va_list) override { m_codes.push_back(code); }
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnAddContextInfo(ZAZ::CContextError*) override {}

    int Count(TPDFErrorCode code) const {
        return static_cast<int>(std::count(m_codes.begin(), m_codes.end(), code));
    }

    std::vector<TPDFErrorCode> m_codes;
    std::vector<std::string> m_texts;
};

// Records the lines of the library's loggers while alive.
class CLogCapture {
public:
    CLogCapture() {
        ZAZ::Logging::CLogger::InitializeCallback([this](const ZAZ::Logging::LogMessage& record) {
            std::lock_guard lock(m_mutex);
            m_lines.emplace_back(record.message);
        });
        auto& logger = ZAZ::Logging::CLogger::GetInstance();
        logger.SetLogLevel(ZAZ::Logging::sz_Zidive, ZAZ::Logging::Level::Info);
        logger.SetLogLevel(ZAZ::Logging::sz_Radeze, ZAZ::Logging::Level::Info);
    }
    ~CLogCapture() { ZAZ::Logging::CLogger::InitializeFromEnv(); }

    int Count(const std::string& text) {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const std::string& line : m_lines) n += line.find(text) != std::string::npos;
        return n;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Direct containers built in one expression.
inline CObjectPtr Dict(std::initializer_list<std::pair<const char*, CObjectPtr>> entries) {
    CObjectPtr dictionary = new CDictionaryObject();
    for (const auto& [key, value] : entries) dictionary->AddEntry(key, value);
    return dictionary;
}

inline CObjectPtr Array(std::initializer_list<CObjectPtr> elements) {
    CObjectPtr array = new CArrayObject();
    for (const CObjectPtr& element : elements) array->Add(element);
    return array;
}

}  // namespace PDF::Testing
