/*
 * Checks the quire conversions against the system's own. UTF-8 texts round-trip through the
 * checked forms, and broken input is refused. The ASCII shortcut must match MultiByteToWideChar
 * and WideCharToMultiByte for every character of the range in CP_ACP and CP_UTF8. On a single-byte
 * ANSI code page, a missing character makes the checked form fail, while the lossy form puts one
 * byte in its place.
 */
#include "base/CodePage.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

TEST(CodePageTest, Utf8GoesBothWaysAndRefusesBrokenText) {
    const std::wstring text = L"Caf\u00e9 \u20ac \U0001F600";
    const std::string bytes = "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    EXPECT_EQ(NarrowChecked(CP_UTF8, text), bytes);
    EXPECT_EQ(WidenChecked(CP_UTF8, bytes), text);
    EXPECT_EQ(NarrowChecked(CP_UTF8, L""), "");
    EXPECT_EQ(WidenChecked(CP_UTF8, ""), L"");

    // A high surrogate with no low surrogate after it is not valid UTF-16, so WC_ERR_INVALID_CHARS
    // makes the conversion fail.
    const std::wstring loneSurrogate(1, wchar_t(0xD800));
    EXPECT_FALSE(NarrowChecked(CP_UTF8, loneSurrogate));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    // 0xFF never occurs in UTF-8, and 0xC3 is a lead byte whose continuation is missing;
    // MB_ERR_INVALID_CHARS turns both into failures.
    EXPECT_FALSE(WidenChecked(CP_UTF8, "\xFF\xFE"));
    EXPECT_FALSE(WidenChecked(CP_UTF8, "\xC3"));
}

// ASCII texts are copied across without the system's conversion: they must
// come out as the system converts them, every character of the range, and a
// single character past it must still go through the system.
TEST(CodePageTest, AsciiTextsComeOutAsTheSystemConvertsThem) {
    std::string bytes;
    for (int c = 1; c < 0x80; ++c) {
        bytes += static_cast<char>(c);
    }
    // The NUL makes 0x80 units in all. Explicit lengths make the system and the wrappers convert
    // it as an ordinary character, not as an end.
    bytes += '\0';
    const std::wstring wide(bytes.begin(), bytes.end());
    for (const UINT codePage : {UINT(CP_ACP), UINT(CP_UTF8)}) {
        wchar_t converted[0x80] = {};
        ASSERT_EQ(MultiByteToWideChar(codePage, 0, bytes.data(), 0x80, converted, 0x80), 0x80);
        EXPECT_EQ(WidenLossy(codePage, bytes), std::wstring(converted, 0x80)) << codePage;
        char back[0x80] = {};
        ASSERT_EQ(WideCharToMultiByte(codePage, 0, wide.data(), 0x80, back, 0x80, nullptr, nullptr),
                  0x80);
        EXPECT_EQ(NarrowLossy(codePage, wide), std::string(back, 0x80)) << codePage;
        EXPECT_EQ(NarrowChecked(codePage, wide), std::string(back, 0x80)) << codePage;
    }
    EXPECT_TRUE(IsAscii(std::string_view(bytes)));
    EXPECT_FALSE(IsAscii(std::string_view("abc\x80")));
    EXPECT_FALSE(IsAscii(std::wstring_view(L"abc\u0100")));
    EXPECT_EQ(WidenLossy(CP_UTF8, "plain caf\xC3\xA9"), L"plain caf\u00e9");
    EXPECT_EQ(NarrowLossy(CP_UTF8, L"plain caf\u00e9"), "plain caf\xC3\xA9");
}

TEST(CodePageTest, AnsiRefusesWhatTheCodePageLacksUnlessLossy) {
    // The size checks below count one byte per character, which a UTF-8 or double-byte ANSI code
    // page would not give.
    if (GetACP() == CP_UTF8 || IsDBCSLeadByte(0x81)) {
        GTEST_SKIP() << "the ANSI code page is not a single-byte one";
    }
    EXPECT_EQ(NarrowChecked(CP_ACP, L"plain text"), "plain text");
    EXPECT_EQ(WidenLossy(CP_ACP, "plain text"), L"plain text");
    // No single-byte code page holds these three scripts at once.
    const std::wstring foreign = L"\u0416\u05D0\u4E2D";
    EXPECT_FALSE(NarrowChecked(CP_ACP, foreign));
    EXPECT_EQ(NarrowLossy(CP_ACP, L"a" + foreign, "_").front(), 'a');
    // Each of the three missing characters becomes the one-byte fallback, so the length is 1 + 3 =
    // 4.
    EXPECT_EQ(NarrowLossy(CP_ACP, L"a" + foreign, "_").size(), 1u + foreign.size());
    EXPECT_EQ(NarrowLossy(CP_ACP, L""), "");
}

} // namespace
} // namespace quire
