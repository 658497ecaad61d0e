#include "controlcenter/FolderSettingsDlg.h"

#include "capture/IgnoreRules.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "platform/SizeText.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Shell.h"
#include "revstore/HistoryUsage.h"
#include "revstore/Pins.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace tarnel {

namespace {

// Decimal units throughout: a megabyte here is 1,000,000 bytes, and the gigabytes of the size cap
// are 1000 of these.
constexpr std::uint64_t KMegabyte = 1000 * 1000;

std::string IgnoreFilePath(const QByteArray& folder) {
    return JoinPath(folder.toStdString(), KIgnoreFileName);
}

// Text that ends in a newline gives an empty last entry, and empty text gives one empty entry;
// ChoiceCheckClick trims these before it adds lines.
QStringList LinesOf(const QString& text) {
    return text.split(QLatin1Char('\n'));
}

// Returned by reference so that SetRunForTests can replace the function. While it is empty, Run
// opens the real modal dialog; setting an empty function brings that back.
std::function<int(TFolderSettingsDlg&)>& RunSeam() {
    static std::function<int(TFolderSettingsDlg&)> run;
    return run;
}

} // namespace

int TFolderSettingsDlg::Run() {
    return RunSeam() ? RunSeam()(*this) : exec();
}

void TFolderSettingsDlg::SetRunForTests(std::function<int(TFolderSettingsDlg&)> run) {
    RunSeam() = std::move(run);
}

// The position in this list ties a choice to its box in ChoiceChecks. Captions are stored
// untranslated and go through tr() when the page is built, since the list is made just once.
const std::vector<TFolderSettingsDlg::TChoice>& TFolderSettingsDlg::Choices() {
    static const std::vector<TChoice> choices{
        {QT_TRANSLATE_NOOP("tarnel::TFolderSettingsDlg", "Build outputs"),
         {"build/", "dist/", "out/", "target/", "*.o", "*.obj"}},
        {QT_TRANSLATE_NOOP("tarnel::TFolderSettingsDlg", "Dependency folders"),
         {"node_modules/", "vendor/", "bower_components/"}},
        {QT_TRANSLATE_NOOP("tarnel::TFolderSettingsDlg", "Editors' swap and backup files"),
         {"*.swp", "*.swo", "*~", "*.bak", "#*#"}},
        {QT_TRANSLATE_NOOP("tarnel::TFolderSettingsDlg", "Caches"),
         {"__pycache__/", "*.pyc", "cache/", "*.cache"}},
    };
    return choices;
}

TFolderSettingsDlg::TFolderSettingsDlg(const QByteArray& folder, const TFolderOptions& options,
                                       QWidget* parent)
    : QDialog(parent), FFolder(folder) {
    setWindowTitle(tr("Folder Settings"));
    const std::optional<std::string> text = [&] {
        try {
            return ReadRegularFile(IgnoreFilePath(folder));
        } catch (const std::exception&) {
            return std::optional<std::string>();
        }
    }();
    FIgnoreText = QString::fromUtf8(text.value_or(std::string()));
    auto* tabs = new QTabWidget(this);
    tabs->addTab(CreateIgnorePage(), tr("What not to keep"));
    tabs->addTab(CreateKeepPage(), tr("How long to keep"));
    tabs->addTab(CreateSpacePage(), tr("Space"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QFile::decodeName(folder), this);
    name->setTextFormat(Qt::PlainText);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(name);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    SizeLimitChk->setChecked(options.Capture.MaxFileBytes != 0);
    if (options.Capture.MaxFileBytes != 0)
        SizeLimitSpin->setValue(static_cast<int>(options.Capture.MaxFileBytes / KMegabyte));
    OnlyChangedChk->setChecked(options.Capture.OnlyChanged);
    NetworkCheckSpin->setValue(options.NetworkCheckS);
    (options.Keep.Thin ? ThinRadio : KeepEveryRadio)->setChecked(true);
    AllDaysSpin->setValue(options.Keep.AllDays);
    DailyDaysSpin->setValue(options.Keep.DailyDays);
    MaxSizeChk->setChecked(options.Keep.MaxBytes != 0);
    if (options.Keep.MaxBytes != 0)
        MaxSizeSpin->setValue(static_cast<int>(options.Keep.MaxBytes / (1000 * KMegabyte)));
    IgnoreEditChange();
    UpdateEnabled();
    Measure();
}

TFolderSettingsDlg::~TFolderSettingsDlg() {
    // Every worker is told to stop before the first is joined, so they wind down at the same time
    // instead of one after the other. Joining here, while the dialog is still whole, matters
    // because the workers post their results to it; results still queued are dropped when the
    // QObject goes.
    for (std::jthread& worker : FWorkers)
        worker.request_stop();
    FWorkers.clear(); // joins
}

QWidget* TFolderSettingsDlg::CreateIgnorePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* intro = new QLabel(tr("Files and folders that match a line are not kept, as in a "
                                ".gitignore file; the lines apply to this folder and below:"),
                             page);
    intro->setWordWrap(true);
    IgnoreEdit = new QPlainTextEdit(FIgnoreText, page);
    IgnoreEdit->setObjectName(QStringLiteral("IgnoreEdit"));
    IgnoreEdit->setAccessibleName(tr("Patterns of files not to keep"));
    intro->setBuddy(IgnoreEdit);
    connect(IgnoreEdit, &QPlainTextEdit::textChanged, this, &TFolderSettingsDlg::IgnoreEditChange);
    layout->addWidget(intro);
    layout->addWidget(IgnoreEdit);
    auto* common = new QGroupBox(tr("Common choices"), page);
    auto* commonLayout = new QVBoxLayout(common);
    for (std::size_t i = 0; i < Choices().size(); ++i) {
        const TChoice& choice = Choices()[i];
        QStringList lines;
        for (const char* line : choice.Lines)
            lines << QLatin1String(line);
        auto* check = new QCheckBox(
            QStringLiteral("%1 (%2)").arg(tr(choice.Caption), lines.join(QStringLiteral(", "))),
            common);
        check->setAccessibleName(tr(choice.Caption));
        connect(check, &QCheckBox::clicked, this, [this, i] { ChoiceCheckClick(i); });
        ChoiceChecks.push_back(check);
        commonLayout->addWidget(check);
    }
    layout->addWidget(common);
    auto* size = new QHBoxLayout;
    SizeLimitChk = new QCheckBox(tr("Do not keep files larger than"), page);
    SizeLimitSpin = new QSpinBox(page);
    SizeLimitSpin->setRange(1, 1000000);
    SizeLimitSpin->setValue(100);
    SizeLimitSpin->setSuffix(tr(" MB"));
    SizeLimitSpin->setAccessibleName(tr("Largest file to keep, in megabytes"));
    connect(SizeLimitChk, &QCheckBox::toggled, this, &TFolderSettingsDlg::UpdateEnabled);
    size->addWidget(SizeLimitChk);
    size->addWidget(SizeLimitSpin);
    size->addStretch();
    layout->addLayout(size);
    OnlyChangedChk = new QCheckBox(tr("Keep a revision only when the &content changed"), page);
    OnlyChangedChk->setToolTip(tr("A file saved again with the same bytes keeps no new revision."));
    layout->addWidget(OnlyChangedChk);
    auto* network = new QHBoxLayout;
    auto* networkLbl =
        new QLabel(tr("On a &network file system, also look for changes every"), page);
    NetworkCheckSpin = new QSpinBox(page);
    NetworkCheckSpin->setObjectName(QStringLiteral("NetworkCheckSpin"));
    NetworkCheckSpin->setRange(5, 86400);
    NetworkCheckSpin->setSuffix(tr(" s"));
    NetworkCheckSpin->setAccessibleName(
        tr("On a network file system, seconds between looks for changes"));
    NetworkCheckSpin->setToolTip(
        tr("Other computers' changes to a shared folder raise no event here, so the folder is "
           "also walked at this interval."));
    networkLbl->setBuddy(NetworkCheckSpin);
    network->addWidget(networkLbl);
    network->addWidget(NetworkCheckSpin);
    network->addStretch();
    layout->addLayout(network);
    return page;
}

QWidget* TFolderSettingsDlg::CreateKeepPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // Having the same parent makes the two radio buttons exclusive, so checking one clears the
    // other without a button group.
    KeepEveryRadio = new QRadioButton(tr("&Keep every revision"), page);
    ThinRadio = new QRadioButton(tr("&Thin out old revisions"), page);
    const auto spin = [page](int low, int high, const QString& name) {
        auto* box = new QSpinBox(page);
        box->setRange(low, high);
        box->setSuffix(tr(" days"));
        box->setAccessibleName(name);
        return box;
    };
    AllDaysSpin = spin(1, 3650, tr("Keep all revisions from the last days"));
    // Starts at 2, one above the lowest "all" period, since the daily period has to reach at least
    // a day further; Options enforces that for other values.
    DailyDaysSpin = spin(2, 36500, tr("Keep one revision a day up to days"));
    auto* form = new QFormLayout;
    form->addRow(tr("All from the last"), AllDaysSpin);
    form->addRow(tr("Then one a day up to"), DailyDaysSpin);
    form->addRow(new QLabel(tr("Then one a week."), page));
    auto* limit = new QHBoxLayout;
    MaxSizeChk = new QCheckBox(tr("At most"), page);
    MaxSizeSpin = new QSpinBox(page);
    MaxSizeSpin->setRange(1, 100000);
    MaxSizeSpin->setValue(10);
    MaxSizeSpin->setSuffix(tr(" GB for this folder, the oldest going first"));
    MaxSizeSpin->setAccessibleName(tr("Largest history of this folder, in gigabytes"));
    limit->addWidget(MaxSizeChk);
    limit->addWidget(MaxSizeSpin);
    limit->addStretch();
    form->addRow(limit);
    auto* note = new QLabel(tr("The newest revision of every file always stays, and so do "
                               "recent revisions of deleted files."),
                            page);
    note->setWordWrap(true);
    // The casts give the list one common type; toggled belongs to QAbstractButton, so one
    // connection serves radio buttons and check box alike.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(KeepEveryRadio), static_cast<QAbstractButton*>(ThinRadio),
          static_cast<QAbstractButton*>(MaxSizeChk)})
        connect(button, &QAbstractButton::toggled, this, &TFolderSettingsDlg::UpdateEnabled);
    layout->addWidget(KeepEveryRadio);
    layout->addWidget(ThinRadio);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

QWidget* TFolderSettingsDlg::CreateSpacePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* caption = new QLabel(tr("The files whose histories take the most space:"), page);
    LargestList = new QTreeWidget(page);
    LargestList->setObjectName(QStringLiteral("LargestList"));
    LargestList->setAccessibleName(tr("Largest histories"));
    LargestList->setHeaderLabels({tr("File"), tr("Revisions"), tr("Size")});
    LargestList->setRootIsDecorated(false);
    // The file column takes the spare width. Without switching off the stretched last section, the
    // size column would claim a share of it.
    LargestList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    LargestList->header()->setStretchLastSection(false);
    caption->setBuddy(LargestList);
    ShowHistoryBtn = new QPushButton(tr("Show &history"), page);
    connect(ShowHistoryBtn, &QPushButton::clicked, this, &TFolderSettingsDlg::ShowHistoryBtnClick);
    connect(LargestList, &QTreeWidget::itemSelectionChanged, this,
            &TFolderSettingsDlg::UpdateEnabled);
    CleanUpBtn = new QPushButton(tr("&Clean up now..."), page);
    CleanUpLbl = new QLabel(page);
    CleanUpLbl->setWordWrap(true);
    connect(CleanUpBtn, &QPushButton::clicked, this, &TFolderSettingsDlg::CleanUpBtnClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ShowHistoryBtn);
    buttons->addStretch();
    buttons->addWidget(CleanUpBtn);
    layout->addWidget(caption);
    layout->addWidget(LargestList);
    layout->addLayout(buttons);
    layout->addWidget(CleanUpLbl);
    return page;
}

// Brings the enabled state of the controls in line with the current choices. It can be called at
// any time once the pages exist; Beside calls it when work starts and after it ends, so that
// Idle() is asked again.
void TFolderSettingsDlg::UpdateEnabled() {
    SizeLimitSpin->setEnabled(SizeLimitChk->isChecked());
    const bool thin = ThinRadio->isChecked();
    for (QWidget* control :
         {static_cast<QWidget*>(AllDaysSpin), static_cast<QWidget*>(DailyDaysSpin),
          static_cast<QWidget*>(MaxSizeChk)})
        control->setEnabled(thin);
    // Needs both: the cap is part of thinning, so a ticked "At most" has no active number while
    // every revision is kept. The tick itself is left alone and counts again when thinning is
    // chosen.
    MaxSizeSpin->setEnabled(thin && MaxSizeChk->isChecked());
    CleanUpBtn->setEnabled(thin && Idle());
    CleanUpBtn->setToolTip(thin ? QString()
                                : tr("Every revision is kept: choose \"Thin out old revisions\""));
    ShowHistoryBtn->setEnabled(!LargestList->selectedItems().isEmpty());
}

// A choice is ticked when all its lines are there; ticking adds the missing ones,
// clearing takes them all out.
void TFolderSettingsDlg::ChoiceCheckClick(std::size_t index) {
    QStringList lines = LinesOf(IgnoreEdit->toPlainText());
    // Drops the empty entries at the end so that new patterns follow the last line directly.
    // Ticking "Caches" on "*.log" plus a newline gives "*.log" and the four cache patterns, each
    // on its own line. Blank lines further up stay.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (const char* line : Choices()[index].Lines) {
        const QString text = QLatin1String(line);
        // Whole lines are compared, case included: "build" without the slash does not count as
        // "build/", so ticking adds the latter beside it.
        if (ChoiceChecks[index]->isChecked() && !lines.contains(text))
            lines << text;
        else if (!ChoiceChecks[index]->isChecked())
            lines.removeAll(text);
    }
    // Setting the text triggers IgnoreEditChange, which sets all the ticks again. That is why it
    // waits until the loop, which reads the tick of this choice, is over.
    IgnoreEdit->setPlainText(lines.isEmpty() ? QString()
                                             : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Ticks a choice only when every one of its lines is present, in any order. Deleting just "*.obj"
// clears "Build outputs" and leaves its other lines in the text.
void TFolderSettingsDlg::IgnoreEditChange() {
    const QStringList lines = LinesOf(IgnoreEdit->toPlainText());
    for (std::size_t i = 0; i < Choices().size(); ++i) {
        bool all = true;
        for (const char* line : Choices()[i].Lines)
            all &= lines.contains(QLatin1String(line));
        ChoiceChecks[i]->setChecked(all);
    }
}

TFolderOptions TFolderSettingsDlg::Options() const {
    TFolderOptions options;
    options.Capture.MaxFileBytes =
        SizeLimitChk->isChecked() ? static_cast<std::uint64_t>(SizeLimitSpin->value()) * KMegabyte
                                  : 0;
    options.Capture.OnlyChanged = OnlyChangedChk->isChecked();
    options.NetworkCheckS = NetworkCheckSpin->value();
    options.Keep.Thin = ThinRadio->isChecked();
    options.Keep.AllDays = AllDaysSpin->value();
    options.Keep.DailyDays = std::max(DailyDaysSpin->value(), AllDaysSpin->value() + 1);
    options.Keep.MaxBytes =
        MaxSizeChk->isChecked()
            ? static_cast<std::uint64_t>(MaxSizeSpin->value()) * 1000 * KMegabyte
            : 0;
    return options;
}

void TFolderSettingsDlg::SaveIgnoreFile() const {
    const QString text = IgnoreEdit->toPlainText();
    // Unchanged text is not written, so a folder without an ignore file does not get one just
    // because its settings were opened.
    if (text == FIgnoreText)
        return;
    WriteWholeFile(IgnoreFilePath(FFolder), text.toUtf8().toStdString());
}

// Runs `work` on a new thread and then `done` on the dialog's thread. `work` must keep away from
// widgets and should ask `stop` regularly, because the destructor waits for it. FBusy is changed
// on the dialog's thread alone and needs no lock.
void TFolderSettingsDlg::Beside(std::function<void(const TStop& stop)> work,
                                std::function<void()> done) {
    ++FBusy;
    UpdateEnabled();
    FWorkers.emplace_back(
        [this, work = std::move(work), done = std::move(done)](const std::stop_token& token) {
            work([&token] { return token.stop_requested(); });
            QMetaObject::invokeMethod(
                this,
                [this, done] {
                    // Lowered before done() because done() may start more work, as the clean-up
                    // does, and that raises the count again. UpdateEnabled comes last so that it
                    // sees the final count.
                    --FBusy;
                    done();
                    UpdateEnabled();
                },
                Qt::QueuedConnection);
        });
}

void TFolderSettingsDlg::Measure() {
    // Shared by both steps: the worker fills it, and the second step reads it only after the
    // worker has finished writing. The folder is copied for the same reason, to keep the thread
    // off the dialog's fields.
    auto usage = std::make_shared<THistoryUsage>();
    Beside([usage, folder = FFolder.toStdString()](
               const TStop& stop) { *usage = MeasureHistory(folder, 10, stop); },
           [this, usage] {
               // Cleared only now, so the old rows stay visible while a new measurement runs. The
               // selection goes with them, and the UpdateEnabled that follows in Beside turns
               // "Show history" off.
               LargestList->clear();
               const QLocale locale;
               for (const THistoryUsage::TFileHistory& file : usage->Largest) {
                   auto* item = new QTreeWidgetItem(LargestList);
                   const QString path = QFile::decodeName(file.Path.c_str());
                   // Shown from the folder down; the whole path in the tooltip.
                   const QString folder = QFile::decodeName(FFolder);
                   // The slash is part of the test so that "/srv/docs-old/x" is not taken to lie
                   // in "/srv/docs". For "/srv/docs/a/b.txt" the folder has 9 characters, and the
                   // text from position 10 on is "a/b.txt".
                   item->setText(0, path.startsWith(folder + QLatin1Char('/'))
                                        ? path.mid(folder.size() + 1)
                                        : path);
                   item->setToolTip(0, path);
                   // ShowHistoryBtnClick needs the whole path, which the shortened text in the
                   // first column no longer gives.
                   item->setData(0, Qt::UserRole, path);
                   item->setText(1, locale.toString(static_cast<qulonglong>(file.Revisions)));
                   item->setText(2, SizeText(file.Bytes));
                   item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
                   item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
               }
           });
}

void TFolderSettingsDlg::ShowHistoryBtnClick() {
    const QList<QTreeWidgetItem*> selected = LargestList->selectedItems();
    if (!selected.isEmpty())
        TShell::ShowHistory(selected.front()->data(0, Qt::UserRole).toString());
}

// The clean-up the rule shown would make, planned beside the window and made only
// once the user has seen what it removes.
void TFolderSettingsDlg::CleanUpBtnClick() {
    auto plan = std::make_shared<TThinPlan>();
    const TKeepRule rule = Options().Keep;
    CleanUpLbl->setText(tr("Looking for revisions to remove..."));
    Beside(
        [plan, rule, folder = FFolder.toStdString()](const TStop& stop) {
            *plan = PlanThinning(folder, rule, std::time(nullptr), true, stop);
        },
        [this, plan] {
            const int count = static_cast<int>(plan->Remove.size());
            const int pinned = static_cast<int>(plan->KeptPinned);
            QString pins =
                pinned == 0 ? QString()
                            : QLatin1Char(' ') + tr("%n pinned revision(s) stay.", nullptr, pinned);
            for (const std::string& history : plan->DamagedPins)
                pins += QLatin1Char(' ') + QString::fromStdString(DamagedPinsText(history));
            if (count == 0) {
                CleanUpLbl->setText(tr("Nothing to remove.") + pins);
                return;
            }
            const QString what =
                tr("%n revision(s), %1", nullptr, count).arg(SizeText(plan->Bytes));
            if (TMessageBox::Show(
                    this, QMessageBox::Question, TApplication::Title(),
                    tr("Delete %1 for good? They do not go to the Trash.").arg(what) + pins,
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
                CleanUpLbl->clear();
                return;
            }
            Beside([plan](const TStop& stop) { ApplyThinning(*plan, stop); },
                   [this, what] {
                       CleanUpLbl->setText(tr("Removed %1.").arg(what));
                       Measure();
                   });
        });
}

} // namespace tarnel
