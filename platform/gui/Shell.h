#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

// What the desktop does with a folder or a file: the file manager on a folder, the
// application set for its type on a file.
class TShell {
public:
    enum class TOpenResult { Opened, NoAssociation, Failed };

    // Opens the folder in the desktop's file manager; NoAssociation where none is set.
    static TOpenResult Explore(const QString& folder);
    // Starts the History View on a file (its history) or a folder (the folder as it
    // was at any moment): the tarnelview beside this program, else the one on the PATH.
    static bool ShowHistory(const QString& path);
    // Starts the History View on a folder's deleted files.
    static bool ShowDeletedFiles(const QString& folder);
    // Opens the file with the application the desktop uses for its type. No
    // application set for the type is told apart from other failures.
    static TOpenResult Open(const QString& file);
    // What the desktop said when the last Open or Explore failed; empty when it said
    // nothing.
    static QString LastError();

    // Test seam: while intercepting nothing is opened; requests are recorded.
    static void Intercept(bool on);
    static const QStringList& Requests();
    static void ClearRequests();
    static void SetOpenResult(TOpenResult result, const QString& error = {});
};

} // namespace tarnel
