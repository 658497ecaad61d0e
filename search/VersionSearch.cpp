#include "search/VersionSearch.h"

#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "preview/PlainText.h"
#include "preview/RtfReader.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextDocument>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarnel {

namespace {

constexpr qsizetype KBinaryProbe = 8192;

bool HasByteOrderMark(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
           bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4));
}

std::string ErrorText(int error) {
    PCRE2_UCHAR16 text[256];
    const int length = pcre2_get_error_message_16(error, text, std::size(text));
    return length > 0
               ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length).toStdString()
               : std::to_string(error);
}

} // namespace

// A compiled pattern over UTF-16 text, as QString holds it.
class TTextMatcher::TRegex {
public:
    explicit TRegex(const TSearchPattern& pattern) {
        QString text = pattern.Regex ? pattern.Text : QRegularExpression::escape(pattern.Text);
        if (pattern.Word)
            text = QStringLiteral("(?<!\\w)(?:%1)(?!\\w)").arg(text);
        int error = 0;
        PCRE2_SIZE offset = 0;
        const std::uint32_t options =
            PCRE2_UTF | PCRE2_UCP | (pattern.IgnoreCase ? PCRE2_CASELESS : 0);
        FCode = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(text.utf16()),
                                 static_cast<PCRE2_SIZE>(text.size()), options, &error, &offset,
                                 nullptr);
        if (FCode == nullptr)
            throw ESearchPattern(ErrorText(error) + " (at " + std::to_string(offset) + ")");
        pcre2_jit_compile_16(FCode, PCRE2_JIT_COMPLETE); // else it is interpreted
    }
    ~TRegex() { pcre2_code_free_16(FCode); }
    TRegex(const TRegex&) = delete;
    TRegex& operator=(const TRegex&) = delete;

    // Where the first match at or after `from` ends (its start in `start`); -1 for none.
    qsizetype Find(QStringView text, qsizetype from, qsizetype& start) const {
        // One match block for each thread: matching allocates nothing.
        struct TData {
            pcre2_match_data_16* Data = pcre2_match_data_create_16(1, nullptr);
            ~TData() { pcre2_match_data_free_16(Data); }
        };
        thread_local const TData data;
        const int result = pcre2_match_16(FCode, reinterpret_cast<PCRE2_SPTR16>(text.utf16()),
                                          static_cast<PCRE2_SIZE>(text.size()),
                                          static_cast<PCRE2_SIZE>(from), 0, data.Data, nullptr);
        if (result >= 0) {
            const PCRE2_SIZE* range = pcre2_get_ovector_pointer_16(data.Data);
            start = static_cast<qsizetype>(range[0]);
            return static_cast<qsizetype>(range[1]);
        }
        // A lone surrogate is no text the pattern can match.
        if (result == PCRE2_ERROR_NOMATCH ||
            (result <= PCRE2_ERROR_UTF16_ERR1 && result >= PCRE2_ERROR_UTF16_ERR3))
            return -1;
        throw ESearchLimit(QCoreApplication::translate(
                               "TTextMatcher", "the regular expression takes too long on this text "
                                               "(%1); make it simpler")
                               .arg(QString::fromStdString(ErrorText(result)))
                               .toStdString());
    }

private:
    pcre2_code_16* FCode = nullptr;
};

TTextMatcher::TTextMatcher(const TSearchPattern& pattern)
    : FLiteral(!pattern.Regex && !pattern.Word),
      FMatcher(pattern.Text, pattern.IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive),
      FRegex(FLiteral ? nullptr : std::make_shared<const TRegex>(pattern)) {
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
    qsizetype start = 0;
    return FRegex->Find(line, 0, start) >= 0;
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
    qsizetype start = 0;
    for (qsizetype from = 0, end;
         from <= text.size() && (end = FRegex->Find(text, from, start)) >= 0; ++count) {
        // After an empty match the next starts one character on, never inside a pair.
        from = end > start ? end : end + 1;
        if (from < text.size() && text[from].isLowSurrogate())
            ++from;
    }
    return count;
}

std::optional<QString> VersionText(const std::string& path, bool asText) {
    const std::optional<std::string> content = ReadRegularFile(path);
    if (!content)
        throw std::runtime_error(path + ": no such file");
    return TextOf(QByteArray::fromStdString(*content), asText);
}

bool ForEachVersionLine(const std::string& path, bool asText,
                        const std::function<bool(qsizetype, QStringView)>& line) {
    const TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!file || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error(path + ": no such file");
    QByteArray head(KBinaryProbe, Qt::Uninitialized);
    const ssize_t got = ::pread(file.Get(), head.data(), static_cast<std::size_t>(head.size()), 0);
    head.truncate(std::max<ssize_t>(got, 0));
    qsizetype number = 0;
    if (TRtfReader::LooksLikeRtf(head)) {
        const std::optional<QString> text = VersionText(path, asText);
        if (!text)
            return false;
        for (const QStringView each : QStringView(*text).tokenize(QLatin1Char('\n')))
            if (!line(++number, each))
                break;
        return true;
    }
    if (!asText && !HasByteOrderMark(head) && head.contains('\0'))
        return false;
    ReadPlainLines(file.Get(), [&](QStringView each) { return line(++number, each); });
    return true;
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
            } catch (const ESearchLimit&) {
                found[i] = 1; // it may hold it: never hidden for that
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
