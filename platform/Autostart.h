#pragma once

#include <QString>

namespace tarnel {

// The desktop's autostart entry of one program: a file in the user's autostart
// folder whose Exec line starts the program. Failures throw ESettingsError.
class TAutostart {
public:
    // The entry $XDG_CONFIG_HOME/autostart/<fileName>.
    explicit TAutostart(const QString& fileName);

    // The program path the entry starts. Fails when there is no entry, the entry is
    // switched off (Hidden=true), or it has no Exec line.
    QString ReadPath() const;
    // Writes the entry that starts `program` with no arguments.
    void WritePath(const QString& name, const QString& program);
    // Removes the entry; fails when it is already gone.
    void Delete();

    const QString& FileName() const { return FFile; }

    // The Exec value for one program path, quoted and escaped as desktop entries
    // require, and the first argument read back from such a value.
    static QString ExecValue(const QString& program);
    static QString FirstExecArgument(const QString& value);

private:
    QString FFile;
};

} // namespace tarnel
