// Depth ordering: far to near, and exactly the order of the plain recursive
// Hoare quicksort, equal keys included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pipeline/sort.h"
#include "pipeline_fixture.h"
#include "scene/renderlist.h"

namespace {

using SortTest = PipelineTest;

// The quicksort as first written: both parts by recursion, left first.
void referencesort(std::vector<int32_t>& ord, const std::vector<int32_t>& key, int32_t lo, int32_t hi)
{
    // The pivot is kept as a key value, since the swaps below may move the face it came from. The
    // range must hold at least one entry.
    const int32_t pivot = key[ord[(lo + hi) >> 1]];
    int32_t i = lo, j = hi;
    while (i <= j) {
        // Both scans stop on a key equal to the pivot, so equal keys get swapped; that decides the
        // order of ties, which the engine's sort has to reproduce.
        while (key[ord[i]] > pivot)
            i++;
        while (key[ord[j]] < pivot)
            j--;
        // Equality counts too: when both indices meet on one entry it is swapped with itself, but
        // they must still move past each other or the outer loop would not end.
        if (i <= j) {
            std::swap(ord[i], ord[j]);
            i++;
            j--;
        }
    }
    // j is now below i, and an entry left between them equals the pivot and is already in place.
    if (lo < j)
        referencesort(ord, key, lo, j);
    if (i < hi)
        referencesort(ord, key, i, hi);
}

// The face order the plain sort gives for these keys.
std::vector<int32_t> plainorder(const std::vector<int32_t>& keys)
{
    const int32_t count = static_cast<int32_t>(keys.size());
    std::vector<int32_t> ord(keys.size());
    // Starts from the same 0, 1, 2... order as loadkeys; another start could order equal keys
    // differently.
    for (int32_t f = 0; f < count; f++)
        ord[f] = f;
    referencesort(ord, keys, 0, count - 1);
    return ord;
}

// Writes straight into the render-list globals without a capacity check, so more than 256 keys
// need a larger makelists first.
void loadkeys(const std::vector<int32_t>& keys)
{
    curface = static_cast<int32_t>(keys.size());
    for (int32_t f = 0; f < curface; f++) {
        depthkey[f] = keys[f];
        order[f] = f;
    }
}

TEST_F(SortTest, OrdersFacesFarToNear)
{
    // In the last case the middle key 3 is the first pivot: faces 0 and 1 swap to {1, 0, 2, 3}.
    // The rest, with pivot -1, swaps faces 0 and 3, giving {1, 3, 2, 0}.
    const struct {
        std::vector<int32_t> keys;
        std::vector<int32_t> order;
    } cases[] = {
        {{5, 9, 7}, {1, 2, 0}},
        {{42}, {0}},
        {{1, 2}, {1, 0}},
        {{-5, 3, -1, 0}, {1, 3, 2, 0}},
    };
    for (const auto& c : cases) {
        loadkeys(c.keys);
        sortlist3d();
        EXPECT_EQ(std::vector<int32_t>(order, order + curface), c.order);
    }
}

TEST_F(SortTest, EmptyListIsUntouched)
{
    // Neither marker is what a sort of faces 0 and 1 would leave, so a write to these slots shows.
    order[0] = 77;
    order[1] = -3;
    curface = 0;
    sortlist3d();
    EXPECT_EQ(order[0], 77);
    EXPECT_EQ(order[1], -3);
}

TEST_F(SortTest, EqualKeysKeepEveryFaceExactlyOnce)
{
    for (int32_t count : {2, 3, 17, 200}) {
        loadkeys(std::vector<int32_t>(static_cast<size_t>(count), 500));
        sortlist3d();
        std::vector<int32_t> seen(order, order + count);
        // Ties need not stay in face order: the plain sort turns two equal keys into {1, 0}.
        // Sorting a copy checks only that no face is lost or doubled.
        std::sort(seen.begin(), seen.end());
        for (int32_t f = 0; f < count; f++)
            EXPECT_EQ(seen[f], f) << count << " faces";
    }
}

TEST_F(SortTest, SameOrderAsThePlainRecursiveSort)
{
    constexpr int32_t count = 5000;
    // The default lists hold 256 faces, too few for 5000.
    makelists(count, 16, 16);
    std::mt19937 random(20240611);
    const struct {
        const char* what;
        int32_t lowest, highest;
        bool ascending, descending;
    } distributions[] = {
        {"wide keys", -100000, 100000, false, false},
        {"few distinct keys", 0, 7, false, false},
        {"two keys", 0, 1, false, false},
        {"ascending", 0, 100000, true, false},
        {"descending", 0, 100000, false, true},
    };
    for (const auto& d : distributions) {
        SCOPED_TRACE(d.what);
        std::uniform_int_distribution<int32_t> pick(d.lowest, d.highest);
        std::vector<int32_t> keys(count);
        for (int32_t& k : keys)
            k = pick(random);
        if (d.ascending)
            std::sort(keys.begin(), keys.end());
        // Sorting through reverse iterators puts the largest key first.
        if (d.descending)
            std::sort(keys.rbegin(), keys.rend());

        const std::vector<int32_t> expected = plainorder(keys);
        loadkeys(keys);
        sortlist3d();
        const std::vector<int32_t> got(order, order + count);
        EXPECT_EQ(got, expected);
        // Checks the depth order by itself, so a mistake shared with the reference sort would
        // still show.
        for (int32_t k = 0; k + 1 < count; k++)
            ASSERT_GE(keys[got[k]], keys[got[k + 1]]) << "position " << k;
    }
}

// Every pattern of up to seven keys, equal ones included, as the short
// ranges the partitioning ends in take every form.
TEST_F(SortTest, EveryPatternOfFewKeysInTheOrderOfThePlainSort)
{
    // There are count to the power count patterns: 27 for three keys, 823543 for seven.
    for (int32_t count = 1; count <= 7; count++) {
        std::vector<int32_t> keys(count, 0);
        for (;;) {
            const std::vector<int32_t> expected = plainorder(keys);
            loadkeys(keys);
            sortlist3d();
            ASSERT_EQ(std::vector<int32_t>(order, order + count), expected) << ::testing::PrintToString(keys);
            // The next pattern: the keys as digits 0 to count - 1.
            int32_t digit = 0;
            // Counts up with keys[0] as the lowest digit: for three keys {2, 0, 0} becomes {0, 1,
            // 0}. When every digit has carried, digit equals count and the patterns are used up.
            while (digit < count && ++keys[digit] == count)
                keys[digit++] = 0;
            if (digit == count)
                break;
        }
    }
}

TEST_F(SortTest, SortsASubrangeOnly)
{
    loadkeys({1, 2, 3, 4, 5, 6});
    // Both bounds are inclusive: positions 1 to 4 are reversed, while 0 and 5 keep their faces.
    sortrange(1, 4);
    EXPECT_EQ(std::vector<int32_t>(order, order + 6), (std::vector<int32_t>{0, 4, 3, 2, 1, 5}));
}

} // namespace
