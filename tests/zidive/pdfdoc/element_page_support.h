// One-page files for the element tests: a 200 by 100 page (object 3) of
// content (object 4) with resources, and further objects numbered from 10.
#pragma once

#include <string>
#include <vector>

#include "pdfbuilder.h"

namespace PDF::Edit::Testing {

// A stream object of data with the dictionary's entries.
inline std::string Stream(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

inline std::string PageFile(const std::string& content, const std::string& resources = "<< >>",
                            const std::vector<std::string>& objects = {}) {
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources " +
                      resources + " >>");
    pdf.Object(4, Stream("", content));
    int number = 10;
    for (const std::string& body : objects) pdf.Object(number++, body);
    pdf.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return pdf.Text();
}

}  // namespace PDF::Edit::Testing
