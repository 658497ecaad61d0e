#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

// What the desktop does with a folder or file: the file manager on a folder.
class TShell {
public:
    // Opens the folder in the desktop's file manager; the outcome is not examined.
    static void Explore(const QString& folder);

    // Test seam: while intercepting nothing is opened; requests are recorded.
    static void Intercept(bool on);
    static const QStringList& Requests();
    static void ClearRequests();
};

} // namespace tarnel
