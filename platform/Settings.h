#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tarnel {

// The two places a setting can live: the user's own file, and the machine's file
// that only the administrator can write.
enum class TSettingsRoot { User, Machine };

// A read, write or delete of a setting that could not be done. The text names the
// key and the value.
class ESettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One stored setting: the key it lives under, its name, and its value when nothing
// (or nothing readable) is stored. A window placement names only its key; the
// placement store names the values inside it.
struct TSetting {
    QString Key;
    QString Name;
    QString Default;
};

// A stored switch, written "TRUE" or "FALSE"; read are also YES, Y, NO and N in any
// case and numbers (0 is off); anything else, or nothing, is its default.
struct TSwitchSetting {
    QString Key;
    QString Name;
    bool Default = false;
};

// The product's settings: one INI file for each root, a key is a group path inside
// it ("" for the product's own key, "Control Center/MainForm" below it). Values are
// strings; every operation either does what it says or throws ESettingsError.
class TSettingsStore {
public:
    // The standard files of the user and the machine.
    TSettingsStore();
    TSettingsStore(QString userFile, QString machineFile);

    // Fails when the file, the key or the value is missing, or the value is no text.
    QString ReadString(TSettingsRoot root, const QString& key, const QString& name) const;
    // Creates the file and key when missing; fails when the file cannot be written.
    void WriteString(TSettingsRoot root, const QString& key, const QString& name,
                     const QString& text);
    // The setting's value, or its default when it cannot be read.
    QString ReadOr(TSettingsRoot root, const TSetting& setting) const;
    bool ReadSwitch(TSettingsRoot root, const TSwitchSetting& setting) const;
    void WriteSwitch(TSettingsRoot root, const TSwitchSetting& setting, bool on) {
        WriteString(root, setting.Key, setting.Name,
                    on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    // The keys just below key (none when the file cannot be read).
    QStringList ChildKeys(TSettingsRoot root, const QString& key) const;
    void Write(TSettingsRoot root, const TSetting& setting, const QString& text) {
        WriteString(root, setting.Key, setting.Name, text);
    }
    // Fails when the value is missing or the file cannot be written.
    void DeleteValue(TSettingsRoot root, const QString& key, const QString& name);

    const QString& FileOf(TSettingsRoot root) const;

    static QString UserFile();
    static QString MachineFile();

private:
    QString FUserFile;
    QString FMachineFile;
};

} // namespace tarnel
