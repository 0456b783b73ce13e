/*
 * Maps error codes to their display texts and back through the one table, kErrorNames. errorText
 * gives "#NULL!" for a code the table lacks. parseErrorText matches without regard to case and
 * leaves code untouched when nothing matches.
 */
#include "CellValue.h"

#include "AsciiChars.h"

namespace spreadsheet {

namespace {

struct ErrorName {
    ErrorCode code;
    const char* text;
};

constexpr ErrorName kErrorNames[] = {
    {ErrorCode::Null, "#NULL!"}, {ErrorCode::Div0, "#DIV/0!"}, {ErrorCode::Value, "#VALUE!"},
    {ErrorCode::Ref, "#REF!"},   {ErrorCode::Name, "#NAME?"},  {ErrorCode::Num, "#NUM!"},
    {ErrorCode::NA, "#N/A"},
};

// Only a is upper-cased, so the table texts must be upper-case. "#div/0!" matches, but "#DIV/0"
// does not, because the lengths must agree.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (asciiUpper(a[i]) != b[i])
            return false;
    }
    return i == a.size() && b[i] == 0;
}

} // namespace

const char* errorText(ErrorCode code) {
    for (const auto& e : kErrorNames) {
        if (e.code == code)
            return e.text;
    }
    return "#NULL!";
}

bool parseErrorText(const std::string& text, ErrorCode& code) {
    for (const auto& e : kErrorNames) {
        if (equalsIgnoringCase(text, e.text)) {
            code = e.code;
            return true;
        }
    }
    return false;
}

} // namespace spreadsheet
