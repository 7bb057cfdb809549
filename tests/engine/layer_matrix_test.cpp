// The physics layer matrix file: every broken form is refused with the file and the member,
// and leaves every layer touching every other.

#include <gtest/gtest.h>

#include "engine/runtime/layers.h"
#include "tests/support/headless_engine.h"

namespace {

// Parses small JSON texts into 32 rows of 32 bits, where bit b of row a says whether layers a and
// b touch. Each ignored pair clears a bit in both rows, so [11, 5] clears bit 5 of row 11 and bit
// 11 of row 5. Refused input must fill the rows with ones and give an error that names the file.
TEST(LayerMatrix, PairsListedInIgnoreDoNotTouch) {
    std::array<uint32_t, 32> matrix{};
    std::string error;
    ASSERT_TRUE(eng::parse_layer_matrix(
        R"({"format": 1, "names": {"11": "Body", "15": "Planet"}, "ignore": [[11, 5], [0, 31]]})",
        "layers.json", matrix, error))
        << error;
    EXPECT_EQ(matrix[11], ~(1u << 5));
    EXPECT_EQ(matrix[5], ~(1u << 11));
    EXPECT_EQ(matrix[0], ~(1u << 31));
    EXPECT_EQ(matrix[31], ~(1u << 0));
    // Layer 15 has a name but is in no ignored pair: names do not change what touches.
    EXPECT_EQ(matrix[15], 0xffffffffu);

    // The shipped file reads.
    EXPECT_TRUE(
        eng::load_layer_matrix(test::content_root() + "/physics_layers.json", matrix, error))
        << error;
}

TEST(LayerMatrix, BrokenFilesAreRefusedWithFileAndMember) {
    // Entries are counted from 0. The number 4294967311 is 2^32 + 15, which would pass as layer 15
    // if it were cut to 32 bits before the range check.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"ignore": [[1, 2]])", "not valid JSON"},
        {R"({"ignore": [[1, -1e396]]})", "not valid JSON"},
        {R"([[1, 2]])", "a JSON object"},
        {R"({"format": 2})", "\"format\""},
        {R"({"ignore": {"1": 2}})", "\"ignore\" must be an array"},
        {R"({"ignore": [[1, 2, 3]]})", "\"ignore\" entry 0"},
        {R"({"ignore": [[1, 2], [4294967311, 0]]})",
         "\"ignore\" entry 1: expected a whole number from 0 to 31"},
        {R"({"ignore": [[1, 32]]})", "from 0 to 31"},
        {R"({"ignore": [[1, 2.5]]})", "from 0 to 31"},
        {R"({"ignore": [[-1, 2]]})", "from 0 to 31"},
        {R"({"names": {"40": "Far"}})", "\"names\": \"40\""},
        {R"({"names": {"999999999999999999999": "Far"}})", "not a layer"},
        {R"({"names": {"3": 3}})", "needs a string name"},
        {R"({"ignored": []})", "unknown member \"ignored\""},
    };
    for (auto [text, says] : cases) {
        SCOPED_TRACE(text);
        // Starts as all zeros, so the rows of ones below prove that a refused parse writes the
        // matrix too.
        std::array<uint32_t, 32> matrix{};
        std::string error;
        EXPECT_FALSE(eng::parse_layer_matrix(text, "content/physics_layers.json", matrix, error));
        EXPECT_NE(error.find("content/physics_layers.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(says), std::string::npos) << error;
        for (uint32_t row : matrix)
            EXPECT_EQ(row, 0xffffffffu);
    }
    std::array<uint32_t, 32> matrix{};
    std::string error;
    // A file that cannot be opened is reported by its path in the same way.
    EXPECT_FALSE(eng::load_layer_matrix("/nonexistent/physics_layers.json", matrix, error));
    EXPECT_NE(error.find("/nonexistent/physics_layers.json"), std::string::npos) << error;
}

}  // namespace
