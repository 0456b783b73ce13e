#include "FormatCode.h"

#include <mutex>
#include <unordered_set>

namespace spreadsheet {
namespace {

// Texts are looked up by view, so a lookup makes no string.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct TextTable {
    std::mutex lock;
    std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
};

// Never destroyed: a format held by another file's static stays readable at
// exit.  A set's elements keep their addresses as it grows.
TextTable& table() {
    static TextTable* const instance = new TextTable;
    return *instance;
}

const std::string* intern(std::string_view text) {
    TextTable& t = table();
    const std::lock_guard<std::mutex> hold(t.lock);
    auto found = t.texts.find(text);
    if (found == t.texts.end()) {
        found = t.texts.emplace(text).first;
    }
    return &*found;
}

} // namespace

FormatCode::FormatCode(std::string_view text) : text_(intern(text)) {}

const std::string* FormatCode::general() {
    static const std::string* const text = intern("General");
    return text;
}

} // namespace spreadsheet
