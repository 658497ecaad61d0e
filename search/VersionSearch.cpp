#include "search/VersionSearch.h"

#include "platform/FileOps.h"
#include "preview/PlainText.h"
#include "preview/RtfReader.h"

#include <QTextDocument>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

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
    // In any letter case, only k and s have letters outside ASCII that fold to them
    // (the Kelvin sign, the long s): without them the bytes still tell.
    const auto foldsFromAfar = [](QChar c) {
        return c.toLower() == QLatin1Char('k') || c.toLower() == QLatin1Char('s');
    };
    if (FLiteral && !pattern.Text.isEmpty() &&
        std::all_of(pattern.Text.begin(), pattern.Text.end(), ascii) &&
        (!pattern.IgnoreCase ||
         std::none_of(pattern.Text.begin(), pattern.Text.end(), foldsFromAfar))) {
        FAsciiBytes = pattern.Text.toStdString();
        FAnyCase = pattern.IgnoreCase;
    }
}

bool TTextMatcher::MayMatch(std::string_view bytes) const {
    if (!FAsciiBytes)
        return true;
    const QByteArray head = QByteArray::fromRawData(
        bytes.data(), static_cast<qsizetype>(std::min<std::size_t>(bytes.size(), 64)));
    if (HasByteOrderMark(head) || TRtfReader::LooksLikeRtf(head))
        return true;
    if (!FAnyCase)
        return bytes.find(*FAsciiBytes) != std::string_view::npos;
    const auto lower = [](char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    const std::boyer_moore_horspool_searcher searcher(
        FAsciiBytes->begin(), FAsciiBytes->end(),
        [lower](char c) { return std::hash<char>()(lower(c)); },
        [lower](char a, char b) { return lower(a) == lower(b); });
    return std::search(bytes.begin(), bytes.end(), searcher) != bytes.end();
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

bool ForEachOnThreads(std::size_t count, const std::function<void(std::size_t)>& each,
                      const std::function<bool()>& stop) {
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> stopped = false;
    const auto work = [&] {
        for (std::size_t i; !stopped && (i = next.fetch_add(1)) < count;) {
            if (stop && stop()) {
                stopped = true;
                return;
            }
            each(i);
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back(work);
        work();
    }
    return !stopped;
}

std::optional<std::vector<std::size_t>> FilesContaining(const std::vector<std::string>& paths,
                                                        const TTextMatcher& matcher,
                                                        const std::function<bool()>& stop) {
    std::vector<char> found(paths.size(), 0);
    const bool done = ForEachOnThreads(
        paths.size(),
        [&](std::size_t i) {
            try {
                const std::optional<std::string> bytes = ReadRegularFile(paths[i]);
                if (!bytes || !matcher.MayMatch(*bytes))
                    return;
                const std::optional<QString> text = TextOf(
                    QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size())));
                found[i] = text && matcher.Matches(*text) ? 1 : 0;
            } catch (const std::exception&) {
                // Gone or unreadable: it holds nothing.
            }
        },
        stop);
    if (!done)
        return std::nullopt;
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i] != 0)
            indexes.push_back(i);
    return indexes;
}

} // namespace tarnel
