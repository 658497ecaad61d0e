#pragma once

#include <QApplication>

#include <exception>

namespace tarnel {

// The application object of both programs. An error that leaves an event handler
// is shown in the standard error box (its text, the application title, the error
// icon, OK) and the program goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The caption of message boxes that name no title of their own.
    static QString Title();
    static void SetTitle(const QString& title);

    // The standard error box for an error caught outside an event handler.
    static void ShowError(const std::exception& error);
    // Runs `step`; an error it throws goes to the standard error box.
    template <typename Step> static void Guarded(Step&& step) {
        try {
            step();
        } catch (const std::exception& error) {
            ShowError(error);
        }
    }
};

} // namespace tarnel
