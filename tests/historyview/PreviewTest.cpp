#include "historyview/ImagePreviewFrm.h"
#include "historyview/MainFrm.h"
#include "historyview/RichEditFrm.h"
#include "platform/FileOps.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

namespace tarnel::view {
namespace {

using test::TTempTree;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

constexpr const char* KOlder = "5A8F6B21";
constexpr const char* KNewer = "5A8F7010";

std::string PngBytes(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TApplication::SetTitle(QStringLiteral("Tarnel History View"));
        TMessageBox::Intercept(true);
        TMessageBox::ClearShown();
    }
    void TearDown() override { TMessageBox::Intercept(false); }

    // A working file with two revisions, the newer one given first.
    std::string Make(const std::string& name, const std::string& working, const std::string& older,
                     const std::string& newer) {
        const std::string file = FTree.Write("w/" + name, working);
        FTree.Write("w/__history/" + name + "." + KOlder, older);
        FTree.Write("w/__history/" + name + "." + KNewer, newer);
        return file;
    }
    std::unique_ptr<TMainForm> Open(const std::string& file) {
        auto form = std::make_unique<TMainForm>(FSettings, QStringList{Q(file)});
        form->show();
        return form;
    }
    static void Select(QTreeWidget* list, int row) {
        list->setCurrentItem(list->topLevelItem(row));
    }
    template <typename Frame> static Frame* FrameOf(const TMainForm& form, int side) {
        return qobject_cast<Frame*>(form.PreviewFrame(side));
    }
    static QString Text(const TMainForm& form, int side) {
        auto* frame = FrameOf<TRichEditFrame>(form, side);
        return frame && frame->isVisible() ? frame->RichEdit->toPlainText() : QString();
    }
    static QSize PictureSize(const TMainForm& form, int side) {
        auto* frame = FrameOf<TImagePreviewFrame>(form, side);
        return frame && frame->isVisible() ? frame->Image1->size() : QSize();
    }

    TTempTree FTree;
    TSettingsStore FSettings{Q(FTree.Path("user.ini")), Q(FTree.Path("machine.ini"))};
};

TEST_F(PreviewTest, TextIsReadInPlace) {
    auto form = Open(Make("notes.TXT", "working text", "old text", "new text"));
    EXPECT_EQ(Text(*form, 0), QStringLiteral("working text"));
    EXPECT_EQ(form->PreviewFrame(0)->objectName(), QStringLiteral("preview0"));
    Select(form->LeftList, 2);
    EXPECT_EQ(Text(*form, 0), QStringLiteral("old text"));
    EXPECT_TRUE(form->TempFiles().isEmpty());
    // The right side was built while compare was off.
    EXPECT_EQ(FrameOf<TRichEditFrame>(*form, 1)->RichEdit->toPlainText(),
              QStringLiteral("old text"));
    EXPECT_EQ(form->PreviewFrame(1)->objectName(), QStringLiteral("preview1"));
}

TEST_F(PreviewTest, PictureRevisionsGoThroughOneTemporaryCopy) {
    auto form = Open(Make("photo.jpg", PngBytes(10, 10, qRgb(1, 2, 3)),
                          PngBytes(30, 20, qRgb(4, 5, 6)), PngBytes(40, 25, qRgb(7, 8, 9))));
    // A PNG picture named .jpg is recognised by content.
    EXPECT_EQ(PictureSize(*form, 0), QSize(10, 10));
    const QString temporary = Q(PrivateTempFolder() + "/photo.jpg");
    form->CompareBtn->click();
    Select(form->LeftList, 1); // the newer revision
    EXPECT_EQ(PictureSize(*form, 0), QSize(40, 25));
    // The right side shows the older one through the same path; the left keeps its picture.
    Select(form->RightList, 1);
    Select(form->RightList, 2);
    EXPECT_EQ(PictureSize(*form, 1), QSize(30, 20));
    EXPECT_EQ(PictureSize(*form, 0), QSize(40, 25));
    EXPECT_EQ(form->TempFiles(), QStringList(4, temporary));
    EXPECT_TRUE(QFile::exists(temporary));
    form->close();
    EXPECT_FALSE(QFile::exists(temporary));
}

// What is neither text nor a picture says what it is instead.
TEST_F(PreviewTest, OtherKindsShowNoPreview) {
    const struct {
        const char* Name;
        const char* Content;
        const char* Said;
    } cases[] = {
        {"archive.zip", "PK\x05\x06", "No preview\nZip archive, 4 bytes"},
        {"paper.pdf", "%PDF-1.4\n", "No preview\nPDF document, 9 bytes"},
    };
    for (const auto& c : cases) {
        TTempTree tree;
        const std::string file = tree.Write(std::string("w/") + c.Name, c.Content);
        tree.Write(std::string("w/__history/") + c.Name + "." + KOlder, c.Content);
        TMainForm form(FSettings, {Q(file)});
        form.show();
        EXPECT_EQ(form.PreviewFrame(0), nullptr) << c.Name;
        Select(form.LeftList, 1);
        EXPECT_EQ(form.PreviewFrame(0), nullptr) << c.Name;
        auto* label = form.LeftPreviewPanel->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.Said));
    }
    // Leaving a text entry for one without a preview destroys its frame.
    auto form = Open(Make("mixed.txt", "text", "a", "b"));
    ASSERT_NE(form->PreviewFrame(0), nullptr);
    const std::string binary("\x00\x01\x02", 3);
    const std::string other = FTree.Write("w/plain.bin", binary);
    FTree.Write(std::string("w/__history/plain.bin.") + KOlder, binary);
    form->LoadHistory(Q(other));
    EXPECT_EQ(form->PreviewFrame(0), nullptr);
}

// Revisions whose bytes are the working copy's are marked in both lists; every entry's
// tooltip gives its full date and time and its size.
TEST_F(PreviewTest, EntriesTheSameAsTheWorkingCopyAreMarked) {
    auto form = Open(Make("same.txt", "working", "working", "other"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !form->RightList->topLevelItem(2)->toolTip(0).isEmpty(); }, 5000));
    for (QTreeWidget* list : {form->LeftList, form->RightList}) {
        const QTreeWidgetItem* older = list->topLevelItem(2);
        EXPECT_TRUE(older->data(0, Qt::AccessibleTextRole)
                        .toString()
                        .endsWith(QStringLiteral(", same as the working copy")));
        EXPECT_TRUE(
            older->toolTip(0).endsWith(QStringLiteral("\n7 bytes\nSame as the working copy")))
            << older->toolTip(0).toStdString();
        const QTreeWidgetItem* newer = list->topLevelItem(1);
        EXPECT_TRUE(newer->data(0, Qt::AccessibleTextRole).toString().isEmpty());
        EXPECT_TRUE(newer->toolTip(0).endsWith(QStringLiteral("\n5 bytes")));
        EXPECT_TRUE(list->topLevelItem(0)->toolTip(0).endsWith(QStringLiteral("\n7 bytes")));
    }
}

TEST_F(PreviewTest, PreviewOffBuildsNothingAndCatchesUpWhenOn) {
    auto form = Open(Make("photo.png", PngBytes(5, 5, 0), PngBytes(6, 6, 0), PngBytes(7, 7, 0)));
    const QStringList before = form->TempFiles();
    form->PreviewBtn->click();
    Select(form->LeftList, 1);
    Select(form->LeftList, 2);
    EXPECT_EQ(form->TempFiles(), before);
    EXPECT_EQ(PictureSize(*form, 0), QSize());
    form->PreviewBtn->click();
    EXPECT_EQ(PictureSize(*form, 0), QSize(6, 6));
}

TEST_F(PreviewTest, UnreadableTextIsReportedAndTriedAgain) {
    const std::string file = Make("gone.txt", "working", "older", "newer");
    auto form = Open(file);
    const std::string revision = FTree.Path(std::string("w/__history/gone.txt.") + KOlder);
    std::filesystem::remove(revision);
    Select(form->LeftList, 2);
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("Tarnel History View"));
    EXPECT_EQ(TMessageBox::Shown()[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(TMessageBox::Shown()[0].Text.startsWith(
        QStringLiteral("Cannot open file \"%1\". ").arg(Q(revision))));
    EXPECT_EQ(Text(*form, 0), QString()); // "No preview" shows
    // The entry was not taken as shown: choosing it again tries again.
    FTree.Write(std::string("w/__history/gone.txt.") + KOlder, "back");
    Select(form->LeftList, 1);
    Select(form->LeftList, 2);
    EXPECT_EQ(Text(*form, 0), QStringLiteral("back"));
}

TEST_F(PreviewTest, FocusBackOnAnUnchangedListKeepsItsPreview) {
    auto form = Open(Make("keep.txt", "w", "o", "n"));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->CompareBtn->click();
    form->LeftList->setFocus();
    QWidget* shown = form->PreviewFrame(0);
    form->RightList->setFocus();
    form->LeftList->setFocus();
    EXPECT_EQ(form->PreviewFrame(0), shown);
}

TEST(PreviewFrameTest, PictureAtItsOwnSizeFromTheCorner) {
    TTempTree tree;
    const std::string big = tree.Write("big.png", PngBytes(900, 700, qRgb(9, 9, 9)));
    TImagePreviewFrame frame;
    frame.resize(320, 240);
    frame.show();
    frame.LoadFile(Q(big));
    std::filesystem::remove(big); // the frame keeps no file open and needs none
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.Image1->size(), QSize(900, 700));
    EXPECT_EQ(frame.Image1->pos(), QPoint(0, 0));
    EXPECT_TRUE(frame.ScrollBox->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(frame.ScrollBox->verticalScrollBar()->isVisible());

    TImagePreviewFrame small;
    small.resize(320, 240);
    small.show();
    small.LoadFile(Q(tree.Write("small.png", PngBytes(20, 10, 0))));
    QCoreApplication::processEvents();
    EXPECT_FALSE(small.ScrollBox->horizontalScrollBar()->isVisible());
    small.LoadFile(Q(tree.Write("broken.png", "not a picture")));
    EXPECT_EQ(small.Image1->size(), QSize(20, 10)); // a failed load changes nothing
}

TEST(PreviewFrameTest, TextFrameReadsRtfPlainAndHugeFiles) {
    TTempTree tree;
    TRichEditFrame frame;
    frame.LoadFile(Q(tree.Write("rich.txt", "{\\rtf1 {\\b bold} plain\\par}")));
    EXPECT_EQ(frame.RichEdit->toPlainText(), QStringLiteral("bold plain\n"));
    EXPECT_TRUE(frame.RichEdit->isReadOnly());
    EXPECT_EQ(frame.RichEdit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    frame.LoadFile(Q(tree.Write("plain.txt", "caf\xC3\xA9\r\nline")));
    EXPECT_EQ(frame.RichEdit->toPlainText(), QStringLiteral("caf\u00E9\nline"));

    const std::string huge(static_cast<std::size_t>(TRichEditFrame::KMaxBytes) + 1000, 'a');
    frame.LoadFile(Q(tree.Write("huge.txt", huge)));
    EXPECT_TRUE(frame.RichEdit->toPlainText().endsWith(
        QStringLiteral("(The rest of the file, 1000 bytes, is not shown.)")));

    try {
        frame.LoadFile(Q(tree.Path("missing.txt")));
        FAIL() << "a missing file loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromStdString(error.what()),
                  QStringLiteral("Cannot open file \"%1\". No such file or directory")
                      .arg(Q(tree.Path("missing.txt"))));
    }
    EXPECT_TRUE(frame.RichEdit->toPlainText().startsWith(QStringLiteral("aaa")));
}

} // namespace
} // namespace tarnel::view
