/*
 * Checks that EInOutError turns an errno value into a fixed text and still hands back the code
 * itself.
 */
#include "platform/IOError.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(IOErrorTest, TextsFollowTheErrorCode) {
    // Several codes share one text. EEXIST and ENOSPC have no text of their own and fall back to
    // their number, 17 and 28 on Linux.
    const struct {
        int Code;
        const char* Text;
    } cases[] = {
        {ENOENT, "File not found"},         {ENOTDIR, "Invalid filename"},
        {ENAMETOOLONG, "Invalid filename"}, {EMFILE, "Too many open files"},
        {ENFILE, "Too many open files"},    {EACCES, "File access denied"},
        {EPERM, "File access denied"},      {EROFS, "File access denied"},
        {EEXIST, "I/O error 17"},           {ENOSPC, "I/O error 28"},
    };
    for (const auto& c : cases) {
        const EInOutError error(c.Code);
        EXPECT_STREQ(error.what(), c.Text) << c.Code;
        EXPECT_EQ(error.ErrorCode(), c.Code);
    }
}

} // namespace
} // namespace tarnel
