#pragma once

#include <QFrame>
#include <QPointer>
#include <QTextDocument>

#include <cstdint>

class QTextEdit;

namespace tarnel {

// Shows a text file read-only: an RTF document formatted, anything else as plain
// text. Long lines wrap; only the vertical scroll bar is used.
class TRichEditFrame : public QFrame {
    Q_OBJECT

public:
    // A very large file shows its beginning and says how much is left out.
    static constexpr std::int64_t KMaxBytes = std::int64_t{8} << 20;

    explicit TRichEditFrame(QWidget* parent = nullptr);

    // Replaces the content by the file's; throws std::runtime_error with
    // "Cannot open file ..." or "Failed to Load Stream", leaving the content as it was.
    void LoadFile(const QString& path);

    QTextEdit* RichEdit = nullptr;

private:
    QPointer<QTextDocument> FDocument;
};

} // namespace tarnel
