// The writer's shared string table: each distinct text once, in the order of
// first use, however large the table grows and whether or not it was sized
// beforehand.
#include "XlsWriter.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using xls::SharedStrings;

TEST(SharedStrings, EachTextOnceInTheOrderOfFirstUse) {
    for (const size_t reserved : {size_t{0}, size_t{3}, size_t{100000}}) {
        SharedStrings table;
        table.reserve(reserved);
        // The table points at the texts it is given: they must stay put.
        std::deque<std::string> texts;
        for (int i = 0; i < 20000; ++i) {
            texts.push_back("text " + std::to_string(i % 7000));
        }
        texts.push_back("");
        texts.push_back("");
        for (size_t i = 0; i < texts.size(); ++i) {
            const uint32_t index = table.intern(texts[i]);
            ASSERT_EQ(index, i < 20000 ? i % 7000 : 7000)
                << "text " << i << ", reserved " << reserved;
        }
        ASSERT_EQ(table.strings().size(), 7001u);
        EXPECT_EQ(*table.strings()[6999], "text 6999");
        EXPECT_EQ(*table.strings()[7000], "");
        EXPECT_EQ(table.uses(), 20002u);
    }
}

} // namespace
