#include "historyview/RichEditFrm.h"

#include "platform/IOError.h"
#include "platform/PathText.h"
#include "preview/PlainText.h"
#include "preview/RtfReader.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace tarnel {

namespace {

void AppendNotShown(QTextDocument& document, std::int64_t bytes) {
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(
        TRichEditFrame::tr("(The rest of the file, %1 bytes, is not shown.)").arg(bytes));
}

} // namespace

TRichEditFrame::TRichEditFrame(QWidget* parent) : QFrame(parent) {
    resize(320, 240);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    RichEdit = new QTextEdit(this);
    RichEdit->setReadOnly(true);
    RichEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RichEdit->setAccessibleName(tr("Text preview"));
    setFocusProxy(RichEdit);
    layout->addWidget(RichEdit);
}

void TRichEditFrame::LoadFile(const QString& path) {
    QFile file;
    if (!OpenForReading(file, path))
        throw std::runtime_error(tr("Cannot open file \"%1\". %2")
                                     .arg(path, QString::fromStdString(EInOutError::TextFor(errno)))
                                     .toStdString());
    const QByteArray bytes = file.read(KMaxBytes);
    const std::int64_t size = file.size();
    if (bytes.size() < std::min(size, KMaxBytes))
        throw std::runtime_error(tr("Failed to Load Stream").toStdString());
    file.close();
    const bool cut = size > bytes.size();

    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(RichEdit->font());
    std::int64_t shown = bytes.size();
    if (!TRtfReader::Read(bytes, *document).Ok) {
        const QByteArray text = cut ? CutAtCharacter(bytes) : bytes;
        shown = text.size();
        document->setPlainText(BreakLongLines(DecodePlainText(text)));
    }
    const std::int64_t left = size - shown;
    if (cut)
        AppendNotShown(*document, left);
    // The edit frees its own first document; the ones we give it are our children,
    // freed when replaced or after the edit when the frame goes.
    document->setParent(this);
    RichEdit->setDocument(document.get());
    delete FDocument;
    FDocument = document.release();
}

} // namespace tarnel
