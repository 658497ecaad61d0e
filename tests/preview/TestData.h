#pragma once

#include <QString>

#include <filesystem>

namespace tarnel::test {

// The shared suites of public test files, read in place; empty when absent.
inline QString TestDataFolder(const char* suite) {
    const std::filesystem::path path = std::filesystem::path(TARNEL_TESTDATA) / suite;
    return std::filesystem::is_directory(path) ? QString::fromStdString(path.string()) : QString();
}

} // namespace tarnel::test

#define TARNEL_NEED_TESTDATA(folder, suite)                                                        \
    const QString folder = ::tarnel::test::TestDataFolder(suite);                                  \
    if (folder.isEmpty())                                                                          \
    GTEST_SKIP() << "the test suite " << (suite) << " is not at " << TARNEL_TESTDATA
