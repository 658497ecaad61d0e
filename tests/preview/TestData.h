#pragma once

#include <QImage>
#include <QString>

#include <filesystem>
#include <ostream>

namespace tarnel::test {

// The project's copies of public test suites (tests/data); empty when one is absent.
inline QString TestDataFolder(const char* suite) {
    const std::filesystem::path path = std::filesystem::path(TARNEL_TESTDATA) / suite;
    return std::filesystem::is_directory(path) ? QString::fromStdString(path.string()) : QString();
}

} // namespace tarnel::test

// How GoogleTest prints a picture in a failure: its size, format and first pixels.
inline void PrintTo(const QImage& image, std::ostream* os) {
    *os << "QImage " << image.width() << "x" << image.height() << " format " << image.format();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < std::min(4, argb.width()) && argb.height() > 0; ++x)
        *os << (x == 0 ? " pixels " : " ") << std::hex << argb.pixel(x, 0) << std::dec;
}

// The suites are part of the project: one that is missing fails the test, never skips it.
#define TARNEL_NEED_TESTDATA(folder, suite)                                                        \
    const QString folder = ::tarnel::test::TestDataFolder(suite);                                  \
    if (folder.isEmpty())                                                                          \
    FAIL() << "the test suite " << (suite) << " is not at " << TARNEL_TESTDATA
