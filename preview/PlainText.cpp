#include "preview/PlainText.h"

#include "preview/CodePage.h"

#include "platform/IOError.h"

#include <QStringDecoder>

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace tarnel {

namespace {

QString Decode(QByteArrayView bytes, QStringConverter::Encoding encoding) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

bool IsValidUtf8(QByteArrayView bytes) {
    // Stateless makes an incomplete sequence at the end count as an error instead of being held
    // back for a next piece.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The conversion runs when the result is turned into a QString, so hasError() means something
    // after this line and not before.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

constexpr qsizetype KPiece = 1 << 20;

// Up to `size` bytes of the file from `offset`; EInOutError when it cannot be read.
QByteArray ReadPiece(int fd, off_t offset, qsizetype size) {
    QByteArray piece(size, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n =
            ::pread(fd, piece.data() + got, static_cast<std::size_t>(size - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowLastError();
        if (n == 0)
            break;
        got += n;
    }
    piece.truncate(got);
    return piece;
}

// Whether the file from `offset` on is valid UTF-8, a piece at a time; a sequence a
// piece cuts goes with the next.
bool IsValidUtf8File(int fd, off_t offset) {
    QByteArray carry;
    for (;;) {
        const QByteArray piece = ReadPiece(fd, offset, KPiece);
        offset += piece.size();
        QByteArray bytes = carry + piece;
        if (piece.isEmpty())
            return bytes.isEmpty();
        const QByteArray whole = CutAtCharacter(bytes);
        if (!IsValidUtf8(whole))
            return false;
        carry = bytes.mid(whole.size());
        if (carry.size() > 4)
            return false;
    }
}

// Splits decoded text into lines at CR LF, LF and CR, as DecodePlainText does, keeping
// the line that has not ended yet for the next piece.
class TLineSplitter {
public:
    explicit TLineSplitter(const std::function<bool(QStringView)>& line) : FLine(line) {}
    // False once the reader said to stop.
    bool Add(QStringView text) {
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('\n') && FAfterCr && i == 0 && FCarry.isEmpty()) {
                FAfterCr = false;
                start = 1;
                continue;
            }
            FAfterCr = false;
            if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                continue;
            if (!Emit(text.sliced(start, i - start)))
                return false;
            if (c == QLatin1Char('\r')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                    ++i;
                else if (i + 1 == text.size())
                    FAfterCr = true; // its LF may start the next piece
            }
            start = i + 1;
        }
        FCarry += text.sliced(start);
        return true;
    }
    // The last line, ended or not (an empty one after a final line end), as split does.
    void Finish() { Emit({}); }

private:
    bool Emit(QStringView rest) {
        if (FCarry.isEmpty())
            return FLine(rest);
        FCarry += rest;
        const bool more = FLine(FCarry);
        FCarry.clear();
        return more;
    }

    const std::function<bool(QStringView)>& FLine;
    QString FCarry;
    bool FAfterCr = false;
};

} // namespace

QString DecodePlainText(const QByteArray& bytes) {
    const QByteArrayView view(bytes);
    // The UTF-32 LE mark must be tested before the UTF-16 LE one, which is its first two bytes.
    // Each branch takes its mark off before decoding.
    QString text;
    if (view.startsWith("\xEF\xBB\xBF"))
        text = Decode(view.sliced(3), QStringConverter::Utf8);
    else if (view.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)))
        text = Decode(view.sliced(4), QStringConverter::Utf32LE);
    else if (view.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        text = Decode(view.sliced(4), QStringConverter::Utf32BE);
    else if (view.startsWith("\xFF\xFE"))
        text = Decode(view.sliced(2), QStringConverter::Utf16LE);
    else if (view.startsWith("\xFE\xFF"))
        text = Decode(view.sliced(2), QStringConverter::Utf16BE);
    else if (IsValidUtf8(view))
        text = Decode(view, QStringConverter::Utf8);
    else
        text = TCodePages().Decode(bytes, 1252);
    // The pair goes first; otherwise CR LF would become two line ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void ReadPlainLines(int fd, const std::function<bool(QStringView line)>& line) {
    const QByteArray head = ReadPiece(fd, 0, 4);
    const QByteArrayView view(head);
    std::optional<QStringConverter::Encoding> encoding;
    off_t offset = 0;
    const struct {
        QByteArrayView Mark;
        QStringConverter::Encoding Encoding;
    } marks[] = {{"\xEF\xBB\xBF", QStringConverter::Utf8},
                 {QByteArrayView("\xFF\xFE\0\0", 4), QStringConverter::Utf32LE},
                 {QByteArrayView("\0\0\xFE\xFF", 4), QStringConverter::Utf32BE},
                 {"\xFF\xFE", QStringConverter::Utf16LE},
                 {"\xFE\xFF", QStringConverter::Utf16BE}};
    for (const auto& mark : marks)
        if (view.startsWith(mark.Mark)) {
            encoding = mark.Encoding;
            offset = mark.Mark.size();
            break;
        }
    if (!encoding && IsValidUtf8File(fd, 0))
        encoding = QStringConverter::Utf8;
    std::optional<QStringDecoder> decoder;
    if (encoding)
        decoder.emplace(*encoding);
    TCodePages pages;
    TLineSplitter splitter(line);
    const off_t start = offset;
    for (;;) {
        const QByteArray piece = ReadPiece(fd, offset, KPiece);
        if (piece.isEmpty())
            break;
        offset += piece.size();
        const QString text = decoder ? decoder->decode(piece) : pages.Decode(piece, 1252);
        if (!splitter.Add(text))
            return;
    }
    // Bytes left over from a last UTF-16 or UTF-32 unit read as one unknown character,
    // as the whole text decodes them.
    const int unit =
        encoding == QStringConverter::Utf16LE || encoding == QStringConverter::Utf16BE   ? 2
        : encoding == QStringConverter::Utf32LE || encoding == QStringConverter::Utf32BE ? 4
                                                                                         : 1;
    if ((offset - start) % unit != 0 && !splitter.Add(QString(QChar::ReplacementCharacter)))
        return;
    splitter.Finish();
}

QByteArray CutAtCharacter(QByteArray bytes) {
    const qsizetype end = bytes.size();
    qsizetype back = 0;
    while (back < 4 && end - back > 0 &&
           (static_cast<unsigned char>(bytes[end - back - 1]) & 0xC0) == 0x80)
        ++back;
    if (end - back > 0 && static_cast<unsigned char>(bytes[end - back - 1]) >= 0xC0)
        bytes.truncate(end - back - 1);
    return bytes;
}

QString BreakLongLines(const QString& text) {
    QString out;
    // Breaks lie at least KLongestLine apart, so this leaves room for all of them.
    out.reserve(text.size() + text.size() / KLongestLine);
    // A position in `out`, not in `text`: the added breaks shift the two against each other.
    qsizetype lineStart = 0;
    for (const QChar c : text) {
        out += c;
        if (c == QLatin1Char('\n')) {
            lineStart = out.size();
        } else if (out.size() - lineStart >= KLongestLine &&
                   (c.isSpace() || out.size() - lineStart >= 2 * KLongestLine)) {
            // The blank stays at the end of the broken line. A line of 20000 characters without a
            // blank is broken after 16384.
            out += QLatin1Char('\n');
            lineStart = out.size();
        }
    }
    return out;
}

} // namespace tarnel
