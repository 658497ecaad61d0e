/*
 * Turns exceptions that escape Qt event delivery into an error box, shown through TMessageBox so
 * that tests can intercept it.
 */
#include "platform/gui/Application.h"

#include "platform/gui/MessageBox.h"

namespace tarnel {

namespace {
QString GTitle;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString TApplication::Title() {
    return GTitle;
}

void TApplication::SetTitle(const QString& title) {
    GTitle = title;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowError(error);
    }
    // The handler did not finish, so the event is reported as not handled.
    return false;
}

void TApplication::ShowError(const std::exception& error) {
    TMessageBox::Show(nullptr, QMessageBox::Critical, Title(), QString::fromStdString(error.what()),
                      QMessageBox::Ok);
}

} // namespace tarnel
