/*
 * Builds a FormulaNode tree from formula text by recursive descent, one method per level of
 * precedence. Each method calls the next tighter one and loops for its own operators, so every
 * binary operator groups to the left. parseFormula rejects over-long text before parsing and then
 * runs one Parser. Any fault is thrown as a ParseError carrying the position and is caught there,
 * so the result holds either a root or a message with its offset. Parsed carries each subtree's
 * depth upward so that wrap can refuse trees deeper than kMaxTreeDepth. NestingGuard counts open
 * parentheses and function calls against kMaxFormulaNesting.
 */
#include "FormulaParser.h"

#include "AsciiChars.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace spreadsheet {

namespace {

// Deepest tree the parser hands out: evaluation and printing recurse over it.
constexpr int kMaxTreeDepth = 512;

struct ParseError {
    std::string message;
    size_t offset;
};

// '.', '\\' and bytes from 0x80 up belong to a word, so names with dots and UTF-8 letters read as
// one word. A word cannot start with a digit or '.'.
bool isWordChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return isAsciiLetterOrDigit(c) || c == '_' || c == '.' || c == '\\' || u >= 0x80;
}

bool isWordStart(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return isAsciiLetter(c) || c == '_' || c == '\\' || u >= 0x80;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = asciiUpper(c);
    return out;
}

struct Parsed {
    FormulaNodePtr node;
    // A leaf has depth 1, and wrap adds one level for each node above it.
    int depth = 1;
};

// Recursive descent over the text, lowest precedence first:
// comparison, &, + -, * /, ^, unary - +, postfix %, primary.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The leading '=' is optional; "1+2" and "=1+2" parse alike.
    FormulaNodePtr parseAll() {
        skipSpaces();
        if (pos_ < text_.size() && text_[pos_] == '=')
            ++pos_;
        skipSpaces();
        if (atEnd())
            fail("The formula is empty");
        Parsed result = parseComparison();
        skipSpaces();
        if (!atEnd())
            fail("Unexpected text in the formula");
        return std::move(result.node);
    }

private:
    // The offset is pos_ at the moment of the throw. Some readers move pos_ back first so that the
    // offset points at the start of the bad token.
    [[noreturn]] void fail(const std::string& message) { throw ParseError{message, pos_}; }
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek(size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    // Only space, line feed and carriage return are skipped. A tab stops the parse with
    // "Unexpected character".
    void skipSpaces() {
        while (!atEnd() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    static Parsed makeNode(NodeKind kind) {
        Parsed p;
        p.node = std::make_unique<FormulaNode>();
        p.node->kind = kind;
        return p;
    }

    Parsed wrap(NodeKind kind, Operator op, std::vector<Parsed> children) {
        Parsed p = makeNode(kind);
        p.node->op = op;
        int depth = 0;
        for (auto& child : children) {
            // A node is one deeper than its deepest child. Because of this, a left-grouped chain
            // of 512 '+' operators reaches depth 513 and is refused.
            depth = std::max(depth, child.depth);
            p.node->children.push_back(std::move(child.node));
        }
        p.depth = depth + 1;
        if (p.depth > kMaxTreeDepth)
            fail("The formula is too complex");
        return p;
    }

    Parsed binary(Operator op, Parsed left, Parsed right) {
        std::vector<Parsed> children;
        children.push_back(std::move(left));
        children.push_back(std::move(right));
        return wrap(NodeKind::Binary, op, std::move(children));
    }

    // Spaces before an operator are consumed even when no operator follows, which does no harm.
    bool matchOperator(const char* op) {
        skipSpaces();
        size_t n = std::char_traits<char>::length(op);
        if (text_.substr(pos_, n) != op)
            return false;
        pos_ += n;
        return true;
    }

    Parsed parseComparison() {
        Parsed left = parseConcat();
        for (;;) {
            Operator op;
            // Two-character operators are tried first, since otherwise "<=" would read as "<"
            // followed by an operand starting with "=".
            if (matchOperator("<>"))
                op = Operator::NotEqual;
            else if (matchOperator("<="))
                op = Operator::LessEqual;
            else if (matchOperator(">="))
                op = Operator::GreaterEqual;
            else if (matchOperator("<"))
                op = Operator::Less;
            else if (matchOperator(">"))
                op = Operator::Greater;
            else if (matchOperator("="))
                op = Operator::Equal;
            else
                return left;
            // 1<2<3 groups as (1<2)<3.
            left = binary(op, std::move(left), parseConcat());
        }
    }

    Parsed parseConcat() {
        Parsed left = parseAdditive();
        while (matchOperator("&"))
            left = binary(Operator::Concat, std::move(left), parseAdditive());
        return left;
    }

    Parsed parseAdditive() {
        Parsed left = parseMultiplicative();
        for (;;) {
            // 1-2-3 groups as (1-2)-3.
            if (matchOperator("+"))
                left = binary(Operator::Add, std::move(left), parseMultiplicative());
            else if (matchOperator("-"))
                left = binary(Operator::Subtract, std::move(left), parseMultiplicative());
            else
                return left;
        }
    }

    Parsed parseMultiplicative() {
        Parsed left = parsePower();
        for (;;) {
            if (matchOperator("*"))
                left = binary(Operator::Multiply, std::move(left), parsePower());
            else if (matchOperator("/"))
                left = binary(Operator::Divide, std::move(left), parsePower());
            else
                return left;
        }
    }

    Parsed parsePower() {
        Parsed left = parseUnary();
        // Power also groups to the left, so 2^3^2 is (2^3)^2.
        while (matchOperator("^"))
            left = binary(Operator::Power, std::move(left), parseUnary());
        return left;
    }

    // Signs bind tighter than ^ (so -2^2 is 4); a run of them is read in a loop.
    Parsed parseUnary() {
        // The signs are applied from the innermost one outward: "-+A1" becomes Negate(Plus(A1)).
        // The operand is a postfix, so -5% is Negate(Percent(5)).
        std::vector<Operator> signs;
        for (;;) {
            if (matchOperator("-"))
                signs.push_back(Operator::Negate);
            else if (matchOperator("+"))
                signs.push_back(Operator::Plus);
            else
                break;
        }
        Parsed operand = parsePostfix();
        for (auto it = signs.rbegin(); it != signs.rend(); ++it) {
            std::vector<Parsed> children;
            children.push_back(std::move(operand));
            operand = wrap(NodeKind::Unary, *it, std::move(children));
        }
        return operand;
    }

    Parsed parsePostfix() {
        Parsed operand = parsePrimary();
        // A run of percent signs stacks: "5%%" is Percent(Percent(5)).
        while (matchOperator("%")) {
            std::vector<Parsed> children;
            children.push_back(std::move(operand));
            operand = wrap(NodeKind::Percent, Operator::None, std::move(children));
        }
        return operand;
    }

    struct NestingGuard {
        explicit NestingGuard(Parser& p) : parser(p) {
            // The count covers parentheses and function calls alike, and the destructor lowers it
            // again on return or throw.
            if (++parser.nesting_ > kMaxFormulaNesting)
                parser.fail("The formula has more levels of nesting than allowed");
        }
        ~NestingGuard() { --parser.nesting_; }
        Parser& parser;
    };

    Parsed parsePrimary() {
        skipSpaces();
        if (atEnd())
            fail("An operand is missing");
        char c = peek();
        if (c == '(') {
            NestingGuard guard(*this);
            ++pos_;
            std::vector<Parsed> children;
            children.push_back(parseComparison());
            expect(')');
            // The parenthesis is kept as its own node rather than dropped.
            return wrap(NodeKind::Paren, Operator::None, std::move(children));
        }
        if (c == '"')
            return parseString();
        if (c == '#')
            return parseErrorLiteral();
        if (c == '\'')
            return parseQualifiedReference(readQuotedSheetName());
        // A reference is tried before a number, so "1:3" reads as rows 1 to 3 rather than the
        // number 1. Text starting with '$' that is not a reference goes on to parseWord, which
        // reports it.
        if (isAsciiDigit(c) || c == '.' || c == '$') {
            if (auto ref = tryReference(""); ref.node)
                return ref;
            if (c != '$')
                return parseNumber();
        }
        if (isWordStart(c) || c == '$')
            return parseWord();
        fail("Unexpected character in the formula");
    }

    void expect(char c) {
        skipSpaces();
        if (peek() != c)
            fail(std::string("Expected '") + c + "'");
        ++pos_;
    }

    Parsed parseString() {
        ++pos_;
        Parsed p = makeNode(NodeKind::Text);
        for (;;) {
            if (atEnd())
                fail("A text is not closed with '\"'");
            char c = text_[pos_++];
            // A doubled quote stands for one quote, so "a""b" gives a"b.
            if (c == '"') {
                if (peek() != '"')
                    break;
                ++pos_;
            }
            p.node->text += c;
        }
        // The limit counts bytes of the stored text.
        if (p.node->text.size() > 255)
            fail("A text in a formula is longer than 255 characters");
        return p;
    }

    Parsed parseErrorLiteral() {
        static const char* const kLiterals[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                "#NAME?", "#NUM!",   "#N/A"};
        for (const char* literal : kLiterals) {
            size_t n = std::char_traits<char>::length(literal);
            // The next n characters are upper-cased before comparing, so "#n/a" matches. substr
            // shortens the window near the end of the text.
            if (upper(text_.substr(pos_, n)) == literal) {
                Parsed p = makeNode(NodeKind::Error);
                parseErrorText(literal, p.node->error);
                pos_ += n;
                return p;
            }
        }
        fail("Unknown error value");
    }

    Parsed parseNumber() {
        size_t start = pos_;
        while (isAsciiDigit(peek()))
            ++pos_;
        if (peek() == '.') {
            ++pos_;
            while (isAsciiDigit(peek()))
                ++pos_;
        }
        // An exponent is taken only with at least one digit after it. "2E3" reads as 2000, while
        // in "1E" the "E" is left unread and then fails the parse as extra text.
        if ((peek() == 'E' || peek() == 'e') &&
            (isAsciiDigit(peek(1)) ||
             ((peek(1) == '+' || peek(1) == '-') && isAsciiDigit(peek(2))))) {
            // This skips the 'E' together with its sign or first digit.
            pos_ += 2;
            while (isAsciiDigit(peek()))
                ++pos_;
        }
        std::string digits(text_.substr(start, pos_ - start));
        // A lone "." has no digits at all and is refused.
        if (digits == ".") {
            pos_ = start;
            fail("A number is malformed");
        }
        double value = std::strtod(digits.c_str(), nullptr);
        // An overflow such as "1E400" comes back from strtod as infinity.
        if (!std::isfinite(value)) {
            pos_ = start;
            fail("A number is out of range");
        }
        Parsed p = makeNode(NodeKind::Number);
        p.node->number = value;
        return p;
    }

    std::string readQuotedSheetName() {
        size_t start = pos_++;
        std::string name;
        for (;;) {
            if (atEnd()) {
                // pos_ goes back to the opening quote, so the offset points where the name began.
                pos_ = start;
                fail("A sheet name is not closed with a quote");
            }
            char c = text_[pos_++];
            if (c == '\'') {
                // A doubled quote stands for one quote, so 'It''s'!A1 names the sheet It's.
                if (peek() != '\'')
                    break;
                ++pos_;
            }
            name += c;
        }
        if (name.empty() || peek() != '!')
            fail("A quoted sheet name must be followed by '!'");
        ++pos_;
        return name;
    }

    Parsed parseQualifiedReference(std::string sheet) {
        Parsed ref = tryReference(sheet);
        if (!ref.node)
            fail("A reference must follow the sheet name");
        return ref;
    }

    // Reads $?letters$?digits at pos; false (pos unchanged) when it is not a
    // cell address or is followed by a name character or '('.
    bool readCorner(RefCorner& corner) {
        size_t p = pos_;
        corner.columnAbsolute = p < text_.size() && text_[p] == '$';
        if (corner.columnAbsolute)
            ++p;
        size_t lettersStart = p;
        while (p < text_.size() && isAsciiLetter(text_[p]))
            ++p;
        if (p == lettersStart)
            return false;
        corner.rowAbsolute = p < text_.size() && text_[p] == '$';
        if (corner.rowAbsolute)
            ++p;
        size_t digitsStart = p;
        while (p < text_.size() && isAsciiDigit(text_[p]))
            ++p;
        // A following name character or '(' rules out a cell, so LOG10( is read as a word and not
        // as cell LOG10.
        if (p == digitsStart || (p < text_.size() && (isWordChar(text_[p]) || text_[p] == '(')))
            return false;
        std::string plain(text_.substr(lettersStart, p - lettersStart));
        // plain starts at the letters, so only a row '$' can remain in it. "A$1" becomes "A1", and
        // parseCellAddress then applies the grid limits.
        plain.erase(std::remove(plain.begin(), plain.end(), '$'), plain.end());
        auto cell = parseCellAddress(plain);
        if (!cell)
            return false;
        corner.cell = *cell;
        pos_ = p;
        return true;
    }

    // Reads "$?letters" or "$?digits" for whole-column / whole-row ranges.
    bool readLine(bool columns, int32_t& index, bool& absolute) {
        size_t p = pos_;
        absolute = p < text_.size() && text_[p] == '$';
        if (absolute)
            ++p;
        size_t start = p;
        int64_t value = 0;
        while (p < text_.size()) {
            const char c = text_[p];
            if (columns ? !isAsciiLetter(c) : !isAsciiDigit(c))
                break;
            // Columns are read in bijective base 26 and rows in base 10. The limit is checked
            // after each character, before the next multiply.
            value = columns ? value * 26 + (asciiUpper(c) - 'A' + 1) : value * 10 + (c - '0');
            if (value > (columns ? kMaxColumns : kMaxRows))
                return false;
            ++p;
        }
        // A value of 0 is refused, so row "0" is not a line.
        if (p == start || value == 0 ||
            (p < text_.size() && (isWordChar(text_[p]) || text_[p] == '(')))
            return false;
        index = static_cast<int32_t>(value - 1);
        pos_ = p;
        return true;
    }

    Parsed referenceNode(const std::string& sheet, RefCorner first, RefCorner last, bool area) {
        Parsed p = makeNode(area ? NodeKind::Area : NodeKind::Reference);
        p.node->sheet = sheet;
        p.node->first = first;
        // A single reference stores its one corner in both first and last.
        p.node->last = area ? last : first;
        return p;
    }

    // A cell, area, whole-column or whole-row reference at pos; a null node
    // (pos unchanged) when there is none.
    Parsed tryReference(const std::string& sheet) {
        size_t start = pos_;
        RefCorner first, last;
        if (readCorner(first)) {
            size_t afterFirst = pos_;
            if (peek() == ':') {
                // If no second corner follows the ':', pos_ goes back to just after the first
                // corner. "A1:" then yields A1, and the ':' is left for the caller.
                ++pos_;
                if (readCorner(last))
                    return referenceNode(sheet, first, last, true);
            }
            pos_ = afterFirst;
            return referenceNode(sheet, first, first, false);
        }
        // Columns are tried first ("A:C"), then rows ("1:3"). Each try starts again from the same
        // place.
        for (bool columns : {true, false}) {
            pos_ = start;
            int32_t a, b;
            bool absA, absB;
            if (readLine(columns, a, absA) && peek() == ':') {
                ++pos_;
                if (readLine(columns, b, absB)) {
                    if (columns) {
                        // A whole-column range spans rows 0 to kMaxRows - 1. Its row sides are
                        // marked absolute because they were never written; whole rows get the same
                        // treatment for columns.
                        first = {{0, a}, true, absA};
                        last = {{kMaxRows - 1, b}, true, absB};
                    } else {
                        first = {{a, 0}, absA, true};
                        last = {{b, kMaxColumns - 1}, absB, true};
                    }
                    return referenceNode(sheet, first, last, true);
                }
            }
        }
        pos_ = start;
        return {};
    }

    Parsed parseWord() {
        size_t start = pos_;
        if (peek() == '$')
            ++pos_;
        while (isWordChar(peek()))
            ++pos_;
        std::string_view word = text_.substr(start, pos_ - start);
        // A word ending in '!' names a sheet, as in Sheet1!A1. A word starting with '$' cannot be
        // one.
        if (peek() == '!') {
            if (word.empty() || word[0] == '$')
                fail("A sheet name is malformed");
            ++pos_;
            return parseQualifiedReference(std::string(word));
        }
        pos_ = start;
        // The text is read again from the word's start, so "$A$1" and "A1:B2" become references
        // before being taken as names.
        if (auto ref = tryReference(""); ref.node)
            return ref;
        pos_ = start + word.size();
        if (word.empty() || word[0] == '$')
            fail("A reference is malformed");
        std::string name = upper(word);
        // Spaces are allowed before '(', so "SUM (A1)" is a function call.
        skipSpaces();
        if (peek() == '(')
            return parseFunction(std::move(name));
        // Case does not matter here, but a following '(' was checked first, so "TRUE()" is a
        // function.
        if (name == "TRUE" || name == "FALSE") {
            Parsed p = makeNode(NodeKind::Boolean);
            p.node->boolean = name == "TRUE";
            return p;
        }
        Parsed p = makeNode(NodeKind::Name);
        // A name keeps its case as written, while a function name is upper-cased.
        p.node->text = std::string(word);
        return p;
    }

    Parsed parseFunction(std::string name) {
        NestingGuard guard(*this);
        ++pos_; // '('
        std::vector<Parsed> args;
        skipSpaces();
        if (peek() == ')') {
            ++pos_;
        } else {
            for (;;) {
                skipSpaces();
                // Both ',' and ';' separate arguments. An empty slot becomes Missing: IF(A1,,2)
                // has three arguments, and F(1,) has two.
                if (peek() == ',' || peek() == ';' || peek() == ')')
                    args.push_back(makeNode(NodeKind::Missing));
                else
                    args.push_back(parseComparison());
                skipSpaces();
                if (peek() == ',' || peek() == ';') {
                    ++pos_;
                    continue;
                }
                expect(')');
                break;
            }
        }
        // The count is checked only after every argument has been parsed.
        if (args.size() > 255)
            fail("A function has too many arguments");
        Parsed p = wrap(NodeKind::Function, Operator::None, std::move(args));
        p.node->text = std::move(name);
        return p;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int nesting_ = 0;
};

} // namespace

FormulaParseResult parseFormula(std::string_view text) {
    FormulaParseResult result;
    // Length is checked before any parsing, and the offset given is the limit itself.
    if (text.size() > kMaxFormulaLength) {
        result.error = "The formula is too long";
        result.errorOffset = kMaxFormulaLength;
        return result;
    }
    try {
        result.root = Parser(text).parseAll();
    } catch (const ParseError& e) {
        result.error = e.message;
        result.errorOffset = e.offset;
    }
    return result;
}

FormulaPtr makeFormula(std::string_view text, std::string* error) {
    FormulaParseResult parsed = parseFormula(text);
    if (!parsed) {
        // error is written only when the caller passes one; a failure always returns null.
        if (error)
            *error = parsed.error;
        return nullptr;
    }
    return makeFormula(std::move(parsed.root));
}

} // namespace spreadsheet
