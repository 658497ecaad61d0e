#include "platform/IOError.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// The system's words for the code, not a number.
TEST(IOErrorTest, TextsFollowTheErrorCode) {
    const struct {
        int Code;
        const char* Text;
    } cases[] = {
        {ENOENT, "No such file or directory"}, {EACCES, "Permission denied"},
        {EROFS, "Read-only file system"},      {EEXIST, "File exists"},
        {ENOSPC, "No space left on device"},   {EIO, "Input/output error"},
    };
    for (const auto& c : cases) {
        const EInOutError error(c.Code);
        EXPECT_STREQ(error.what(), c.Text) << c.Code;
        EXPECT_EQ(error.ErrorCode(), c.Code);
    }
}

} // namespace
} // namespace tarnel
