#include "tests/support/same_state.h"

#include <gtest/gtest.h>

namespace test {

void expect_same_state(const eng::Json& expected, const eng::Json& got, const std::string& what) {
    ASSERT_FALSE(expected.is_discarded() || got.is_discarded()) << what;
    EXPECT_EQ(expected["frame"], got["frame"]) << what << ": the stage's frame count";
    ASSERT_EQ(expected["objects"].size(), got["objects"].size()) << what;
    for (size_t i = 0; i < expected["objects"].size(); ++i)
        ASSERT_EQ(expected["objects"][i], got["objects"][i]) << what;
    EXPECT_EQ(expected["texts"], got["texts"]) << what;
    EXPECT_EQ(expected["time"], got["time"]) << what;
    EXPECT_EQ(expected["paused"], got["paused"]) << what;
}

}  // namespace test
