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
    const QString text = SearchEdit->text();
    if (text.isEmpty()) {
        FSearch.Cancel(); // the search under way stops at its next version
        emit Found(std::nullopt);
        return;
    }
    using TFound = std::optional<std::set<int>>;
    FSearch.Start<TFound>(
        [text, paths = FPaths](const TBackground::TStale& stale) -> TFound {
            const TTextMatcher matcher({text, false, true, false});
            const std::optional<std::vector<std::size_t>> indexes =
                FilesContaining(paths, matcher, stale);
            if (!indexes)
                return std::nullopt;
            std::set<int> found;
            for (const std::size_t index : *indexes)
                found.insert(static_cast<int>(index));
            return found;
        },
        [this](TFound found) {
            if (found)
                emit Found(found);
        });
}

} // namespace tarnel::view
