/*
 * Tests converting between 0-based column numbers and column letters, parsing single cells and
 * areas within the grid limits, and whether the ASCII character helpers used by the address
 * grammar agree with the C library in the C locale.
 */
#include "AsciiChars.h"
#include "CellAddress.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>

using namespace spreadsheet;

TEST(CellAddress, ColumnLettersAcrossTheAlphabetBoundaries) {
    EXPECT_EQ(columnLetters(0), "A");
    EXPECT_EQ(columnLetters(25), "Z");
    EXPECT_EQ(columnLetters(26), "AA");
    EXPECT_EQ(columnLetters(255), "IV");
}

TEST(CellAddress, ParsesCellsAndAreasInsideTheGrid) {
    // Positions are {row, column} and 0-based, so $B$3 is row 2, column 1, and the dollar signs
    // are accepted.
    EXPECT_EQ(parseCellAddress("$B$3"), (CellPosition{2, 1}));
    EXPECT_EQ(parseCellAddress("iv65536"), (CellPosition{65535, 255}));
    EXPECT_FALSE(parseCellAddress("IW1"));
    EXPECT_FALSE(parseCellAddress("A65537"));
    EXPECT_FALSE(parseCellAddress("A0"));
    EXPECT_FALSE(parseCellAddress("A1B"));
    // Corners given in reverse come back normalized, with the top-left corner first.
    auto area = parseAreaAddress("C4:A1");
    ASSERT_TRUE(area);
    EXPECT_EQ(areaAddressText(*area, true, true), "$A$1:$C$4");
    auto column = parseAreaAddress("B:B");
    ASSERT_TRUE(column);
    EXPECT_EQ(column->rowCount(), kMaxRows);
    EXPECT_EQ(areaAddressText({{1, 1}, {1, 1}}), "B2");
}

// The grammars' own character classes give what the C library gives in the
// "C" locale, for every byte, and class no byte of a UTF-8 text as a letter.
TEST(AsciiChars, MatchTheCLocaleForEveryByte) {
    // The locale is fixed to "C" so that the C library's answers are the same fixed reference on
    // every machine.
    ASSERT_TRUE(std::setlocale(LC_CTYPE, "C"));
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool ascii = b < 0x80;
        EXPECT_EQ(isAsciiDigit(c), ascii && std::isdigit(b) != 0) << b;
        EXPECT_EQ(isAsciiLetter(c), ascii && std::isalpha(b) != 0) << b;
        EXPECT_EQ(isAsciiLetterOrDigit(c), ascii && std::isalnum(b) != 0) << b;
        EXPECT_EQ(asciiUpper(c), ascii ? static_cast<char>(std::toupper(b)) : c) << b;
    }
    EXPECT_EQ(parseCellAddress("ab12"), parseCellAddress("AB12"));
    // A two-byte UTF-8 sequence followed by a row number is rejected, because no byte of it counts
    // as a column letter.
    EXPECT_FALSE(parseCellAddress("\xC3\x89"
                                  "1"));
}
