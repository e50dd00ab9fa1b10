// The fixture of the file tests: a file opened from text, with every report
// it makes recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfevents.h"

namespace PDF::Testing {

class CFileFixture : public ::testing::Test {
protected:
    CFileFixture() : m_recorder(&m_handler) {
        m_handler.SetReportThreshold(ZAZ::CErrorHandler::kReportAll);
        m_recorder.Start();
    }
    ~CFileFixture() override {
        m_file.Close();
        m_recorder.Stop();
    }

    bool Open(const std::string& text) { return m_file.Open(Memory(text), false); }
    // Whether code was reported (for objectNumber >= 0: about that object;
    // equal reports about other objects are recorded once, with the first).
    bool Reported(TPDFErrorCode code, int objectNumber = -1) const {
        for (int i = 0; i < m_recorder.GetCount(); ++i) {
            const auto& error = m_recorder.GetError(i);
            if (error.code == code && (objectNumber < 0 || error.nObjectNo == objectNumber)) return true;
        }
        return false;
    }
    // How often code was reported.
    int Count(TPDFErrorCode code) const {
        int count = 0;
        for (int i = 0; i < m_recorder.GetCount(); ++i) {
            const auto& error = m_recorder.GetError(i);
            if (error.code == code) count += error.nCount;
        }
        return count;
    }

    ZAZ::CConsoleErrorHandler m_handler{ZAZ::CConsoleErrorHandler::eStandardError};
    CErrorRecorder m_recorder;
    CFile m_file{&m_handler};
};

}  // namespace PDF::Testing
