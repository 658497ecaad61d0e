/*
 * Drives a real file dialog, without showing it, and reads the names it would offer through the
 * dialog's proxy model.
 */
#include "platform/gui/FileDialog.h"
#include "tests/TempTree.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QTest>

#include <gtest/gtest.h>

namespace tarnel {
namespace {

// What a folder's ".hidden" file names stays out of the dialog's list, as in the file
// managers; the rest is offered.
TEST(FileDialogTest, EntriesTheHiddenFileNamesAreLeftOut) {
    test::TTempTree tree;
    tree.Write("w/a.txt", "x");
    tree.Write("w/b.txt", "x");
    tree.Folder("w/__history");
    tree.Write("w/.hidden", "__history\nb.txt\n");
    const QString folder = QString::fromStdString(tree.Path("w"));
    QFileDialog dialog(nullptr, QStringLiteral("Open"), folder);
    // The models looked into below belong to Qt's own dialog, so the desktop's native one is ruled
    // out.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    TFileDialog::HideListedEntries(dialog);
    dialog.setDirectory(folder);
    QAbstractProxyModel* proxy = dialog.proxyModel();
    ASSERT_NE(proxy, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_NE(files, nullptr);
    const auto shown = [&] {
        QStringList names;
        // The proxy has its own indexes, so the folder's index in the file model must be mapped
        // before rows are counted.
        const QModelIndex root = proxy->mapFromSource(files->index(folder));
        for (int row = 0; row < proxy->rowCount(root); ++row)
            names << proxy->index(row, 0, root).data().toString();
        return names;
    };
    // The file model fills in the background. Without this wait the list could still be empty and
    // both checks for absent names would pass for nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().contains(QStringLiteral("a.txt")); }, 5000));
    EXPECT_FALSE(shown().contains(QStringLiteral("__history")));
    EXPECT_FALSE(shown().contains(QStringLiteral("b.txt")));
}

} // namespace
} // namespace tarnel
