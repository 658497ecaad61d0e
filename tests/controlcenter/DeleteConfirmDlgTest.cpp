#include "controlcenter/DeleteConfirmDlg.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace tarnel {
namespace {

using test::TTempTree;

// The dialog shown without a modal loop; keys go to whichever control has the focus.
class DeleteConfirmDlgTest : public ::testing::Test {
protected:
    void Open(const std::string& path, const std::optional<THistoryAmount>& amount = {},
              const std::string& outer = {}) {
        FDialog.MessageText = QStringLiteral("Are you sure you want to stop controlling this "
                                             "folder\nand delete it from the list?");
        FDialog.PrepareForFolder(QString::fromStdString(path), amount,
                                 QString::fromStdString(outer));
        FDialog.show();
        FDialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FDialog));
    }
    QWidget* Focused() const { return FDialog.focusWidget(); }

    // Declared before the dialog, so the dialog is destroyed first and the tree outlives it.
    TTempTree FTree;
    TDeleteConfirmDlg FDialog;
};

TEST_F(DeleteConfirmDlgTest, ExistingFolderOffersTheBox) {
    Open(FTree.Folder("kept"));
    EXPECT_TRUE(FDialog.chkbxDelFolder->isEnabled());
    EXPECT_EQ(Focused(), FDialog.chkbxDelFolder);
    QTest::keyClick(FDialog.chkbxDelFolder, Qt::Key_Space);
    EXPECT_TRUE(FDialog.chkbxDelFolder->isChecked());
    // Enter on the box does nothing; Tab moves on to Yes, where Enter presses it.
    QTest::keyClick(FDialog.chkbxDelFolder, Qt::Key_Return);
    EXPECT_TRUE(FDialog.isVisible());
    // The key goes to whatever holds the focus now, so this also fails if Enter had moved it off
    // the box.
    QTest::keyClick(Focused(), Qt::Key_Tab);
    EXPECT_EQ(Focused(), FDialog.btnYes);
    QTest::keyClick(FDialog.btnYes, Qt::Key_Return);
    EXPECT_EQ(FDialog.result(), TDeleteConfirmDlg::Yes);
    EXPECT_EQ(FDialog.lblText->text(), FDialog.MessageText);
}

TEST_F(DeleteConfirmDlgTest, FolderGoneDisablesTheBox) {
    // Path only names a place in the tree, while Folder makes it, so the dialog gets a folder that
    // is not on disk.
    Open(FTree.Path("gone"));
    EXPECT_FALSE(FDialog.chkbxDelFolder->isEnabled());
    EXPECT_EQ(FDialog.chkbxDelFolder->toolTip(), QStringLiteral("The folder no longer exists"));
    EXPECT_EQ(Focused(), FDialog.btnYes);
}

// A folder inside a controlled one offers no history to move, and says why.
TEST_F(DeleteConfirmDlgTest, FolderInsideAnotherKeepsItsHistory) {
    const std::string outer = FTree.Folder("outer");
    Open(FTree.Folder("outer/inner"), {}, outer);
    // A child of a hidden window also counts as not visible, so this check has meaning only
    // because Open has shown the dialog.
    EXPECT_FALSE(FDialog.chkbxDelFolder->isVisible());
    EXPECT_FALSE(FDialog.chkbxDelFolder->isChecked());
    EXPECT_TRUE(FDialog.lblHistoryKept->isVisible());
    EXPECT_EQ(FDialog.lblHistoryKept->text(),
              QStringLiteral("Its history stays where it is: \"%1\" still controls this folder.")
                  .arg(QString::fromStdString(outer)));
    EXPECT_EQ(Focused(), FDialog.btnYes);
}

TEST_F(DeleteConfirmDlgTest, SaysWhatGoesToTheTrash) {
    Open(FTree.Folder("kept"), THistoryAmount{1234, 1'234'000'000});
    // Sizes use decimal units: 1,234,000,000 bytes are 1.2 GB, where units of 1024 would give 1.1.
    // The count has no thousands separator.
    EXPECT_EQ(FDialog.chkbxDelFolder->text(),
              QStringLiteral("&Move its history (1234 revision(s), 1.2 GB) to the Trash"));
    EXPECT_TRUE(FDialog.chkbxDelFolder->toolTip().isEmpty());
    EXPECT_EQ(FDialog.lblFolder->text(), QString::fromStdString(FTree.Path("kept")));
    // Still being measured: no figures rather than wrong ones.
    Open(FTree.Folder("kept"));
    // The same dialog was just shown with figures, so this also proves that they do not linger in
    // the text.
    EXPECT_EQ(FDialog.chkbxDelFolder->text(), QStringLiteral("&Move its history to the Trash"));
}

TEST_F(DeleteConfirmDlgTest, LongFolderNameIsElidedInTheMiddle) {
    // Two nested names of 120 characters make a path of over 240, too wide for the label, while
    // each name stays below the usual limit of 255 bytes.
    const std::string path = FTree.Folder(std::string(120, 'a') + "/" + std::string(120, 'z'));
    Open(path);
    const QString shown = FDialog.lblFolder->text();
    // U+2026 is the ellipsis. Together with the intact first five characters and the trailing z's
    // it shows that the cut is in the middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith(QString::fromStdString(path.substr(0, 5))));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("zzz")));
    // Measured with the label's own font and its width after layout, so the text must really fit
    // and not just be shorter.
    EXPECT_LE(FDialog.lblFolder->fontMetrics().horizontalAdvance(shown),
              FDialog.lblFolder->width());
    // The tooltip carries the full path, as the label no longer does.
    EXPECT_EQ(FDialog.lblFolder->toolTip(), QString::fromStdString(path));
}

// At a large font every control gets the room its text needs.
TEST_F(DeleteConfirmDlgTest, LaysOutAtALargeFont) {
    const QFont normal = QApplication::font();
    QFont large = normal;
    large.setPointSize(13);
    QApplication::setFont(large);
    {
        TDeleteConfirmDlg dialog;
        dialog.MessageText = QStringLiteral("Are you sure you want to stop controlling this "
                                            "folder\nand delete it from the list?");
        dialog.PrepareForFolder(QString::fromStdString(FTree.Folder("kept")),
                                THistoryAmount{987654, 98'765'432'100});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_GE(dialog.width(), 383);
        const QRect inside = dialog.rect();
        for (QWidget* control :
             {static_cast<QWidget*>(dialog.lblText), static_cast<QWidget*>(dialog.chkbxDelFolder),
              static_cast<QWidget*>(dialog.btnYes), static_cast<QWidget*>(dialog.btnNo)}) {
            EXPECT_TRUE(inside.contains(control->geometry())) << control->metaObject()->className();
            EXPECT_GE(control->width(), control->sizeHint().width());
            EXPECT_GE(control->height(), control->sizeHint().height());
        }
        EXPECT_GE(dialog.lblText->height(),
                  dialog.lblText->heightForWidth(dialog.lblText->width()));
        EXPECT_LE(dialog.lblText->geometry().bottom(), dialog.chkbxDelFolder->geometry().top());
    }
    QApplication::setFont(normal);
}

TEST_F(DeleteConfirmDlgTest, EscapeOnAnyControlCancels) {
    // The controls have different types, so each is reached through a function returning the
    // common QWidget pointer.
    const std::function<QWidget*(TDeleteConfirmDlg&)> controls[] = {
        [](TDeleteConfirmDlg& d) { return d.chkbxDelFolder; },
        [](TDeleteConfirmDlg& d) { return d.btnYes; },
        [](TDeleteConfirmDlg& d) { return d.btnNo; },
    };
    for (const auto& control : controls) {
        Open(FTree.Folder("kept"));
        control(FDialog)->setFocus();
        QTest::keyClick(control(FDialog), Qt::Key_Escape);
        EXPECT_EQ(FDialog.result(), TDeleteConfirmDlg::Cancel);
        // The result alone could be a value from the round before. The hidden window shows that
        // this Escape closed the dialog.
        EXPECT_FALSE(FDialog.isVisible());
    }
    Open(FTree.Folder("kept"));
    FDialog.close(); // the close box
    EXPECT_EQ(FDialog.result(), TDeleteConfirmDlg::Cancel);
}

TEST_F(DeleteConfirmDlgTest, AccessKeysWorkFromTheBox) {
    Open(FTree.Folder("kept"));
    // Access keys press their control with a short animation.
    QTest::keyClick(Focused(), Qt::Key_N, Qt::AltModifier);
    // The click arrives only after the key event has returned, so the event loop has to run until
    // the result changes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FDialog.result() == TDeleteConfirmDlg::No; }));
    Open(FTree.Folder("kept"));
    // Alt+M comes from the "&Move" in the box's text. Ticking leaves the dialog open, so Alt+Y can
    // follow without another Open.
    QTest::keyClick(Focused(), Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return FDialog.chkbxDelFolder->isChecked(); }));
    QTest::keyClick(Focused(), Qt::Key_Y, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return FDialog.result() == TDeleteConfirmDlg::Yes; }));
}

TEST_F(DeleteConfirmDlgTest, LayoutAsDesigned) {
    Open(FTree.Folder("kept"));
    EXPECT_EQ(FDialog.width(), 383);
    EXPECT_GE(FDialog.height(), 112);
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(FDialog.minimumSize(), FDialog.maximumSize());
    EXPECT_EQ(FDialog.btnYes->text(), QStringLiteral("&Yes"));
    EXPECT_EQ(FDialog.btnNo->text(), QStringLiteral("&No"));
    // With no default button, Enter on the check box has nothing to press, which
    // ExistingFolderOffersTheBox relies on.
    EXPECT_FALSE(FDialog.btnYes->isDefault() || FDialog.btnNo->isDefault());
    EXPECT_FALSE(FDialog.imgIcon->pixmap().isNull());
}

} // namespace
} // namespace tarnel
