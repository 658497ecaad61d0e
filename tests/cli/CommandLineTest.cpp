#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarnel::cli {
namespace {

// An option is read only by a name its command declares; given or not, with its value.
TEST(CommandLineTest, OptionsAreReadByTheirDeclaredNames) {
    const TOptions options({"--json", "--to", "-v"}, {{"--to", "/tmp/x"}, {"-v", ""}});
    EXPECT_TRUE(options.Has("-v"));
    EXPECT_FALSE(options.Has("--json"));
    ASSERT_NE(options.Find("--to"), nullptr);
    EXPECT_EQ(*options.Find("--to"), "/tmp/x");
    EXPECT_EQ(options.Find("--json"), nullptr);
    EXPECT_THROW(options.Has("--yes"), std::logic_error);
    EXPECT_THROW(options.Find("--note"), std::logic_error);
}

} // namespace
} // namespace tarnel::cli
