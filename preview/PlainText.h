#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

namespace tarnel {

// The text of a plain file: a byte-order mark decides when there is one, valid UTF-8
// reads as UTF-8, anything else as Windows-1252. CR LF, LF and CR all end a line.
QString DecodePlainText(const QByteArray& bytes);

// The same lines (each without its line end) of the regular file open at fd, read a
// piece at a time from its start: a large file costs its longest line in memory, not
// its size. `line` returns false to stop early. EInOutError when it cannot be read.
void ReadPlainLines(int fd, const std::function<bool(QStringView line)>& line);

// The bytes without a UTF-8 sequence that a cut left unfinished at their end.
QByteArray CutAtCharacter(QByteArray bytes);

// Text layout slows down badly on enormous paragraphs: past this length a line is
// shown as several, broken at its next blank (and at twice the length in any case).
inline constexpr qsizetype KLongestLine = 8192;
QString BreakLongLines(const QString& text);

} // namespace tarnel
