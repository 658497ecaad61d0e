// A program that takes the single-instance lock the way the Control Center does,
// so that tests can run two real processes against each other. It prints "first"
// and then "restore" for each request, or "second" after asking the first.
#include "platform/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tarnel::TSingleInstance instance(QStringLiteral("TARNEL_PROBE"));
    if (!instance.IsFirstInstance()) {
        std::printf(instance.ActivateRunningInstance() ? "second\n" : "second unheard\n");
        return 0;
    }
    instance.Listen([] {
        std::printf("restore\n");
        std::fflush(stdout);
    });
    std::printf("first\n");
    std::fflush(stdout);
    return app.exec();
}
