/*
 * Compares two engine dumps part by part, leaving out the one notice text that may differ after a
 * rewind, so a rewound stage can match one that was never rewound.
 */
#include "tests/support/same_state.h"

#include <gtest/gtest.h>

namespace test {

eng::Json texts_but_the_rewind_notice(const eng::Json& dump) {
    // A dump without texts counts as one with an empty set.
    eng::Json texts = dump.contains("texts") ? dump["texts"] : eng::Json::object();
    if (texts.is_object())
        texts.erase("HUD/Notice/Notice_Text");
    return texts;
}

void expect_same_state(const eng::Json& expected, const eng::Json& got, const std::string& what) {
    ASSERT_FALSE(expected.is_discarded() || got.is_discarded()) << what;
    EXPECT_EQ(expected["frame"], got["frame"]) << what << ": the stage's frame count";
    // Sizes come first, since the loop indexes both arrays with the same i.
    ASSERT_EQ(expected["objects"].size(), got["objects"].size()) << what;
    for (size_t i = 0; i < expected["objects"].size(); ++i)
        ASSERT_EQ(expected["objects"][i], got["objects"][i]) << what;
    EXPECT_EQ(texts_but_the_rewind_notice(expected), texts_but_the_rewind_notice(got)) << what;
    EXPECT_EQ(expected["time"], got["time"]) << what;
    EXPECT_EQ(expected["paused"], got["paused"]) << what;
}

}  // namespace test
