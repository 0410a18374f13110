// string.h functions against the host's, over every small offset and length
// (the copy and fill functions work in words and bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "native_names.h"

namespace {

// Gives the dosrt_ string, memory and sort functions the same input as the host library and
// compares the outcomes. The copy test keeps two buffers in step and compares them whole, so a
// stray write outside the range fails too. Comparison functions promise just the sign of their
// result, so results pass through this helper first: 5 becomes 1, -3 becomes -1. The sort test
// uses fixed-seed data, so a failure repeats.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(DosString, CopyFillMoveAtEveryOffset)
{
    unsigned char source[96], ours[96], host[96];
    // The step 7 is odd, so the 96 bytes all differ and a copy from the wrong place shows; none
    // equals the 0xEE fill.
    for (int i = 0; i < 96; i++)
        source[i] = static_cast<unsigned char>(i * 7 + 1);
    for (int offset = 0; offset < 8; offset++)
        for (int length = 0; length < 40; length++) {
            std::memset(ours, 0xEE, sizeof ours);
            std::memset(host, 0xEE, sizeof host);
            dosrt_memcpy(ours + offset, source + 3, length);
            std::memcpy(host + offset, source + 3, length);
            ASSERT_EQ(std::memcmp(ours, host, sizeof ours), 0) << "memcpy " << offset << " " << length;
            dosrt_memset(ours + offset, 0x41 + length, length);
            std::memset(host + offset, 0x41 + length, length);
            ASSERT_EQ(std::memcmp(ours, host, sizeof ours), 0) << "memset " << offset << " " << length;
            // Source and destination overlap in both directions: shift 3 with offset 0 and length
            // 10 moves bytes 20-29 to 23-32, which a plain forward copy would corrupt. The highest
            // index touched is 20 + 9 + 38 = 67, inside the buffer.
            for (int shift : {-5, -1, 1, 3, 9}) {
                std::memcpy(ours, source, sizeof ours);
                std::memcpy(host, source, sizeof host);
                dosrt_memmove(ours + 20 + shift, ours + 20 + offset, length);
                std::memmove(host + 20 + shift, host + 20 + offset, length);
                ASSERT_EQ(std::memcmp(ours, host, sizeof ours), 0) << "memmove " << offset << " " << length;
            }
        }
}

// Word-wise comparison: a difference at every byte of every length and
// alignment, either way round, and in the tail after the last whole word.
TEST(DosString, MemcmpFindsTheFirstDifferingByte)
{
    unsigned char a[48], b[48];
    for (size_t offset = 0; offset < 4; offset++)
        for (size_t length = 0; length <= 40; length++)
            for (size_t at = 0; at <= length; at++) // at == length: no difference
                for (const int delta : {1, -1, 0x80}) {
                    for (size_t i = 0; i < sizeof a; i++)
                        a[i] = b[i] = static_cast<unsigned char>(i * 37 + 11);
                    // Delta 0x80 turns a byte of 11 into 139, larger as unsigned but negative as a
                    // signed char, so a signed comparison gives the wrong order.
                    if (at < length)
                        b[offset + at] = static_cast<unsigned char>(b[offset + at] + delta);
                    b[offset + length] ^= 0xFF; // past the end: must not count
                    ASSERT_EQ(sign(dosrt_memcmp(a + offset, b + offset, length)),
                              sign(std::memcmp(a + offset, b + offset, length)))
                        << "offset " << offset << " length " << length << " at " << at << " delta " << delta;
                }
}

TEST(DosString, CompareAndSearch)
{
    const char* words[] = {"", "a", "ab", "abc", "abd", "ABC", "b", "\x80", "abc\x80"};
    for (const char* a : words)
        for (const char* b : words) {
            EXPECT_EQ(sign(dosrt_strcmp(a, b)), sign(std::strcmp(a, b))) << a << " " << b;
            EXPECT_EQ(sign(dosrt_strncmp(a, b, 2)), sign(std::strncmp(a, b, 2))) << a << " " << b;
            EXPECT_EQ(sign(dosrt_strcasecmp(a, b)), sign(strcasecmp(a, b))) << a << " " << b;
            // The shorter string's terminator is compared but nothing beyond it: "ab" with "abc"
            // takes 3 bytes and is decided by 0 against c.
            EXPECT_EQ(sign(dosrt_memcmp(a, b, std::min(std::strlen(a), std::strlen(b)) + 1)),
                      sign(std::memcmp(a, b, std::min(std::strlen(a), std::strlen(b)) + 1)));
            EXPECT_EQ(dosrt_strstr(a, b), std::strstr(a, b)) << a << " " << b;
        }
    const char* text = "the quick brown fox";
    EXPECT_EQ(dosrt_strchr(text, 'q'), std::strchr(text, 'q'));
    EXPECT_EQ(dosrt_strchr(text, 0), text + std::strlen(text));
    EXPECT_EQ(dosrt_strrchr(text, 'o'), std::strrchr(text, 'o'));
    EXPECT_EQ(dosrt_strrchr(text, 'z'), nullptr);
    EXPECT_EQ(dosrt_memchr(text, 'b', 19), std::memchr(text, 'b', 19));
    EXPECT_EQ(dosrt_strspn(text, "eht "), std::strspn(text, "eht "));
    EXPECT_EQ(dosrt_strcspn(text, "kq"), std::strcspn(text, "kq"));
    // The earliest match in the text wins, whatever the order of the set: k at index 8 comes
    // before x at 18.
    EXPECT_EQ(dosrt_strpbrk(text, "xk"), std::strpbrk(text, "xk"));
    char buffer[32];
    // The buffer starts uninitialised, so the zero at index 31 shows that strncpy pads to the full
    // size.
    dosrt_strncpy(buffer, "abc", sizeof buffer);
    EXPECT_EQ(std::string(buffer), "abc");
    EXPECT_EQ(buffer[31], 0);
    dosrt_strcat(buffer, "def");
    dosrt_strncat(buffer, "ghijk", 2);
    EXPECT_EQ(std::string(buffer), "abcdefgh");
}

} // namespace

namespace {

int compare_ints(const void* a, const void* b)
{
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    // Subtracting could overflow for keys far apart; this cannot. It also serves Wide, because a
    // pointer to the struct points at its first member, the key.
    return (x > y) - (x < y);
}

TEST(DosQsort, SortsLikeStdSort)
{
    std::mt19937 random(11);
    for (size_t n : {0, 1, 2, 3, 10, 100, 1000, 4097}) {
        std::vector<int> values(n);
        for (int& v : values)
            v = static_cast<int>(random() % 50) - 25; // many equal keys
        std::vector<int> want = values;
        std::sort(want.begin(), want.end());
        dosrt_qsort(values.data(), n, sizeof(int), compare_ints);
        EXPECT_EQ(values, want) << n;
    }
    // Elements wider than a word move whole.
    struct Wide {
        int key;
        char tag[13];
    };
    std::vector<Wide> wide(300);
    for (size_t i = 0; i < wide.size(); i++) {
        wide[i].key = static_cast<int>(random() % 1000);
        // The tag repeats the key as text, so an element moved only in part no longer matches
        // itself. Keys stay below 1000 and fit easily.
        std::snprintf(wide[i].tag, sizeof wide[i].tag, "%d", wide[i].key);
    }
    dosrt_qsort(wide.data(), wide.size(), sizeof(Wide), compare_ints);
    for (size_t i = 0; i < wide.size(); i++) {
        EXPECT_EQ(std::to_string(wide[i].key), wide[i].tag);
        if (i > 0) {
            EXPECT_LE(wide[i - 1].key, wide[i].key);
        }
    }
}

} // namespace
