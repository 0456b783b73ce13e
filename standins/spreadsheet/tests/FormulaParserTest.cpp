/*
 * Tests for the formula parser: text goes in through makeFormula or parseFormula and is checked
 * either as the canonical text it prints back or as the tree it builds. The tree is checked for
 * node kinds, operators, reference flags and sheets. The tests also cover error reporting, the
 * nesting and length bounds, offsetting of references, sheet-name quoting, and how numbers print.
 */
#include "FormulaParser.h"

#include <gtest/gtest.h>

using namespace spreadsheet;

namespace {

// Turns either outcome into one comparable string, so a test that expects text and gets an error
// shows the parser's reason in the failure message.
std::string canonical(const char* text) {
    std::string error;
    FormulaPtr f = makeFormula(text, &error);
    return f ? std::string(f->text) : "error: " + error;
}

} // namespace

TEST(FormulaParser, PrintsBackCanonicalText) {
    EXPECT_EQ(canonical("=sum( a1:b2 , 3)"), "=SUM(A1:B2,3)");
    EXPECT_EQ(canonical("=$A$1+A$2*$B3"), "=$A$1+A$2*$B3");
    EXPECT_EQ(canonical("='My Sheet'!A1&\"a\"\"b\""), "='My Sheet'!A1&\"a\"\"b\"");
    EXPECT_EQ(canonical("=Data!B2:C3"), "=Data!B2:C3");
    EXPECT_EQ(canonical("=-(1+2)%"), "=-(1+2)%");
    EXPECT_EQ(canonical("=#div/0!"), "=#DIV/0!");
    EXPECT_EQ(canonical("=true<>FALSE"), "=TRUE<>FALSE");
    EXPECT_EQ(canonical("=IF(A1,,2)"), "=IF(A1,,2)");
    // The number is stored as its value and printed again, so 1.5E+3 comes back as 1500 and not as
    // written.
    EXPECT_EQ(canonical("=1.5E+3"), "=1500");
    // Input without a leading '=' is still parsed as a formula, and the printed text gains the
    // '='.
    EXPECT_EQ(canonical("1+1"), "=1+1");
}

// Whole numbers take a shorter path to text than other numbers; both must
// read as the general format shows them, up to where it turns to exponents.
TEST(FormulaParser, NumbersPrintAsTheGeneralFormatShowsThem) {
    EXPECT_EQ(canonical("=0+7+123456789012345"), "=0+7+123456789012345");
    // 999999999999999 has 15 digits and stays whole, while 1000000000000000 has 16 and turns to
    // exponent form.
    EXPECT_EQ(canonical("=999999999999999+1000000000000000"), "=999999999999999+1E+15");
    // Exponents print with at least two digits, so 1E-5 comes back as 1E-05.
    EXPECT_EQ(canonical("=0.5+1E-5+3.25E+20"), "=0.5+1E-05+3.25E+20");
    EXPECT_EQ(canonical("=A1048576+XFD1"), "=A1048576+XFD1");
    FormulaNode negativeZero;
    negativeZero.kind = NodeKind::Number;
    negativeZero.number = -0.0;
    // A node built by hand tests the printer alone; negative zero keeps its sign as "-0".
    EXPECT_EQ(formatFormula(negativeZero), "=-0");
    negativeZero.number = -42;
    EXPECT_EQ(formatFormula(negativeZero), "=-42");
}

TEST(FormulaParser, BuildsReferencesWithFlagsAndSheets) {
    auto parsed = parseFormula("='It''s'!$C$5:D6");
    ASSERT_TRUE(parsed);
    const FormulaNode& area = *parsed.root;
    EXPECT_EQ(area.kind, NodeKind::Area);
    EXPECT_EQ(area.sheet, "It's");
    // Positions are zero-based row then column, so C5 is row 4, column 2.
    EXPECT_EQ(area.first.cell, (CellPosition{4, 2}));
    EXPECT_TRUE(area.first.rowAbsolute);
    EXPECT_FALSE(area.last.columnAbsolute);
    EXPECT_EQ(canonical("='It''s'!A1"), "='It''s'!A1");
}

TEST(FormulaParser, OperatorPrecedenceMatchesTheApplication) {
    // Unary minus binds tighter than ^, comparison is lowest, & below + and -.
    auto parsed = parseFormula("=-2^2");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed.root->op, Operator::Power);
    EXPECT_EQ(parsed.root->children[0]->kind, NodeKind::Unary);
    parsed = parseFormula("=1+2&3=4");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed.root->op, Operator::Equal);
    EXPECT_EQ(parsed.root->children[0]->op, Operator::Concat);
    EXPECT_EQ(parsed.root->children[0]->children[0]->op, Operator::Add);
}

TEST(FormulaParser, RejectsMalformedInputWithAReason) {
    for (const char* bad : {"=", "=1+", "=(1", "=SUM(1", "=\"abc", "='Sheet1", "=Sheet1!", "=1 2",
                            "=#BOGUS", "=A1:", "=@", "=.", "=1e999"}) {
        auto parsed = parseFormula(bad);
        EXPECT_FALSE(parsed) << bad;
        EXPECT_FALSE(parsed.error.empty()) << bad;
    }
}

TEST(FormulaParser, BoundsNestingAndLength) {
    // 65 parentheses are one level past the limit that the 64-deep case just below still accepts.
    std::string deep = "=" + std::string(65, '(') + "1" + std::string(65, ')');
    EXPECT_FALSE(parseFormula(deep));
    std::string ok = "=" + std::string(64, '(') + "1" + std::string(64, ')');
    EXPECT_TRUE(parseFormula(ok));
    std::string functions = "=";
    for (int i = 0; i < 100; ++i)
        functions += "ABS(";
    functions += "1" + std::string(100, ')');
    // Nested function calls count toward the depth bound as well, so 100 levels of ABS fail.
    EXPECT_FALSE(parseFormula(functions));
    std::string signs = "=" + std::string(4000, '-') + "1";
    // A long run of unary minus signs is deep too, and is rejected rather than recursed through.
    EXPECT_FALSE(parseFormula(signs));
    // kMaxFormulaLength digits plus the '=' is one character too many.
    EXPECT_FALSE(parseFormula("=" + std::string(kMaxFormulaLength, '1')));
    std::string longSum = "=1";
    for (int i = 0; i < 400; ++i)
        longSum += "+1";
    // A flat chain of 400 additions is long but shallow, so it must still parse.
    EXPECT_TRUE(parseFormula(longSum));
}

TEST(FormulaParser, OffsetMovesOnlyRelativeReferences) {
    FormulaPtr f = makeFormula("=A1+$B$2+C$3+Other!$D4+SUM(A1:B2)");
    ASSERT_TRUE(f);
    // Moving down 1 row and right 2 columns turns A1 into C2 and $D4 into $D5, while $B$2 and the
    // column of C$3 stay put.
    EXPECT_EQ(offsetFormula(*f, 1, 2)->text, "=C2+$B$2+E$3+Other!$D5+SUM(C2:D3)");
    // A reference pushed off the grid becomes #REF!.
    EXPECT_EQ(offsetFormula(*f, -1, 0)->text, "=#REF!+$B$2+C$3+Other!$D3+SUM(#REF!)");
}

TEST(FormulaParser, SheetNamesAreQuotedWhereTheyMustBe) {
    EXPECT_EQ(quoteSheetName("Sheet1"), "Sheet1");
    EXPECT_EQ(quoteSheetName("My Sheet"), "'My Sheet'");
    // Names that could read as a number or as a cell address are quoted too.
    EXPECT_EQ(quoteSheetName("2024"), "'2024'");
    EXPECT_EQ(quoteSheetName("AB12"), "'AB12'");
    // An apostrophe inside a quoted name is doubled.
    EXPECT_EQ(quoteSheetName("It's"), "'It''s'");
    EXPECT_EQ(quoteSheetName("a-b"), "'a-b'");
    EXPECT_EQ(quoteSheetName(".dot"), "'.dot'");
    EXPECT_EQ(canonical("='.dot'!A1"), "='.dot'!A1");
}

TEST(FormulaParser, WholeRowsColumnsNamesAndLiteralLimits) {
    auto column = parseFormula("=SUM(B:C)");
    ASSERT_TRUE(column);
    const FormulaNode& area = *column.root->children[0];
    EXPECT_EQ(area.first.cell, (CellPosition{0, 1}));
    // A whole-column range runs from row 0 to the last row.
    EXPECT_EQ(area.last.cell, (CellPosition{kMaxRows - 1, 2}));
    auto row = parseFormula("=SUM(3:4)");
    ASSERT_TRUE(row);
    EXPECT_EQ(row.root->children[0]->last.cell, (CellPosition{3, kMaxColumns - 1}));
    auto name = parseFormula("=Rate*2");
    ASSERT_TRUE(name);
    EXPECT_EQ(name.root->children[0]->kind, NodeKind::Name);
    // A string literal may hold 255 characters but not 256.
    EXPECT_FALSE(parseFormula("=\"" + std::string(256, 'x') + "\""));
    EXPECT_TRUE(parseFormula("=\"" + std::string(255, 'x') + "\""));
    // Beyond the last column a cell-like word is only a name.
    auto beyond = parseFormula("=IW1");
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond.root->kind, NodeKind::Name);
}
