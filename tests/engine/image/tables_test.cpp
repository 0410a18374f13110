// The fade and light tables and the span length stored beside them.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "image/tables.h"

namespace {

class TablesTest : public testing::Test {
protected:
    // Rebuilding before each test gives it tables and a spanlength that match the settings in
    // force.
    void SetUp() override { buildtables(); }
};

struct Entry {
    const uint8_t* table;
    const char* name;
    int row, column;
    int value;
};

TEST_F(TablesTest, SampleEntries)
{
    // The samples fit two formulas, truncated. Dark rows give column x row / 128: 255 x 127 / 128
    // = 253. From row 128 up they give column + (256 - column) x (row - 127) / 128, held to 255:
    // row 200, column 128 is 128 + 73 = 201. MulTable fits row x column / 256: 200 x 100 / 256 =
    // 78.
    const Entry entries[] = {
        {LightTable, "LightTable", 64, 128, 64},   {LightTable, "LightTable", 127, 255, 253},
        {LightTable, "LightTable", 128, 0, 2},     {LightTable, "LightTable", 128, 128, 129},
        {LightTable, "LightTable", 200, 0, 146},   {LightTable, "LightTable", 200, 128, 201},
        {LightTable, "LightTable", 254, 0, 254},   {LightTable, "LightTable", 254, 255, 255},
        {LightTable, "LightTable", 0, 255, 0},     {LightTable, "LightTable", 255, 0, 255},
        {MulTable, "MulTable", 255, 255, 254},     {MulTable, "MulTable", 128, 255, 127},
        {MulTable, "MulTable", 1, 255, 0},         {MulTable, "MulTable", 16, 16, 1},
        {MulTable, "MulTable", 200, 100, 78},
    };
    for (const Entry& e : entries)
        EXPECT_EQ(e.table[e.row * 256 + e.column], e.value) << e.name << "[" << e.row << "][" << e.column << "]";
}

// Every light row rises with the colour byte, every brightening row reaches
// white, and row 255 is white throughout.
TEST_F(TablesTest, LightRowsRiseToWhite)
{
    for (int i = 0; i < 256; i++) {
        for (int j = 1; j < 256; j++) {
            ASSERT_GE(LightTable[i * 256 + j], LightTable[i * 256 + j - 1]) << "row " << i << " column " << j;
        }
        // Darker rows are left out because they stop short of white: row 127 ends at 253.
        if (i >= 128) {
            EXPECT_EQ(LightTable[i * 256 + 255], 255) << "row " << i;
        }
    }
    for (int j = 0; j < 256; j++)
        EXPECT_EQ(LightTable[255 * 256 + j], 255) << "column " << j;
}

TEST_F(TablesTest, SpanLengthFollowsSpanShift)
{
    const int32_t saved = EngineSettings.spanshift;
    EXPECT_EQ(spanlength, 16);
    // The new shift reaches spanlength only through buildtables: 1 << 3 = 8.
    EngineSettings.spanshift = 3;
    buildtables();
    EXPECT_EQ(spanlength, 8);
    // Both steps are needed, since spanlength keeps the value 8 until the tables are rebuilt.
    EngineSettings.spanshift = saved;
    buildtables();
}

} // namespace
