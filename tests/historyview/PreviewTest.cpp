#include "historyview/CaptionPanel.h"
#include "historyview/Config.h"
#include "historyview/DiffFrm.h"
#include "historyview/ImagePreviewFrm.h"
#include "historyview/MainFrm.h"
#include "historyview/RichEditFrm.h"
#include "platform/FileOps.h"
#include "platform/PathText.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "tests/GuiSeams.h"
#include "tests/TempTree.h"
#include "translations/Translations.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <set>

namespace tarnel::view {
namespace {

using test::TTempTree;

// Paths and file contents are built as std::string for the tree, while the form and its widgets
// take QString.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Suffixes of the revision files. They stand for times that the captions print: the tests below
// expect 15 Apr 2025 13:25:02 for this one and 14:00:32 for the next. Changing either breaks the
// expected summaries and can change the order of the lists.
constexpr const char* KOlder = "5A8F6B21";
constexpr const char* KNewer = "5A8F7010";

// Returns a one-colour picture as encoded file content. PNG loses nothing, so tests may compare
// exact pixels after loading. The format is named because a buffer has no file name to take it
// from, and the std::string carries its length, so zero bytes in the data survive.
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
    test::TGuiSeams FSeams{QStringLiteral("Tarnel History View")};

    // A working file with two revisions, the newer one given first.
    std::string Make(const std::string& name, const std::string& working, const std::string& older,
                     const std::string& newer) {
        // The contents are passed in the order working, older, newer. In both lists they then
        // appear as row 0 for the working copy, row 1 for the newer revision and row 2 for the
        // older one; the row numbers in the tests rely on this.
        const std::string file = FTree.Write("w/" + name, working);
        FTree.Write("w/__history/" + name + "." + KOlder, older);
        FTree.Write("w/__history/" + name + "." + KNewer, newer);
        return file;
    }
    std::unique_ptr<TMainForm> Open(const std::string& file) {
        auto form = std::make_unique<TMainForm>(FSettings, QStringList{Q(file)});
        // Must be shown before anything is read: Text and PictureSize treat a frame that is not
        // visible as no preview.
        form->show();
        return form;
    }
    // Choosing the row that is already current changes nothing and so triggers no load. Tests that
    // need a fresh load go to another row first.
    static void Select(QTreeWidget* list, int row) {
        list->setCurrentItem(list->topLevelItem(row));
    }
    // Gives null both when the side has no preview frame and when its frame is of another class,
    // so a caller can tell the kinds of preview apart.
    template <typename Frame> static Frame* FrameOf(const TMainForm& form, int side) {
        return qobject_cast<Frame*>(form.PreviewFrame(side));
    }
    // An empty result means no visible text preview, but an empty file gives the same.
    static QString Text(const TMainForm& form, int side) {
        auto* frame = FrameOf<TRichEditFrame>(form, side);
        return frame && frame->isVisible() ? frame->RichEdit->toPlainText() : QString();
    }
    // Without a visible picture this is the invalid QSize(), which differs from the size of any
    // loaded picture.
    static QSize PictureSize(const TMainForm& form, int side) {
        auto* frame = FrameOf<TImagePreviewFrame>(form, side);
        return frame && frame->isVisible() ? frame->Image1->size() : QSize();
    }

    TTempTree FTree;
    // Declared after FTree because its initialiser asks the tree for both paths.
    TSettingsStore FSettings{Q(FTree.Path("user.ini")), Q(FTree.Path("machine.ini"))};
};

TEST_F(PreviewTest, TextIsReadInPlace) {
    auto form = Open(Make("notes.TXT", "working text", "old text", "new text"));
    EXPECT_EQ(Text(*form, 0), QStringLiteral("working text"));
    EXPECT_EQ(form->PreviewFrame(0)->objectName(), QStringLiteral("preview0"));
    Select(form->LeftList, 2);
    EXPECT_EQ(Text(*form, 0), QStringLiteral("old text"));
    // Text revisions are read from the history folder itself, so no temporary copy is recorded.
    EXPECT_TRUE(form->TempFiles().isEmpty());
    // The right side was built while compare was off.
    EXPECT_EQ(FrameOf<TRichEditFrame>(*form, 1)->RichEdit->toPlainText(),
              QStringLiteral("old text"));
    EXPECT_EQ(form->PreviewFrame(1)->objectName(), QStringLiteral("preview1"));
}

// A name that is no UTF-8 (Latin-1 bytes) is read by its bytes: the working copy and
// each revision are there and show what they hold.
TEST_F(PreviewTest, NameThatIsNoUtf8IsReadByItsBytes) {
    const std::string file = Make("caf\xe9.txt", "working text", "old text", "new text");
    auto form = std::make_unique<TMainForm>(FSettings, QStringList{PathToText(file)});
    form->show();
    ASSERT_EQ(form->LeftList->topLevelItemCount(), 3);
    EXPECT_TRUE(
        form->LeftList->topLevelItem(0)->text(0).startsWith(QStringLiteral("Working copy (")));
    EXPECT_EQ(Text(*form, 0), QStringLiteral("working text"));
    Select(form->LeftList, 2);
    EXPECT_EQ(Text(*form, 0), QStringLiteral("old text"));
}

// A revision that cannot be read says why in its preview, and in one box however
// often its list takes the focus again (each time a box closed, it came back).
TEST_F(PreviewTest, UnreadableRevisionSaysWhyInItsPlace) {
    auto form = Open(Make("notes.txt", "working text", "old text", "new text"));
    ASSERT_TRUE(
        std::filesystem::remove(FTree.Path("w/__history/notes.txt." + std::string(KOlder))));
    Select(form->LeftList, 2);
    for (int i = 0; i < 3; ++i) {
        form->RightList->setFocus();
        form->LeftList->setFocus();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(TMessageBox::Shown().size(), 1U);
    auto* label = form->LeftPreviewPanel->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("No such file or directory")))
        << label->text().toStdString();
    Select(form->LeftList, 1);
    EXPECT_EQ(Text(*form, 0), QStringLiteral("new text"));
}

TEST_F(PreviewTest, PictureRevisionsGoThroughOneTemporaryCopy) {
    auto form = Open(Make("photo.jpg", PngBytes(10, 10, qRgb(1, 2, 3)),
                          PngBytes(30, 20, qRgb(4, 5, 6)), PngBytes(40, 25, qRgb(7, 8, 9))));
    // A PNG picture named .jpg is recognised by content.
    EXPECT_EQ(PictureSize(*form, 0), QSize(10, 10));
    // The copy bears the working file's name, without the revision suffix, so all revisions of one
    // file share this path.
    const QString temporary = Q(PrivateTempFolder() + "/photo.jpg");
    form->CompareBtn->click();
    Select(form->LeftList, 1); // the newer revision
    EXPECT_EQ(PictureSize(*form, 0), QSize(40, 25));
    // The right side shows the older one through the same path; the left keeps its picture.
    Select(form->RightList, 1);
    // Passing through row 1 makes this a real change of selection whichever row the right side
    // started on.
    Select(form->RightList, 2);
    EXPECT_EQ(PictureSize(*form, 1), QSize(30, 20));
    // The file that the left picture came from has been overwritten by now, so this holds only if
    // the frame keeps its picture in memory.
    EXPECT_EQ(PictureSize(*form, 0), QSize(40, 25));
    // The list gets an entry for each copy made, even when the path repeats: four entries, one
    // file.
    EXPECT_EQ(form->TempFiles(), QStringList(4, temporary));
    EXPECT_TRUE(QFile::exists(temporary));
    // Closing the form is what removes the temporary copy.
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
    // A damaged picture says so, with its type and size, instead of a blank pane.
    {
        const std::string damaged = std::string("\x89PNG\r\n\x1a\n", 8) + "no chunks here";
        auto form = Open(Make("broken.png", damaged, damaged, damaged));
        auto* label = form->LeftPreviewPanel->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(),
                  QStringLiteral("This picture cannot be read\nPNG image, 22 bytes"));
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
    // The tooltips are filled in some time after the form opens, so this polls for up to five
    // seconds. The older revision repeats the 7 bytes of "working"; the newer one, "other", has 5
    // and must stay unmarked.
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
        // The working copy's own tooltip ends with its size and carries no mark, although it
        // trivially equals itself.
        EXPECT_TRUE(list->topLevelItem(0)->toolTip(0).endsWith(QStringLiteral("\n7 bytes")));
    }
}

TEST_F(PreviewTest, PreviewOffBuildsNothingAndCatchesUpWhenOn) {
    auto form = Open(Make("photo.png", PngBytes(5, 5, 0), PngBytes(6, 6, 0), PngBytes(7, 7, 0)));
    // Opening the form may already have made copies, so the later check compares with this list
    // and not with an empty one.
    const QStringList before = form->TempFiles();
    form->PreviewBtn->click();
    Select(form->LeftList, 1);
    Select(form->LeftList, 2);
    EXPECT_EQ(form->TempFiles(), before);
    EXPECT_EQ(PictureSize(*form, 0), QSize());
    form->PreviewBtn->click();
    // Turning the preview on loads the entry selected meanwhile. The left list stands at row 2,
    // the older 6x6 picture; the 7x7 one passed over at row 1 is not shown.
    EXPECT_EQ(PictureSize(*form, 0), QSize(6, 6));
}

TEST_F(PreviewTest, UnreadableTextIsReportedAndTriedAgain) {
    const std::string file = Make("gone.txt", "working", "older", "newer");
    auto form = Open(file);
    const std::string revision = FTree.Path(std::string("w/__history/gone.txt.") + KOlder);
    // Removed after the form has listed it, so the entry can still be chosen but its file cannot
    // be opened.
    std::filesystem::remove(revision);
    Select(form->LeftList, 2);
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("Tarnel History View"));
    EXPECT_EQ(TMessageBox::Shown()[0].Icon, QMessageBox::Critical);
    // Only the start is compared, because the system's own reason follows the file name.
    EXPECT_TRUE(TMessageBox::Shown()[0].Text.startsWith(
        QStringLiteral("Cannot open file \"%1\". ").arg(Q(revision))));
    EXPECT_EQ(Text(*form, 0), QString()); // "No preview" shows
    // The entry was not taken as shown: choosing it again tries again.
    FTree.Write(std::string("w/__history/gone.txt.") + KOlder, "back");
    // Leaves the failed row so that returning to it counts as a new selection.
    Select(form->LeftList, 1);
    Select(form->LeftList, 2);
    EXPECT_EQ(Text(*form, 0), QStringLiteral("back"));
}

TEST_F(PreviewTest, FocusBackOnAnUnchangedListKeepsItsPreview) {
    auto form = Open(Make("keep.txt", "w", "o", "n"));
    // Focus changes reach the lists only while their window is active.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->CompareBtn->click();
    form->LeftList->setFocus();
    QWidget* shown = form->PreviewFrame(0);
    form->RightList->setFocus();
    form->LeftList->setFocus();
    // Compares the widget itself and not its content, so rebuilding an identical preview would
    // fail here.
    EXPECT_EQ(form->PreviewFrame(0), shown);
}

// With Compare on, two texts are one aligned diff whose captions sum it up.
class CompareTest : public PreviewTest {
protected:
    // The summaries count in English words, "1 change" and "2 changes".
    static void SetUpTestSuite() { ASSERT_TRUE(InstallTranslations(QLocale::English)); }

    std::unique_ptr<TMainForm> OpenComparing(const std::string& file) {
        FSettings.WriteSwitch(TSettingsRoot::User, config::KCompareDown, true);
        return Open(file);
    }
    // Does what changes the selection and waits for the diff it brings.
    template <typename Action> static TDiffFrame* DiffAfter(TMainForm& form, Action action) {
        QSignalSpy shown(&form, &TMainForm::DiffShown);
        action();
        return shown.count() > 0 || shown.wait(5000) ? form.Diff() : nullptr;
    }
    static QString Summary(const TMainForm& form, int side) {
        const QString text = (side == 0 ? form.LeftCaptionPanel : form.RightCaptionPanel)->text();
        const qsizetype dash = text.indexOf(QStringLiteral(" \u2014 "));
        return dash < 0 ? QString() : text.mid(dash + 3);
    }
    static std::string Lines(int count, const std::set<int>& changed) {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += (changed.count(i) ? "changed " : "line ") + std::to_string(i) + "\n";
        return text;
    }
};

TEST_F(CompareTest, TwoTextsShowTheirAlignedDiffAndItsSummary) {
    const std::string file = Make("notes.txt", "a\nb\nc\n", "a\r\nb\r\nc\r\n", "a\nB\nc\nd\n");
    FTree.Write("w/__history/notes.txt.5A8F8000", "a\nb\nc\n");
    auto form = OpenComparing(file);
    // Waits for the diff begun by opening the form; otherwise the first case could take that
    // signal for its own.
    DiffAfter(*form, [] {});
    struct TCase {
        int Row;
        QString Summary;
        std::string Rows;
    };
    // Newest first: the same bytes, the changed one, the one with other line ends. The
    // older side is the base: the working copy has one line more and one less since.
    const TCase cases[] = {
        {1, QStringLiteral("Identical"), "==="},
        {2, QStringLiteral("2 changes, 1 line added, 2 removed since 15 Apr 2025 14:00:32"),
         "=~=+"},
        {3, QStringLiteral("Only the line ends differ"), "==="},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        TDiffFrame* diff = DiffAfter(*form, [&] { Select(form->RightList, c.Row); });
        ASSERT_NE(diff, nullptr);
        // One sign for each row, picked by the number of its kind, so the string must follow the
        // order of the enum. Kinds run from left to right: line d exists only on the right and is
        // '+'. The summary runs from older to newer, which here is right to left, so b against B
        // counts as one added and one removed, and d as a second removed.
        std::string rows;
        for (const TDiffRow& row : diff->Diff().Rows)
            rows += "=~-+"[static_cast<int>(row.Kind)];
        EXPECT_EQ(rows, c.Rows);
        // While a diff is shown, its two panes are the form's preview frames.
        EXPECT_EQ(form->PreviewFrame(0), diff->Pane(0));
        EXPECT_EQ(form->PreviewFrame(1), diff->Pane(1));
        EXPECT_EQ(form->LeftCaptionPanel->text(),
                  QStringLiteral("Working copy \u2014 ") + c.Summary);
        EXPECT_EQ(Summary(*form, 1), c.Summary);
        // However the bar cuts it, the whole caption is in its tooltip.
        EXPECT_EQ(form->LeftCaptionPanel->toolTip(), form->LeftCaptionPanel->text());
        EXPECT_TRUE(form->RightCaptionPanel->text().startsWith(
            form->RightList->topLevelItem(c.Row)->text(0)));
        if (c.Row == 2) {
            // A changed line is green on the newer side (the working copy), red on the older.
            QTest::qWait(0);
            // Samples one pixel near the right edge, clear of the short texts, in the middle of
            // the second row: with rows 16 pixels high, y is 24. That row holds b against B.
            const auto tint = [&](int side) {
                QWidget* view = diff->Pane(side)->viewport();
                return view->grab().toImage().pixelColor(view->width() - 3,
                                                         diff->Pane(side)->RowHeight() * 3 / 2);
            };
            EXPECT_GT(tint(0).green(), tint(0).red());
            EXPECT_GT(tint(1).red(), tint(1).green());
            EXPECT_EQ(form->ChangeCounterLbl->text(), QStringLiteral("change 1 of 2"));
        }
    }
    // Compare off: the text preview again, and the captions name only the entry.
    form->CompareBtn->click();
    EXPECT_EQ(Text(*form, 0), QStringLiteral("a\nb\nc\n"));
    EXPECT_EQ(form->LeftCaptionPanel->text(), QStringLiteral("Working copy"));
    EXPECT_FALSE(form->CompareBar->isVisible());
}

// Files longer than what the diff reads: identical only when all their bytes are.
TEST_F(CompareTest, LongFilesAreIdenticalOnlyToTheirEnd) {
    const std::string head(static_cast<std::size_t>(TRichEditFrame::KMaxBytes) + 10, 'a');
    const std::string file = Make("long.txt", head + "end\n", head + "END\n", head + "end\n!");
    FTree.Write("w/__history/long.txt.5A8F8000", head + "end\n");
    auto form = OpenComparing(file);
    DiffAfter(*form, [] {});
    const std::pair<int, QString> cases[] = {
        {1, QStringLiteral("Identical")},
        {2, QStringLiteral("The first 8.4 MB are identical; the files differ after them")},
        {3, QStringLiteral("The first 8.4 MB are identical; the files differ after them")},
    };
    for (const auto& c : cases) {
        ASSERT_NE(DiffAfter(*form, [&] { Select(form->RightList, c.first); }), nullptr) << c.first;
        EXPECT_EQ(Summary(*form, 1), c.second) << c.first;
    }
}

TEST_F(CompareTest, NextAndPreviousChangeMoveBothSidesTogether) {
    const std::string older = Lines(200, {});
    auto form = OpenComparing(Make("long.txt", Lines(200, {20, 100, 180}), older, older));
    TDiffFrame* diff = DiffAfter(*form, [] {});
    ASSERT_NE(diff, nullptr);
    TDiffPaneFrame* left = diff->Pane(0);
    TDiffPaneFrame* right = diff->Pane(1);
    QTest::qWait(0); // laid out
    // Each reading also checks that both sides stand at the same row, so every use below tests the
    // coupling as well as the position.
    const auto top = [&] {
        EXPECT_EQ(left->TopRow(), right->TopRow());
        return left->TopRow();
    };
    // The first change shows at once, a few rows below the top.
    EXPECT_EQ(top(), 19 - TDiffFrame::KContextRows);
    // At the first change there is nothing to go back to; at the last one, further down, Next is
    // disabled in the same way.
    EXPECT_FALSE(form->PreviousChangeBtn->isEnabled());
    EXPECT_TRUE(form->NextChangeBtn->isEnabled());
    // F7 and Alt+Down go to the next change, Shift+F7 and Alt+Up to the previous one. The key goes
    // to the form, not to a pane.
    QTest::keyClick(form.get(), Qt::Key_F7);
    EXPECT_EQ(top(), 99 - TDiffFrame::KContextRows);
    QTest::keyClick(form.get(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(top(), 179 - TDiffFrame::KContextRows);
    EXPECT_FALSE(form->NextChangeBtn->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(top(), 99 - TDiffFrame::KContextRows);
    QTest::keyClick(form.get(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(top(), 19 - TDiffFrame::KContextRows);

    // The strip beside the right scroll bar marks the changes and moves both sides to
    // the row clicked.
    TDiffOverview* overview = right->Overview();
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isVisibleTo(form.get()));
    // Asks the strip which row lies at this height, then clicks there. The row need not become the
    // top one, but it must end up within the visible rows.
    const int clicked = overview->RowAt(overview->height() * 3 / 4);
    QTest::mouseClick(overview, Qt::LeftButton, {}, QPoint(5, overview->height() * 3 / 4));
    EXPECT_LE(top(), clicked);
    EXPECT_LT(clicked, top() + right->VisibleRows());

    // Scrolled by hand, the next change is the first one below the view.
    right->verticalScrollBar()->setValue(60);
    EXPECT_EQ(top(), 60);
    form->NextChangeBtn->click();
    EXPECT_EQ(top(), 99 - TDiffFrame::KContextRows);
    // Sideways too, from either side.
    FTree.Write("w/long.txt", std::string(500, 'x') + "\n" + older);
    diff = DiffAfter(*form, [&] { form->ReloadBtnClick(); });
    ASSERT_NE(diff, nullptr);
    QTest::qWait(0);
    // The panes are taken from the diff just returned; left and right were fetched from the one
    // before the reload.
    diff->Pane(1)->horizontalScrollBar()->setValue(120);
    EXPECT_EQ(diff->Pane(0)->horizontalScrollBar()->value(), 120);
}

// Filtered by a text, the comparison moves to the first row that holds it, sideways
// too, and marks it; a new comparison does the same, and a cleared field takes the mark.
TEST_F(CompareTest, TheFilteredTextIsMarkedInTheComparison) {
    const auto withBudget = [](std::string text) {
        const std::size_t line150 = text.find("line 150\n");
        return text.insert(line150 + 8, std::string(300, ' ') + "the Budget");
    };
    const std::string older = Lines(200, {});
    auto form =
        OpenComparing(Make("plan.txt", withBudget(Lines(200, {20})), older, withBudget(older)));
    TDiffFrame* diff = DiffAfter(*form, [] {});
    ASSERT_NE(diff, nullptr);
    QTest::qWait(0); // laid out
    EXPECT_EQ(diff->MarkedRow(), -1);
    QTest::keyClicks(form->SearchEdit, QStringLiteral("BUDGET"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return diff->MarkedRow() == 149; }, 5000));
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(diff->Pane(side)->TopRow(), 149 - TDiffFrame::KContextRows);
        EXPECT_GT(diff->Pane(side)->horizontalScrollBar()->value(), 0);
    }
    diff = DiffAfter(*form, [&] { form->ReloadBtnClick(); });
    ASSERT_NE(diff, nullptr);
    EXPECT_EQ(diff->MarkedRow(), 149);
    QTest::qWait(0);
    EXPECT_EQ(diff->Pane(0)->TopRow(), 149 - TDiffFrame::KContextRows);
    form->SearchEdit->clear();
    EXPECT_EQ(diff->MarkedRow(), -1);
}

TEST_F(CompareTest, ANewerSelectionReplacesAnOlderDiff) {
    auto form = OpenComparing(Make("quick.txt", "w\n", "o1\no2\n", "n\n"));
    // Both selections happen before the event loop runs again, so the first diff is superseded
    // before it can be waited for.
    TDiffFrame* diff = DiffAfter(*form, [&] {
        Select(form->RightList, 1);
        Select(form->RightList, 2);
    });
    ASSERT_NE(diff, nullptr);
    QTest::qWait(50); // whatever the first diff did, it is not shown
    ASSERT_EQ(form->Diff(), diff);
    // The line count tells the revisions apart: the older has two lines, the newer one.
    EXPECT_EQ(diff->Diff().Sides[1].Count(), 2);
    EXPECT_EQ(Summary(*form, 0),
              QStringLiteral("1 change, 1 line added, 2 removed since 15 Apr 2025 13:25:02"));
}

TEST_F(CompareTest, PicturesScrollTogetherFitAndShowTheirDifferences) {
    QImage changed(40, 30, QImage::Format_RGB32);
    changed.fill(qRgb(200, 0, 0));
    for (int x = 0; x < 10; ++x)
        changed.setPixel(x, 5, qRgb(0, 0, 200));
    QByteArray changedBytes;
    QBuffer buffer(&changedBytes);
    buffer.open(QIODevice::WriteOnly);
    changed.save(&buffer, "PNG");
    const std::string red = PngBytes(40, 30, qRgb(200, 0, 0));
    auto form = OpenComparing(
        Make("p.png", red, changedBytes.toStdString(), PngBytes(2000, 1500, qRgb(200, 0, 0))));
    form->DifferencesBtn->click();
    struct TCase {
        int Row;
        QString Summary;
    };
    const TCase cases[] = {
        {0, QStringLiteral("Identical pictures")},
        {2, QStringLiteral("10 pixels differ (0.8 %)")},
        {1, QStringLiteral("Sizes differ: 40x30 and 2000x1500")},
    };
    // The newer side, the working copy on the left, is marked and summed up.
    for (const TCase& c : cases) {
        Select(form->RightList, c.Row);
        EXPECT_EQ(Summary(*form, 0), c.Summary);
        EXPECT_EQ(Summary(*form, 1), QString()); // the older side only names its entry
    }
    Select(form->RightList, 2);
    const QImage marked = FrameOf<TImagePreviewFrame>(*form, 0)->Image1->pixmap().toImage();
    EXPECT_EQ(marked.pixel(3, 5), qRgb(255, 0, 255));
    EXPECT_NE(marked.pixel(3, 6), qRgb(200, 0, 0)); // dimmed

    // Two large pictures scroll as one; Fit brings them into their frames.
    Select(form->LeftList, 1);
    Select(form->RightList, 1);
    QTest::qWait(0);
    auto* left = FrameOf<TImagePreviewFrame>(*form, 0);
    auto* right = FrameOf<TImagePreviewFrame>(*form, 1);
    ASSERT_TRUE(left && right);
    left->ScrollBox->verticalScrollBar()->setValue(300);
    EXPECT_EQ(right->ScrollBox->verticalScrollBar()->value(), 300);
    right->ScrollBox->horizontalScrollBar()->setValue(200);
    EXPECT_EQ(left->ScrollBox->horizontalScrollBar()->value(), 200);
    form->FitBtn->click();
    const QSize room = right->ScrollBox->maximumViewportSize();
    const QSize fitted = right->Image1->size();
    EXPECT_TRUE(fitted.width() <= room.width() && fitted.height() <= room.height());
    EXPECT_TRUE(fitted.width() == room.width() || fitted.height() == room.height());
    EXPECT_NEAR(fitted.width() * 1500.0 / 2000.0, fitted.height(), 1.0);
    form->close();
    EXPECT_EQ(
        FSettings.ReadString(TSettingsRoot::User, config::KFitDown.Key, config::KFitDown.Name),
        QStringLiteral("TRUE"));
}

TEST(PreviewFrameTest, PictureAtItsOwnSizeFromTheCorner) {
    TTempTree tree;
    const std::string big = tree.Write("big.png", PngBytes(900, 700, qRgb(9, 9, 9)));
    TImagePreviewFrame frame;
    frame.resize(320, 240);
    frame.show();
    frame.LoadFile(Q(big));
    std::filesystem::remove(big); // the frame keeps no file open and needs none
    // Runs the pending layout, without which the scroll bars would not yet show their final state.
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
    // The load must not throw either, since an exception here would fail the test.
    small.LoadFile(Q(tree.Write("broken.png", "not a picture")));
    EXPECT_EQ(small.Image1->size(), QSize(20, 10)); // a failed load changes nothing
}

TEST(PreviewFrameTest, TextFrameReadsRtfPlainAndHugeFiles) {
    TTempTree tree;
    TRichEditFrame frame;
    // The content decides, not the extension: a .txt file that holds RTF is shown formatted, and
    // its closing \par becomes the final line break.
    frame.LoadFile(Q(tree.Write("rich.txt", "{\\rtf1 {\\b bold} plain\\par}")));
    EXPECT_EQ(frame.RichEdit->toPlainText(), QStringLiteral("bold plain\n"));
    EXPECT_TRUE(frame.RichEdit->isReadOnly());
    EXPECT_EQ(frame.RichEdit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // UTF-8 bytes become one character, and the CR LF pair a single line break.
    frame.LoadFile(Q(tree.Write("plain.txt", "caf\xC3\xA9\r\nline")));
    EXPECT_EQ(frame.RichEdit->toPlainText(), QStringLiteral("caf\u00E9\nline"));

    // Exceeds the limit by 1000 bytes, the number that the closing note must report.
    const std::string huge(static_cast<std::size_t>(TRichEditFrame::KMaxBytes) + 1000, 'a');
    frame.LoadFile(Q(tree.Write("huge.txt", huge)));
    EXPECT_TRUE(frame.RichEdit->toPlainText().endsWith(
        QStringLiteral("(The rest of the file, 1000 bytes, is not shown.)")));

    // Caught by hand and not with EXPECT_THROW because the message matters too: it has the form
    // that the message box test above expects.
    try {
        frame.LoadFile(Q(tree.Path("missing.txt")));
        FAIL() << "a missing file loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromStdString(error.what()),
                  QStringLiteral("Cannot open file \"%1\". No such file or directory")
                      .arg(Q(tree.Path("missing.txt"))));
    }
    // The failed load left the previous file's text in place.
    EXPECT_TRUE(frame.RichEdit->toPlainText().startsWith(QStringLiteral("aaa")));
}

} // namespace
} // namespace tarnel::view
