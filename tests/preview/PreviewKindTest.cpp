#include "preview/PreviewKind.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(PreviewKindTest, FrameByTheWorkingName) {
    const struct {
        const char* Path;
        bool Revision;
        TPreviewKind Kind;
    } cases[] = {
        {"/w/notes.txt", false, TPreviewKind::Text},
        {"/w/NOTES.TXT", false, TPreviewKind::Text},
        {"/w/__history/notes.txt.34B173CB", true, TPreviewKind::Text},
        {"/w/photo.JPG", false, TPreviewKind::Picture},
        {"/w/a.png", false, TPreviewKind::Picture},
        {"/w/a.bmp", false, TPreviewKind::Picture},
        {"/w/__history/layers.psd.34B173CB", true, TPreviewKind::Picture},
        {"/w/report.doc", false, TPreviewKind::None},
        {"/w/Makefile", false, TPreviewKind::None},
        {"/w/archive.txt.gz", false, TPreviewKind::None},
        // Only the file's name counts, never a folder's.
        {"/w/pictures.png/readme", false, TPreviewKind::None},
        // A working file named like a revision is judged by its own extension.
        {"/w/notes.txt.34B173CB", false, TPreviewKind::None},
        {"/w/__history/Makefile.34B173CB", true, TPreviewKind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewKindOf(c.Path, c.Revision), c.Kind) << c.Path;
}

TEST(PreviewKindTest, ExtensionOfLowersAsciiOnly) {
    EXPECT_EQ(ExtensionOf("a.JPG"), "jpg");
    EXPECT_EQ(ExtensionOf("a.b.TxT"), "txt");
    EXPECT_EQ(ExtensionOf("noextension"), "");
    EXPECT_EQ(ExtensionOf(".hidden"), "hidden");
    EXPECT_EQ(ExtensionOf("a.\xC3\x84X"), "\xC3\x84x");
}

} // namespace
} // namespace tarnel
