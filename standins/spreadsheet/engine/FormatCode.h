#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace spreadsheet {

// A number format's code text ("General", "0.00%", ...), held once per
// distinct text for the life of the process.  A sheet's million cells share a
// handful of formats: each cell then carries a pointer rather than a string,
// copies cost nothing and two formats compare by address.
class FormatCode {
public:
    FormatCode() : text_(general()) {}
    FormatCode(std::string_view text);
    FormatCode(const std::string& text) : FormatCode(std::string_view(text)) {}
    FormatCode(const char* text) : FormatCode(std::string_view(text)) {}

    const std::string& text() const { return *text_; }
    operator const std::string&() const { return *text_; }

    friend bool operator==(FormatCode a, FormatCode b) { return a.text_ == b.text_; }
    friend std::ostream& operator<<(std::ostream& out, FormatCode code) {
        return out << code.text();
    }

private:
    static const std::string* general();

    const std::string* text_;
};

} // namespace spreadsheet
