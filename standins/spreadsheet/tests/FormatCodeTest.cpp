// Number format codes held once per text: equal texts share one copy however
// and wherever they were made, different texts never do, and a code outlives
// the buffer it was read from.
#include "Cell.h"
#include "FormatCode.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using spreadsheet::CellFormat;
using spreadsheet::FormatCode;

// The default code and one spelled "General" compare equal.
TEST(FormatCode, EqualTextsShareOneCopyAndOthersDoNot) {
    EXPECT_EQ(FormatCode().text(), "General");
    EXPECT_EQ(FormatCode(), FormatCode("General"));
    // Comparing the addresses returned by text() shows that one stored copy is shared, even by a
    // text built at run time.
    EXPECT_EQ(&FormatCode().text(), &FormatCode(std::string("Gen") + "eral").text());

    const FormatCode percent("0.00%");
    // Only the five characters in view count, so the trailing x is ignored.
    EXPECT_EQ(percent, FormatCode(std::string_view("0.00%x", 5)));
    EXPECT_FALSE(percent == FormatCode("0.00"));
    EXPECT_FALSE(percent == FormatCode("0.00 %"));
    EXPECT_FALSE(FormatCode("general") == FormatCode()); // texts keep their case
    EXPECT_EQ(FormatCode("").text(), "");
}

TEST(FormatCode, OutlivesTheTextItWasMadeFrom) {
    FormatCode code;
    {
        // Filling the buffer with x after the code is built shows that the code keeps its own copy
        // of the text.
        std::string buffer = "#,##0.000;[Red]-#,##0.000 made from a buffer";
        code = FormatCode(buffer);
        buffer.assign(buffer.size(), 'x');
    }
    EXPECT_EQ(code.text(), "#,##0.000;[Red]-#,##0.000 made from a buffer");

    CellFormat format;
    EXPECT_TRUE(format.isDefault());
    format.numberFormat = "d-mmm-yy";
    EXPECT_FALSE(format.isDefault());
    const std::string& text = format.numberFormat;
    EXPECT_EQ(text, "d-mmm-yy");
}

TEST(FormatCode, ThreadsMakingTheSameTextsGetTheSameCopies) {
    constexpr int kThreads = 4;
    constexpr int kTexts = 500;
    std::vector<std::vector<const std::string*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kTexts; ++i) {
                // Every thread makes the same 500 texts in the same order, so matching pointer
                // lists mean every thread got the same shared copies.
                seen[t].push_back(
                    &FormatCode("0." + std::string(i % 50, '0') + "_" + std::to_string(i)).text());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
    }
    // With i = 7 the text has 7 % 50 = 7 zeros: "0." + "0000000" + "_7".
    EXPECT_EQ(*seen[0][7], "0.0000000_7");
}

} // namespace
