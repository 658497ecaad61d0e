/*
 * Exercises the settings store on real ini files in a temporary tree, and the autostart entry in
 * the user's configuration folder. The store tests write through one TSettingsStore and read back,
 * or put a file in place by hand and see what the store makes of it. Failures are expected as
 * ESettingsError, except from ReadOr, which gives its default. The autostart tests first check the
 * quoting of the program path alone, then the life of an entry from writing to deletion.
 */
#include "platform/Settings.h"
#include "platform/Autostart.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace tarnel {
namespace {

using test::TTempTree;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// GoogleTest builds a new fixture for each test, so no test sees values another one wrote.
class SettingsTest : public ::testing::Test {
protected:
    // Must stand before FStore: members are built in the order of declaration, and the store's
    // paths come from the tree.
    TTempTree FTree;
    TSettingsStore FStore{Q(FTree.Path("user/Tarnel.ini")), Q(FTree.Path("machine/Tarnel.ini"))};
};

TEST_F(SettingsTest, WriteReadDeleteAcrossKeys) {
    FStore.WriteString(TSettingsRoot::User, {}, QStringLiteral("Path"), QStringLiteral("/a b/c"));
    // The blank in the key and the parentheses in the value name must survive the way into the ini
    // file and back.
    FStore.WriteString(TSettingsRoot::User, QStringLiteral("Control Center\\MainForm"),
                       QStringLiteral("NormPos(1280x1024)"), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(FStore.ReadString(TSettingsRoot::User, {}, QStringLiteral("Path")),
              QStringLiteral("/a b/c"));
    // The registry layer's leading separator and "\" name the same key as "/".
    EXPECT_EQ(FStore.ReadString(TSettingsRoot::User, QStringLiteral("\\Control Center/MainForm"),
                                QStringLiteral("NormPos(1280x1024)")),
              QStringLiteral("1,2,3,4"));
    FStore.DeleteValue(TSettingsRoot::User, {}, QStringLiteral("Path"));
    EXPECT_THROW(FStore.ReadString(TSettingsRoot::User, {}, QStringLiteral("Path")),
                 ESettingsError);
    // Writing to the user root must not make a machine file as a side effect.
    EXPECT_FALSE(QFile::exists(FStore.FileOf(TSettingsRoot::Machine)));
}

TEST_F(SettingsTest, FailuresNameKeyAndValue) {
    // No file at all, then a file without the value.
    EXPECT_THROW(FStore.ReadString(TSettingsRoot::Machine, {}, QStringLiteral("Path")),
                 ESettingsError);
    EXPECT_THROW(FStore.DeleteValue(TSettingsRoot::User, {}, QStringLiteral("Path")),
                 ESettingsError);
    FStore.WriteString(TSettingsRoot::User, {}, QStringLiteral("Other"), QStringLiteral("x"));
    try {
        FStore.DeleteValue(TSettingsRoot::User, QStringLiteral("Control Center"),
                           QStringLiteral("Flags"));
        FAIL() << "a missing value was deleted";
    } catch (const ESettingsError& error) {
        const QString text = QString::fromStdString(error.what());
        // The quotes are part of what is looked for, so the message has to set off both the value
        // name and the key.
        EXPECT_TRUE(text.contains(QStringLiteral("\"Flags\""))) << error.what();
        EXPECT_TRUE(text.contains(QStringLiteral("\"Control Center\""))) << error.what();
    }
}

TEST_F(SettingsTest, WriteFailsWhereNoFileCanBeMade) {
    // Root is not stopped by permission bits; a file where the folder should be is.
    FTree.Write("blocked", "");
    TSettingsStore store(Q(FTree.Path("blocked/Tarnel.ini")), Q(FTree.Path("blocked/m.ini")));
    EXPECT_THROW(
        store.WriteString(TSettingsRoot::User, {}, QStringLiteral("Path"), QStringLiteral("/x")),
        ESettingsError);
}

// A FIFO where the file should be would block any reader: every use fails at once.
TEST_F(SettingsTest, SettingsFileThatIsNoFileIsRefused) {
    // mkfifo makes no parent folders, so the folder has to be there first.
    FTree.Folder("user");
    ASSERT_EQ(::mkfifo(FTree.Path("user/Tarnel.ini").c_str(), 0600), 0);
    const QString path = QStringLiteral("Path");
    EXPECT_THROW(FStore.WriteString(TSettingsRoot::User, {}, path, path), ESettingsError);
    EXPECT_THROW(FStore.ReadString(TSettingsRoot::User, {}, path), ESettingsError);
    EXPECT_THROW(FStore.DeleteValue(TSettingsRoot::User, {}, path), ESettingsError);
    // The same failure that makes ReadString throw gives the caller's default here.
    EXPECT_EQ(FStore.ReadOr(TSettingsRoot::User, {{}, path, QStringLiteral("default")}),
              QStringLiteral("default"));
}

TEST_F(SettingsTest, HandWrittenValues) {
    // An empty key reads from the [General] section. The bare comma makes "1, 2" a list, which
    // comes back joined without the blank as "1,2", and the quotes around q are syntax, not part
    // of the value.
    FTree.Write("user/Tarnel.ini", "[General]\nPath=/opt/tarnel\nList=1, 2\n[G]\nN=\"q\"\n");
    EXPECT_EQ(FStore.ReadString(TSettingsRoot::User, {}, QStringLiteral("Path")),
              QStringLiteral("/opt/tarnel"));
    EXPECT_EQ(FStore.ReadString(TSettingsRoot::User, {}, QStringLiteral("List")),
              QStringLiteral("1,2"));
    EXPECT_EQ(FStore.ReadString(TSettingsRoot::User, QStringLiteral("G"), QStringLiteral("N")),
              QStringLiteral("q"));
}

TEST(AutostartTest, ExecValueRoundTrips) {
    struct TCase {
        const char* Program;
        const char* Exec;
    };
    // Two layers of escaping add up. Inside the quotes a dollar sign takes one backslash, which
    // the desktop file's own string rules double, so two stand in the file; a backslash in the
    // path becomes two and then four. A percent sign is doubled but needs no quotes.
    const TCase cases[] = {
        {"/usr/bin/tarnel", "/usr/bin/tarnel"},
        {"/opt/my apps/tarnel", "\"/opt/my apps/tarnel\""},
        {"/opt/a\"b$c`d/tarnel", "\"/opt/a\\\\\"b\\\\$c\\\\`d/tarnel\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/tarnel", "/opt/100%%/tarnel"},
    };
    for (const TCase& c : cases) {
        const QString exec = TAutostart::ExecValue(QString::fromUtf8(c.Program));
        EXPECT_EQ(exec, QString::fromUtf8(c.Exec)) << c.Program;
        // Reading has to undo both layers and the doubled percent sign to arrive at the plain
        // path.
        EXPECT_EQ(TAutostart::FirstExecArgument(exec), QString::fromUtf8(c.Program)) << c.Exec;
    }
    EXPECT_EQ(TAutostart::FirstExecArgument(QStringLiteral("/usr/bin/tarnel -show")),
              QStringLiteral("/usr/bin/tarnel"));
}

TEST(AutostartTest, WriteReadDelete) {
    TAutostart autostart(QStringLiteral("tarnel.desktop"));
    EXPECT_TRUE(autostart.FileName().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    EXPECT_THROW(autostart.ReadPath(), ESettingsError);
    // The blank in the path makes the entry go through the quoting on its way out and back.
    autostart.WritePath(QStringLiteral("Tarnel"), QStringLiteral("/opt/my apps/tarnel"));
    EXPECT_EQ(autostart.ReadPath(), QStringLiteral("/opt/my apps/tarnel"));

    QFile file(autostart.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    for (const char* line : {"Type=Application\n", "Name=Tarnel\n",
                             "X-GNOME-Autostart-enabled=true\n", "X-LXQt-Need-Tray=true\n"})
        EXPECT_TRUE(text.contains(line)) << line;

    // An entry switched off by the desktop counts as no entry.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    EXPECT_THROW(autostart.ReadPath(), ESettingsError);

    // The hidden entry still exists as a file, so the first Delete succeeds; the second finds
    // nothing and throws.
    autostart.Delete();
    EXPECT_FALSE(QFile::exists(autostart.FileName()));
    EXPECT_THROW(autostart.Delete(), ESettingsError);
}

} // namespace
} // namespace tarnel
