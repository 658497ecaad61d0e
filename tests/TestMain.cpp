// Test entry: every test runs with HOME and the XDG folders inside a temporary
// folder, so nothing a test does can reach the real home folder.
#include <gtest/gtest.h>

#ifdef TARNEL_GUI_TESTS
#include "platform/gui/Application.h"
// Errors that leave a handler reach the error box, as in the programs.
using TTestApplication = tarnel::TApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
// The leak checker's scan of thread-local storage crashes once dlopen() has grown a
// thread's table of TLS blocks (as loading every picture plugin does), so it is left
// out. GLib's thread-local buffers are then found by nothing and look leaked.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\n";
}
#endif
#endif

int main(int argc, char** argv) {
    char pattern[] = "/tmp/tarnel-test-home-XXXXXX";
    const char* home = ::mkdtemp(pattern);
    if (home == nullptr)
        return 2;
    const std::filesystem::path root(home);
    for (const char* sub : {"config", "data", "cache", "state", "runtime"})
        std::filesystem::create_directory(root / sub);
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    ::setenv("HOME", home, 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root / "config").c_str(), 1);
    // The system's shared data (the content-type database) stays readable; nothing
    // writes there.
    ::setenv("XDG_DATA_DIRS", ((root / "data").string() + ":/usr/local/share:/usr/share").c_str(),
             1);
#ifdef TARNEL_GUI_TESTS
    // Windows are never put on a screen, also when the build lists the tests.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    // Watchers and timers need an event loop on the main thread.
    TTestApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
