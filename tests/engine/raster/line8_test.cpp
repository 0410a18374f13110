// Bresenham lines into the byte buffer of mode 26.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "raster/raster.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

struct LineCase {
    const char* what;
    int x0, y0, x1, y1;
    Pixels written;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class Line8 : public testing::TestWithParam<LineCase> {};

TEST_P(Line8, WritesTheStepsButNotTheEndPoint)
{
    const LineCase& c = GetParam();
    const int rows = 40;
    std::vector<uint8_t> aux(auxpitch * rows, 0);
    drawline8(c.x0, c.y0, c.x1, c.y1, 55, aux.data(), rows);
    Pixels got;
    for (int i = 0; i < auxpitch * rows; ++i)
        if (aux[i]) {
            EXPECT_EQ(aux[i], 55);
            got.insert({i % auxpitch, i / auxpitch});
        }
    EXPECT_EQ(got, c.written) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Aux, Line8,
    testing::Values(LineCase{"zero length", 5, 5, 5, 5, {{6, 5}}},
                    LineCase{"right", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
                    LineCase{"left", 10, 5, 5, 5, {{10, 5}, {9, 5}, {8, 5}, {7, 5}, {6, 5}}},
                    LineCase{"down", 4, 1, 4, 4, {{4, 1}, {4, 2}, {4, 3}}},
                    LineCase{"up", 4, 4, 4, 1, {{4, 4}, {4, 3}, {4, 2}}},
                    LineCase{"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
                    LineCase{"steep", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
                    LineCase{"diagonal moves off the start", 3, 3, 6, 6, {{4, 3}, {5, 4}, {6, 5}}},
                    LineCase{"diagonal up left", 6, 6, 3, 3, {{5, 6}, {4, 5}, {3, 4}}}));

// Index outside the buffer: dropped. Index inside but x outside a row: the
// index x + 960 y is written where it falls, as the unclipped line would.
TEST(Line8Clip, NeverWritesOutsideTheBuffer)
{
    const int rows = 10, guard = 4 * auxpitch;
    std::vector<uint8_t> memory(guard + auxpitch * rows + guard, 0);
    uint8_t* aux = memory.data() + guard;
    drawline8(100, -3, 100, 3, 55, aux, rows);   // starts above row 0
    drawline8(200, 7, 200, 14, 55, aux, rows);   // runs below the last row
    drawline8(-1000, 2, 2000, 2, 55, aux, rows); // wider than a row
    drawline8(-5, 0, -1, 0, 55, aux, rows);      // before the first byte
    drawline8(-5, 1, -1, 1, 55, aux, rows);      // ends of row 0
    for (int i = 0; i < guard; ++i) {
        ASSERT_EQ(memory[i], 0) << "before the buffer";
        ASSERT_EQ(memory[guard + auxpitch * rows + i], 0) << "after the buffer";
    }
    EXPECT_EQ(aux[100 + auxpitch * 0], 55);
    EXPECT_EQ(aux[100 + auxpitch * 2], 55);
    EXPECT_EQ(aux[200 + auxpitch * 9], 55);
    EXPECT_EQ(aux[auxpitch - 5], 55);
    EXPECT_EQ(aux[auxpitch * 2 + 2], 55) << "the wide line wraps into row 2 itself";
    drawline8(0, 0, 10, 0, 55, nullptr, rows); // no buffer: nothing
    drawline8(0, 0, 10, 0, 55, aux, 0);
}

} // namespace
