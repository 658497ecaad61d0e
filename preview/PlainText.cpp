/*
 * Decodes a plain file's bytes to text with uniform line feeds, and prepares text for cutting and
 * layout. DecodePlainText chooses the encoding by mark, then by a trial as UTF-8, and falls back
 * to TCodePages with page 1252, so any input gives some text.
 */
#include "preview/PlainText.h"

#include "preview/CodePage.h"

#include <QStringDecoder>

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
