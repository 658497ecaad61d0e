#include "historyview/VersionFilter.h"

#include "search/VersionSearch.h"

#include <QLineEdit>

namespace tarnel::view {

TVersionFilter::TVersionFilter(QWidget* parent) : QObject(parent) {
    SearchEdit = new QLineEdit(parent);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(tr("Only versions containing..."));
    SearchEdit->setAccessibleName(tr("Only versions containing"));
    SearchEdit->setClearButtonEnabled(true);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TVersionFilter::Search);
}

TVersionFilter::~TVersionFilter() = default; // the worker is stopped and joined

void TVersionFilter::SetVersions(std::vector<std::string> paths) {
    FPaths = std::move(paths);
    Search();
}

QString TVersionFilter::Text() const {
    return SearchEdit->text();
}

void TVersionFilter::Search() {
    const quint64 generation = ++FGeneration;
    FWorker = {}; // the search under way stops at its next version
    const QString text = SearchEdit->text();
    if (text.isEmpty()) {
        emit Found(std::nullopt);
        return;
    }
    FWorker = std::jthread([this, generation, text, paths = FPaths](const std::stop_token& stop) {
        const TTextMatcher matcher({text, false, true, false});
        const std::optional<std::vector<std::size_t>> indexes =
            FilesContaining(paths, matcher, [&stop] { return stop.stop_requested(); });
        if (!indexes || stop.stop_requested())
            return;
        std::set<int> found;
        for (const std::size_t index : *indexes)
            found.insert(static_cast<int>(index));
        QMetaObject::invokeMethod(
            this,
            [this, generation, found] {
                if (generation == FGeneration)
                    emit Found(found);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tarnel::view
