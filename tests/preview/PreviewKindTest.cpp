#include "preview/PreviewKind.h"

#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QImage>

namespace tarnel {
namespace {

using test::TTempTree;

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
        {"/w/letter.RTF", false, TPreviewKind::Text},
        {"/w/report.doc", false, TPreviewKind::None},
        {"/w/archive.txt.gz", false, TPreviewKind::None},
        // Beyond the extensions, the content type: text of any kind is text.
        {"/w/Makefile", false, TPreviewKind::Text},
        // Only the file's name counts, never a folder's.
        {"/w/pictures.png/archive.zip", false, TPreviewKind::None},
        // A working file named like a revision is judged by its own name.
        {"/w/notes.txt.34B173CB", false, TPreviewKind::None},
        {"/w/__history/Makefile.34B173CB", true, TPreviewKind::Text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewKindOf(c.Path, c.Revision), c.Kind) << c.Path;
}

// Files of other types, judged by name and content as they are on disk.
TEST(PreviewKindTest, ContentTypesChooseTheFrame) {
    TTempTree tree;
    const struct {
        const char* Name;
        std::string Content;
        TPreviewKind Kind;
    } texts[] = {
        {"script.py", "import os\nprint(os.getcwd())\n", TPreviewKind::Text},
        {"README.md", "# Title\n\nText.\n", TPreviewKind::Text},
        {"table.csv", "a,b\n1,2\n", TPreviewKind::Text},
        {"data.json", "{\"a\": 1}\n", TPreviewKind::Text},
        {"page.xml", "<?xml version=\"1.0\"?><a/>\n", TPreviewKind::Text},
        {"server.log", "started\n", TPreviewKind::Text},
        {"settings.ini", "[General]\na=1\n", TPreviewKind::Text},
        {"drawing.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"></svg>\n",
         TPreviewKind::Picture},
        {"archive.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'), TPreviewKind::None},
        {"paper.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", TPreviewKind::None},
    };
    for (const auto& c : texts)
        EXPECT_EQ(PreviewKindOf(tree.Write(c.Name, c.Content), false), c.Kind) << c.Name;
    // Pictures in every format Qt writes here.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const char* format : {"jpeg", "gif", "tif", "webp", "ico", "tga"}) {
        const QString path = QString::fromStdString(tree.Path(std::string("p.") + format));
        if (!image.save(path, format))
            continue; // no writer for it: the reader is tested where there is one
        EXPECT_EQ(PreviewKindOf(path.toStdString(), false), TPreviewKind::Picture) << format;
    }
    EXPECT_EQ(ContentTypeText(tree.Path("paper.pdf"), false), QStringLiteral("PDF document"));
    EXPECT_EQ(ContentTypeText(tree.Path("archive.zip"), false), QStringLiteral("Zip archive"));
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
