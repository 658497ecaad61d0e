#pragma once

#include "platform/Background.h"

#include <QObject>
#include <QString>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QLineEdit;
class QWidget;

namespace tarnel::view {

// The field that keeps only the versions whose text contains what is typed: each
// version is searched off the main thread, as the previews read it, and the next
// keystroke cancels a search under way.
class TVersionFilter : public QObject {
    Q_OBJECT

public:
    explicit TVersionFilter(QWidget* parent);
    ~TVersionFilter() override;

    QLineEdit* SearchEdit = nullptr;
    // The versions to search, by their data numbers' order; a new set searches again.
    void SetVersions(std::vector<std::string> paths);
    QString Text() const;

signals:
    // The data numbers of the versions that contain the text; none: show them all.
    void Found(const std::optional<std::set<int>>& numbers);

private:
    void Search();

    std::vector<std::string> FPaths;
    TBackground FSearch{this};
};

} // namespace tarnel::view
