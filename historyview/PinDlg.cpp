#include "historyview/PinDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnel::view {

namespace {

constexpr int KNoteLength = 200; // a short note, one line in the lists

std::function<TPinDlg::TAnswer(TPinDlg&)>& RunSeam() {
    static std::function<TPinDlg::TAnswer(TPinDlg&)> run;
    return run;
}

} // namespace

TPinDlg::TPinDlg(const QString& entry, bool pinned, const QString& note, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Keep for ever"));
    auto* intro = new QLabel(
        tr("Keep %1 for ever: thinning, the size limit and clean-ups never remove it.").arg(entry),
        this);
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::PlainText);
    auto* label = new QLabel(tr("&Note:"), this);
    NoteEdit = new QLineEdit(note, this);
    NoteEdit->setObjectName(QStringLiteral("NoteEdit"));
    NoteEdit->setMaxLength(KNoteLength);
    NoteEdit->setPlaceholderText(tr("Sent to the client, before the refactoring..."));
    NoteEdit->setClearButtonEnabled(true);
    label->setBuddy(NoteEdit);
    auto* buttons = new QDialogButtonBox(this);
    KeepBtn = buttons->addButton(pinned ? tr("&Change the note") : tr("&Keep for ever"),
                                 QDialogButtonBox::AcceptRole);
    KeepBtn->setDefault(true);
    if (pinned)
        UnpinBtn = buttons->addButton(tr("&Stop keeping it"), QDialogButtonBox::DestructiveRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
        FAnswer = button == KeepBtn ? Keep : button == UnpinBtn ? Unpin : Cancel;
        done(FAnswer == Cancel ? Rejected : Accepted);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(label);
    layout->addWidget(NoteEdit);
    layout->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60); // room for a note and the text
    NoteEdit->selectAll();
    NoteEdit->setFocus();
}

TPinDlg::TAnswer TPinDlg::Run() {
    if (RunSeam())
        return RunSeam()(*this);
    exec();
    return FAnswer;
}

void TPinDlg::SetRunForTests(std::function<TAnswer(TPinDlg&)> run) {
    RunSeam() = std::move(run);
}

QString TPinDlg::Note() const {
    return NoteEdit->text().trimmed();
}

} // namespace tarnel::view
