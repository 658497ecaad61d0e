#include "search/VersionSearch.h"

#include "platform/FileOps.h"
#include "preview/PlainText.h"
#include "preview/RtfReader.h"

#include <QTextDocument>

#include <algorithm>

namespace tarnel {

namespace {

constexpr qsizetype KBinaryProbe = 8192;

bool HasByteOrderMark(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
           bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4));
}

QRegularExpression Compiled(const TSearchPattern& pattern) {
    QString text = pattern.Regex ? pattern.Text : QRegularExpression::escape(pattern.Text);
    if (pattern.Word)
        text = QStringLiteral("(?<!\\w)(?:%1)(?!\\w)").arg(text);
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (pattern.IgnoreCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression regex(text, options);
    if (!regex.isValid())
        throw ESearchPattern(regex.errorString().toStdString());
    regex.optimize();
    return regex;
}

} // namespace

TTextMatcher::TTextMatcher(const TSearchPattern& pattern)
    : FLiteral(!pattern.Regex && !pattern.Word),
      FMatcher(pattern.Text, pattern.IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive),
      FRegex(FLiteral ? QRegularExpression() : Compiled(pattern)) {
    const auto ascii = [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x80; };
    if (FLiteral && !pattern.IgnoreCase && !pattern.Text.isEmpty() &&
        std::all_of(pattern.Text.begin(), pattern.Text.end(), ascii))
        FAsciiBytes = pattern.Text.toStdString();
}

bool TTextMatcher::MayMatch(std::string_view bytes) const {
    if (!FAsciiBytes)
        return true;
    const QByteArray head = QByteArray::fromRawData(
        bytes.data(), static_cast<qsizetype>(std::min<std::size_t>(bytes.size(), 64)));
    if (HasByteOrderMark(head) || TRtfReader::LooksLikeRtf(head))
        return true;
    return std::string_view(bytes).find(*FAsciiBytes) != std::string_view::npos;
}

bool TTextMatcher::Matches(QStringView line) const {
    if (FLiteral)
        return FMatcher.indexIn(line) >= 0;
    return FRegex.match(line).hasMatch();
}

qsizetype TTextMatcher::Count(QStringView text) const {
    qsizetype count = 0;
    if (FLiteral) {
        const qsizetype length = std::max<qsizetype>(1, FMatcher.pattern().size());
        for (qsizetype at = FMatcher.indexIn(text); at >= 0;
             at = FMatcher.indexIn(text, at + length))
            ++count;
        return count;
    }
    for (auto it = FRegex.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

std::optional<QString> VersionText(const std::string& path, bool asText) {
    const std::optional<std::string> content = ReadRegularFile(path);
    if (!content)
        throw std::runtime_error(path + ": no such file");
    return TextOf(QByteArray::fromStdString(*content), asText);
}

std::optional<QString> TextOf(const QByteArray& bytes, bool asText) {
    if (TRtfReader::LooksLikeRtf(bytes)) {
        QTextDocument document;
        if (TRtfReader::Read(bytes, document).Ok)
            return document.toPlainText();
    }
    if (!asText && !HasByteOrderMark(bytes) && bytes.left(KBinaryProbe).contains('\0'))
        return std::nullopt;
    return DecodePlainText(bytes);
}

} // namespace tarnel
