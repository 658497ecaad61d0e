/*
 * Checks which settings file RegisterInstallPath writes the program's path to, and which argument
 * lists HasShowSwitch accepts. The install tests seed ini files in a temporary tree, make one call
 * and then look at what the user and machine roots hold. The two files sit in separate folders, so
 * one can be made read-only while the other stays writable.
 */
#include "controlcenter/InstallPath.h"
#include "platform/Settings.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>

namespace tarnel {
namespace {

using test::TTempTree;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

class InstallPathTest : public ::testing::Test {
protected:
    // A value that cannot be read comes back as "(none)", so a test can compare for its absence.
    // The empty key reads the [General] section that Seed writes.
    QString Read(TSettingsRoot root) {
        try {
            return FStore.ReadString(root, {}, QStringLiteral("Path"));
        } catch (const ESettingsError&) {
            return QStringLiteral("(none)");
        }
    }
    void Seed(const std::string& file, const std::string& path) {
        FTree.Write(file, "[General]\nPath=" + path + "\n");
    }

    TTempTree FTree;
    // Must stay below FTree, whose paths its initializer uses.
    TSettingsStore FStore{Q(FTree.Path("user/Tarnel.ini")), Q(FTree.Path("machine/Tarnel.ini"))};
    const QString FProgram = QStringLiteral("/opt/new/tarnel");
};

TEST_F(InstallPathTest, NoValuesCreatesTheUsersOnly) {
    RegisterInstallPath(FStore, FProgram);
    EXPECT_EQ(Read(TSettingsRoot::User), FProgram);
    EXPECT_FALSE(QFile::exists(FStore.FileOf(TSettingsRoot::Machine)));
}

TEST_F(InstallPathTest, MachineValueIsUpdatedWhenWritable) {
    Seed("machine/Tarnel.ini", "/opt/old/tarnel");
    RegisterInstallPath(FStore, FProgram);
    EXPECT_EQ(Read(TSettingsRoot::Machine), FProgram);
    EXPECT_EQ(Read(TSettingsRoot::User), QStringLiteral("(none)"));
}

TEST_F(InstallPathTest, MachineValueNotWritableFallsBackToTheUser) {
    // A read-only file system stands in for a file only the administrator may write.
    Seed("machine/Tarnel.ini", "/opt/old/tarnel");
    // The seed has to come first: nothing can be written under machine/ once this mount holds.
    const test::TMount readOnly = test::TMount::ReadOnly(FTree.Path("machine"));
    if (!readOnly.Ok())
        GTEST_SKIP() << "no read-only bind mount here";
    RegisterInstallPath(FStore, FProgram);
    EXPECT_EQ(Read(TSettingsRoot::Machine), QStringLiteral("/opt/old/tarnel"));
    EXPECT_EQ(Read(TSettingsRoot::User), FProgram);
}

TEST_F(InstallPathTest, EqualValuesWriteNothing) {
    Seed("machine/Tarnel.ini", FProgram.toStdString());
    Seed("user/Tarnel.ini", "/opt/old/tarnel");
    // A needless rewrite would leave the same text, so only the write time can give it away.
    const auto before = std::filesystem::last_write_time(FTree.Path("machine/Tarnel.ini"));
    RegisterInstallPath(FStore, FProgram);
    EXPECT_EQ(std::filesystem::last_write_time(FTree.Path("machine/Tarnel.ini")), before);
    // The user's value is left alone once the machine's is right.
    EXPECT_EQ(Read(TSettingsRoot::User), QStringLiteral("/opt/old/tarnel"));
}

TEST_F(InstallPathTest, LastUserWriteLetsItsErrorThrough) {
    // A plain file where a folder is needed: neither ini file can be created below it, not even by
    // root.
    FTree.Write("blocked", "");
    TSettingsStore store(Q(FTree.Path("blocked/u.ini")), Q(FTree.Path("blocked/m.ini")));
    EXPECT_THROW(RegisterInstallPath(store, FProgram), ESettingsError);
}

TEST(ShowSwitchTest, AnyCaseWithDashOrSlash) {
    struct TCase {
        QStringList Arguments;
        bool Show;
    };
    const QString self = QStringLiteral("/usr/bin/tarnel");
    // The first argument is the program itself and does not count, hence false for a lone "-show".
    // After it the switch may stand anywhere, but as a whole word with exactly one dash or slash.
    const TCase cases[] = {
        {{self}, false},
        {{self, QStringLiteral("-show")}, true},
        {{self, QStringLiteral("x"), QStringLiteral("/SHOW")}, true},
        {{self, QStringLiteral("/Show")}, true},
        {{self, QStringLiteral("show")}, false},
        {{self, QStringLiteral("--show")}, false},
        {{self, QStringLiteral("-shows")}, false},
        {{QStringLiteral("-show")}, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HasShowSwitch(c.Arguments), c.Show) << c.Arguments.join(u' ').toStdString();
}

} // namespace
} // namespace tarnel
