/*
 * Turns RTF bytes into the text, formats and pictures of a QTextDocument, in two stages.
 * TRtfReader::Read checks the signature, clears the document and runs a TRtfParser, which scans
 * the input once with a stack of group states that decides how text looks and where it goes. Text
 * passes from raw bytes (FPendingBytes) through decoded characters (FPendingText) to FText and its
 * list of runs, and has to be flushed along that path before a property changes. Build inserts the
 * text only after the scan, so offsets in FText double as document positions.
 */
#include "preview/RtfReader.h"

#include "preview/CodePage.h"
#include "preview/PictureLibrary.h"
#include "preview/PlainText.h"

#include <QColor>
#include <QImage>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarnel {

namespace {

// Where the bytes of a group go: into the document, nowhere, or to the collector of a font table,
// colour table or picture.
enum class TDestination : std::uint8_t { Text, Skip, FontTable, ColourTable, Picture };
enum class TVertical : std::uint8_t { Normal, Super, Sub };
enum class TCaps : std::uint8_t { None, All, Small };

// What a group carries: the character and paragraph properties and where text goes.
struct TGroupState {
    // These defaults are the state a document starts with. "{" copies the whole struct and "}"
    // drops the copy, which is how a group's changes end with the group.
    TDestination Destination = TDestination::Text;
    // -1 means no \f has been met yet; lookups then use FDefaultFont.
    int Font = -1;
    // Font size in half points, so 24 is 12 pt.
    int HalfPoints = 24;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    bool Hidden = false;
    TVertical Vertical = TVertical::Normal;
    TCaps Caps = TCaps::None;
    // An index into FColours; 0 stands for the default colour and sets nothing.
    int Foreground = 0;
    int Background = 0;
    int UnicodeSkip = 1;
    Qt::Alignment Alignment = Qt::AlignLeft;
    int LeftIndent = 0; // twips
    int RightIndent = 0;
    int FirstIndent = 0;
};

struct TFont {
    QString Family;
    // 0 until \fcharset or \cpg gives one; text in such a font is read in the document's code
    // page.
    int CodePage = 0;
};

// The base state counts towards this, so up to 4095 nested groups are tracked; deeper ones are
// only counted and their text is dropped.
constexpr int KMaxDepth = 4096;
// A picture's data is read up to this much, and drawn at most this large a side.
constexpr qsizetype KMaxPictureBytes = qsizetype{64} << 20;
constexpr double KMaxPictureSide = 4096;
// The decoded pictures of one document may take this much memory together.
constexpr std::int64_t KMaxPicturesBytes = std::int64_t{256} << 20;

// The destinations whose content is never shown.
bool IsSkippedDestination(std::string_view word) {
    // "fldinst" is listed but a field's result is not, so a field shows its result without its
    // instruction. "nonshppict" is listed because \shppict already supplies the same picture,
    // which would otherwise appear twice. The views point at string literals, so they stay valid
    // as long as the set.
    static const std::unordered_set<std::string_view> skipped = {
        "stylesheet",   "info",         "header",      "headerl",      "headerr",
        "headerf",      "footer",       "footerl",     "footerr",      "footerf",
        "fldinst",      "object",       "objdata",     "themedata",    "colorschememapping",
        "latentstyles", "datastore",    "xmlnstbl",    "listtable",    "listoverridetable",
        "rsidtbl",      "generator",    "filetbl",     "revtbl",       "pgdsctbl",
        "footnote",     "annotation",   "atnid",       "atnauthor",    "xe",
        "tc",           "txe",          "bkmkstart",   "bkmkend",      "nonshppict",
        "shpinst",      "template",     "operator",    "author",       "title",
        "subject",      "keywords",     "comment",     "doccomm",      "company",
        "mmathPr",      "userprops",    "docvar",      "private",      "pn",
        "pntext",       "nonesttables", "protusertbl", "passwordhash", "wgrffmtfilter",
        "falt",         "panose"};
    return skipped.count(word) != 0;
}

// The character properties that decide a run's format.
struct TCharKey {
    // A property added here takes part in the defaulted comparison by itself, but it must also be
    // filled in UseCurrentFormat and applied in CharFormatFor.
    int Font, HalfPoints, Foreground, Background;
    bool Bold, Italic, Underline, Strike;
    TVertical Vertical;
    TCaps Caps;
    bool operator==(const TCharKey&) const = default;
};

// Mixes the four integers by multiply and xor, then packs the rest into separate low bits: the
// four flags in bits 0 to 3, Vertical (0 to 2) in bits 4 and 5, Caps from bit 6. Leaving a field
// out would only cause more collisions, since equality compares them all.
struct TCharKeyHash {
    std::size_t operator()(const TCharKey& k) const noexcept {
        std::size_t h = static_cast<std::size_t>(k.Font) * 1000003u;
        h = (h ^ static_cast<std::size_t>(k.HalfPoints)) * 1000003u;
        h = (h ^ static_cast<std::size_t>(k.Foreground)) * 1000003u;
        h = (h ^ static_cast<std::size_t>(k.Background)) * 1000003u;
        return h ^
               (std::size_t{k.Bold} | std::size_t{k.Italic} << 1 | std::size_t{k.Underline} << 2 |
                std::size_t{k.Strike} << 3 | static_cast<std::size_t>(k.Vertical) << 4 |
                static_cast<std::size_t>(k.Caps) << 6);
    }
};

// Holds the state of one parse and is used for a single Run. It keeps a reference to the input, so
// the byte array must outlive it.
class TRtfParser {
public:
    TRtfParser(const QByteArray& data, QTextDocument& document, std::int64_t maxCharacters)
        : FData(data), FCursor(&document), FMaxCharacters(maxCharacters) {
        FStates.reserve(64);
        // The base state lies under every group and is never popped, so State() can call back()
        // without a check.
        FStates.emplace_back();
    }

    TRtfReader::TResult Run();

private:
    TGroupState& State() { return FStates.back(); }
    const TGroupState& State() const { return FStates.back(); }
    // Compares the characters taken so far with the budget. Once true, Run stops and the methods
    // that add content do nothing.
    bool Full() const { return FCharacters >= FMaxCharacters; }

    void OpenGroup();
    void CloseGroup();
    void ControlWord();
    void ControlSymbol(char symbol);
    void Word(const char* word, bool hasParameter, int parameter);
    void FontTableWord(const char* word, int parameter);
    void ColourTableWord(const char* word, int parameter);
    using TApply = void (*)(TRtfParser&, TGroupState&, bool on, int parameter, bool hasParameter);
    using TWordTable = std::unordered_map<std::string_view, TApply>;
    static const TWordTable& WordTable();
    void TextByte(char byte);
    void HexByte(std::uint8_t byte);
    void Unicode(int value);
    void Character(QChar c);
    void PutChar(QChar c);
    void AppendText(const QString& text);
    void UseCurrentFormat();
    bool TextRun();
    void FlushBytes();
    void FlushText();
    void EndParagraph();
    QTextCharFormat CharFormatFor(const TCharKey& key) const;
    const QTextCharFormat& FormatOf(const TCharKey& key);
    void KeepBlockFormat();
    void Build();
    QTextBlockFormat BlockFormat() const;
    int CurrentCodePage() const;
    bool SkippingAlternate();
    void PictureWord(const char* word, int parameter, bool hasParameter);
    void PictureByte(char byte);
    void EndPicture();

    const QByteArray& FData;
    qsizetype FPos = 0;
    QTextCursor FCursor;
    std::int64_t FMaxCharacters;
    // Counts text characters, paragraph separators and picture placeholders alike, as each takes
    // one position in the document.
    std::int64_t FCharacters = 0;
    std::vector<TGroupState> FStates;
    int FSkippedDepth = 0; // groups opened beyond the depth limit
    bool FIgnorableNext = false;
    bool FAtGroupStart = false; // nothing read since the group's "{"
    bool FStarAtStart = false;
    // The picture being read: its kind, stated sizes and data.
    struct TPicture {
        QByteArray Format; // "png", "jpeg", or empty for the kinds not drawn here
        int Width = 0, Height = 0, GoalWidth = 0, GoalHeight = 0;
        int ScaleX = 100, ScaleY = 100;
        QByteArray Data;
        // The high hexadecimal digit waiting for its partner, or -1 when none is.
        int Nibble = -1;
    } FPicture;
    // The offset in FText of each picture's placeholder character, with the format that turns it
    // into an image.
    std::vector<std::pair<qsizetype, QTextImageFormat>> FImages;
    std::int64_t FPictureBytes = 0;
    int FAlternateLeft = 0;
    int FDocumentCodePage = 1252;
    int FDefaultFont = 0;
    std::map<int, TFont> FFonts;
    int FFontBeingRead = -1;
    QByteArray FFontName;
    std::vector<QColor> FColours;
    QColor FColourBeingRead;
    // Tells an empty colour entry, which means the default colour, from one that states black.
    bool FColourTouched = false;
    // Undecoded text bytes that share the code page in FPendingCodePage.
    QByteArray FPendingBytes;
    int FPendingCodePage = 0;
    // Decoded text that shares the format in FPendingKey and is not yet in FText.
    QString FPendingText;
    TCharKey FPendingKey{};
    struct TRun {
        qsizetype Start;
        qsizetype Length;
        TCharKey Key;
    };
    QString FText;
    // Runs are in ascending order and never overlap; the gaps between them are paragraph
    // separators and picture placeholders.
    std::vector<TRun> FRuns;
    // Paragraph indexes with their formats, in ascending order, so that Build can walk the blocks
    // once.
    std::vector<std::pair<int, QTextBlockFormat>> FBlockFormats;
    int FParagraph = 0;
    std::unordered_map<TCharKey, QTextCharFormat, TCharKeyHash> FFormats;
    // Characters since the last paragraph end, used to break up extremely long paragraphs.
    int FParagraphLength = 0;
    TCodePages FCodePages;
};

TRtfReader::TResult TRtfParser::Run() {
    // The edit block joins the many changes made by Build into one, so the document reacts once at
    // the end.
    FCursor.beginEditBlock();
    while (FPos < FData.size() && !Full()) {
        // The byte is consumed before it is handled, so the handlers find FPos just past it;
        // TextRun has to step back by one.
        const char c = FData[FPos++];
        switch (c) {
        case '{':
            OpenGroup();
            break;
        case '}':
            CloseGroup();
            break;
        case '\\':
            ControlWord();
            break;
        // Bare line breaks only wrap the RTF source and are not text. FAtGroupStart is left alone,
        // so "{", a line break and then \* still begins an ignorable group.
        case '\r':
        case '\n':
            break;
        default:
            FAtGroupStart = false;
            if (!TextRun())
                TextByte(c);
        }
    }
    // Text still waiting in the two buffers must reach FText and FRuns before Build reads them.
    FlushText();
    // The last paragraph keeps its properties without a closing \par.
    KeepBlockFormat();
    Build();
    FCursor.endEditBlock();
    return {true, FCharacters, Full()};
}

// Stores the paragraph properties now in force under the index FParagraph. RTF gives a paragraph
// the properties that hold at its end, so EndParagraph calls this on reaching \par and before it
// raises the index.
void TRtfParser::KeepBlockFormat() {
    const QTextBlockFormat format = BlockFormat();
    if (format != QTextBlockFormat())
        FBlockFormats.emplace_back(FParagraph, format);
}

// The document is made in one insertion of all the text in its most common format,
// then the other formats are laid over their ranges: far fewer operations on the
// document than one insertion for each run.
void TRtfParser::Build() {
    // Adds up the characters in each format to find the one covering the most text. With runs of A
    // 5, B 40 and A 10 characters, B has 40 against 15 for A, so all the text goes in as B and
    // only the two A runs are formatted afterwards.
    std::unordered_map<TCharKey, qsizetype, TCharKeyHash> lengths;
    for (const TRun& run : FRuns)
        lengths[run.Key] += run.Length;
    // Serves when there are no runs, as in a document holding only pictures or nothing.
    TCharKey common = FPendingKey;
    qsizetype longest = -1;
    for (const auto& [key, length] : lengths)
        if (length > longest)
            common = key, longest = length;
    FCursor.insertText(FText, FormatOf(common));
    for (const TRun& run : FRuns) {
        if (run.Key == common)
            continue;
        // Moving the position with KeepAnchor selects the run. Its offset fits the document
        // directly because Read cleared the document before the insertion.
        FCursor.setPosition(static_cast<int>(run.Start));
        FCursor.setPosition(static_cast<int>(run.Start + run.Length), QTextCursor::KeepAnchor);
        FCursor.setCharFormat(FormatOf(run.Key));
    }
    // The placeholders went in with the common format like everything else; an image format on
    // that one character makes it a picture.
    for (const auto& [position, format] : FImages) {
        FCursor.setPosition(static_cast<int>(position));
        FCursor.setPosition(static_cast<int>(position + 1), QTextCursor::KeepAnchor);
        FCursor.setCharFormat(format);
    }
    // Both the blocks and FBlockFormats run forwards, so one pass is enough however many
    // paragraphs there are.
    QTextBlock block = FCursor.document()->begin();
    int index = 0;
    for (const auto& [paragraph, format] : FBlockFormats) {
        while (index < paragraph && block.isValid()) {
            block = block.next();
            ++index;
        }
        if (!block.isValid())
            break;
        QTextCursor(block).setBlockFormat(format);
    }
}

// Builds a format on its first use and keeps it. The returned reference stays valid as more
// formats are added, since an unordered_map does not move its elements when it grows.
const QTextCharFormat& TRtfParser::FormatOf(const TCharKey& key) {
    auto known = FFormats.find(key);
    if (known == FFormats.end())
        known = FFormats.emplace(key, CharFormatFor(key)).first;
    return known->second;
}

// Plain text bytes up to the next special character, taken in one piece; false when
// the byte at hand needs the careful path.
bool TRtfParser::TextRun() {
    const TGroupState& s = State();
    if (s.Destination != TDestination::Text || FSkippedDepth > 0 || FAlternateLeft > 0)
        return false;
    // Run has already taken the first byte and found it ordinary, so the run holds at least that
    // byte and the scan always moves on.
    const qsizetype start = FPos - 1;
    qsizetype end = start;
    while (end < FData.size()) {
        const char c = FData[end];
        if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n')
            break;
        ++end;
    }
    // One buffer is decoded with one code page, so bytes waiting under another page are decoded
    // first.
    const int codePage = CurrentCodePage();
    if (!FPendingBytes.isEmpty() && codePage != FPendingCodePage)
        FlushBytes();
    FPendingCodePage = codePage;
    FPendingBytes.append(FData.constData() + start, end - start);
    FPos = end;
    return true;
}

// Pending bytes are flushed first so that they are added under the state they were read in. Beyond
// the depth limit no state is pushed; the group is counted so that CloseGroup can match its brace.
void TRtfParser::OpenGroup() {
    FlushBytes();
    if (FStates.size() >= KMaxDepth) {
        ++FSkippedDepth;
        return;
    }
    FStates.push_back(FStates.back());
    FAlternateLeft = 0;
    FAtGroupStart = true;
}

void TRtfParser::CloseGroup() {
    FlushBytes();
    // The groups beyond the limit are the innermost, so closing braces use up their count before a
    // real state is popped.
    if (FSkippedDepth > 0) {
        --FSkippedDepth;
        return;
    }
    const TDestination leaving = State().Destination;
    // Only the outermost picture group ends the picture; groups nested inside it are popped
    // further down. The state is popped before EndPicture runs, so the picture is placed by the
    // destination and hidden flag of the text around it.
    if (leaving == TDestination::Picture && FStates.size() > 1 &&
        FStates[FStates.size() - 2].Destination != TDestination::Picture) {
        FStates.pop_back();
        EndPicture();
        FAlternateLeft = 0;
        FAtGroupStart = false;
        return;
    }
    if (leaving == TDestination::FontTable) {
        // A font name normally ends at ";". This keeps one whose group closes without it.
        if (FFontBeingRead >= 0 && !FFontName.isEmpty()) {
            FFonts[FFontBeingRead].Family = QString::fromLatin1(FFontName).trimmed();
            FFontName.clear();
        }
    }
    // A surplus "}" is ignored, which keeps the base state in place.
    if (FStates.size() > 1)
        FStates.pop_back();
    FAlternateLeft = 0;
    FAtGroupStart = false;
}

void TRtfParser::ControlWord() {
    if (FPos >= FData.size())
        return;
    const char first = FData[FPos];
    // A backslash followed by a non-letter is a control symbol of exactly one character. The cast
    // matters because std::isalpha is undefined for negative values, which bytes from 0x80 up can
    // be as plain char.
    if (!std::isalpha(static_cast<unsigned char>(first))) {
        ++FPos;
        ControlSymbol(first);
        return;
    }
    char word[33];
    int length = 0;
    while (FPos < FData.size() && std::isalpha(static_cast<unsigned char>(FData[FPos]))) {
        // Letters past the 32nd are read but not stored, so a long word is cut and the scan still
        // resumes after it. The 33rd place is for the terminating zero.
        if (length < 32)
            word[length++] = FData[FPos];
        ++FPos;
    }
    word[length] = '\0';
    bool negative = false, hasParameter = false;
    long long parameter = 0;
    if (FPos < FData.size() && FData[FPos] == '-') {
        negative = true;
        ++FPos;
    }
    int digits = 0;
    while (FPos < FData.size() && std::isdigit(static_cast<unsigned char>(FData[FPos]))) {
        // Ten digits cannot overflow a long long; later ones are read and ignored. The clamp below
        // then brings the value into int, leaving out the lowest int so that the result can be
        // negated.
        if (digits++ < 10)
            parameter = parameter * 10 + (FData[FPos] - '0');
        hasParameter = true;
        ++FPos;
    }
    // One space belongs to the word as its delimiter; a second one is text. Thus "\li720 x" gives
    // the word "li", the parameter 720 and then the text "x".
    if (FPos < FData.size() && FData[FPos] == ' ')
        ++FPos;
    parameter = std::clamp(negative ? -parameter : parameter, -2147483647LL, 2147483647LL);
    Word(word, hasParameter, static_cast<int>(parameter));
}

// While an \uN's stand-in characters are due, text and \'hh are dropped.
bool TRtfParser::SkippingAlternate() {
    if (FAlternateLeft <= 0)
        return false;
    --FAlternateLeft;
    return true;
}

void TRtfParser::ControlSymbol(char symbol) {
    switch (symbol) {
    case '\'': {
        if (FPos + 2 > FData.size())
            return;
        bool ok = false;
        const int value = FData.mid(FPos, 2).toInt(&ok, 16);
        // Both digits are passed over even when they are not valid hexadecimal, so they do not
        // turn up as text.
        FPos += 2;
        // The byte joins the pending bytes without a flush, so \'82\'a0 in a Shift-JIS font is
        // decoded as the single character U+3042.
        if (ok && !SkippingAlternate())
            HexByte(static_cast<std::uint8_t>(value));
        return;
    }
    case '*':
        // Only right after "{" does it make the group an ignorable destination; met
        // later in a group it drops just the word after it.
        FIgnorableNext = true;
        FStarAtStart = FAtGroupStart;
        return;
    case '~':
        Character(QChar(0x00A0));
        return;
    case '_':
        Character(QChar(0x2011));
        return;
    case '-':
        Character(QChar(0x00AD)); // an optional hyphen: shown where a line breaks there
        return;
    case '\r':
    case '\n':
        // A backslash before a line break means the same as \par.
        EndParagraph();
        return;
    default:
        TextByte(symbol); // \\, \{, \} and the like stand for themselves
    }
}

// What each control word does outside the font and colour tables.
const TRtfParser::TWordTable& TRtfParser::WordTable() {
    // Built once, on first use, from lambdas without captures, which convert to plain function
    // pointers. A handler gets a reference to the top of FStates, so it must not push or pop a
    // state. Words not listed here have no effect and the text after them is still shown.
    static const TWordTable table = {
        {"fonttbl",
         [](TRtfParser& p, TGroupState& st, bool, int, bool) {
             // Text read so far is moved to FText before the group's destination changes, since
             // afterwards nothing in this group counts as text.
             p.FlushText();
             p.FFormats.clear();
             st.Destination = TDestination::FontTable;
         }},
        {"colortbl",
         [](TRtfParser& p, TGroupState& st, bool, int, bool) {
             p.FlushText();
             st.Destination = TDestination::ColourTable;
             p.FColours.clear();
             p.FFormats.clear();
             // Components that an entry leaves out count as 0, so each entry starts from black.
             p.FColourBeingRead = QColor(0, 0, 0);
             p.FColourTouched = false;
         }},
        {"ansicpg", [](TRtfParser& p, TGroupState&, bool, int v,
                       bool) { p.FDocumentCodePage = v > 0 ? v : 1252; }},
        {"mac", [](TRtfParser& p, TGroupState&, bool, int, bool) { p.FDocumentCodePage = 10000; }},
        {"pc", [](TRtfParser& p, TGroupState&, bool, int, bool) { p.FDocumentCodePage = 437; }},
        {"pca", [](TRtfParser& p, TGroupState&, bool, int, bool) { p.FDocumentCodePage = 850; }},
        {"deff", [](TRtfParser& p, TGroupState&, bool, int v, bool) { p.FDefaultFont = v; }},
        {"f",
         [](TRtfParser& p, TGroupState& st, bool, int v, bool) {
             p.FlushBytes();
             st.Font = v;
         }},
        {"fs", [](TRtfParser&, TGroupState& st, bool, int v,
                  bool h) { st.HalfPoints = h && v > 0 ? std::min(v, 3276) : 24; }},
        {"b", [](TRtfParser&, TGroupState& st, bool on, int, bool) { st.Bold = on; }},
        {"i", [](TRtfParser&, TGroupState& st, bool on, int, bool) { st.Italic = on; }},
        {"ul", [](TRtfParser&, TGroupState& st, bool on, int, bool) { st.Underline = on; }},
        {"uld", [](TRtfParser&, TGroupState& st, bool on, int, bool) { st.Underline = on; }},
        {"uldb", [](TRtfParser&, TGroupState& st, bool on, int, bool) { st.Underline = on; }},
        {"ulw", [](TRtfParser&, TGroupState& st, bool on, int, bool) { st.Underline = on; }},
        {"ulth", [](TRtfParser&, TGroupState& st, bool on, int, bool) { st.Underline = on; }},
        {"ulwave", [](TRtfParser&, TGroupState& st, bool on, int, bool) { st.Underline = on; }},
        {"ulnone", [](TRtfParser&, TGroupState& st, bool, int, bool) { st.Underline = false; }},
        {"strike", [](TRtfParser&, TGroupState& st, bool on, int, bool) { st.Strike = on; }},
        {"v", [](TRtfParser&, TGroupState& st, bool on, int, bool) { st.Hidden = on; }},
        {"super",
         [](TRtfParser&, TGroupState& st, bool, int, bool) { st.Vertical = TVertical::Super; }},
        {"sub",
         [](TRtfParser&, TGroupState& st, bool, int, bool) { st.Vertical = TVertical::Sub; }},
        {"nosupersub",
         [](TRtfParser&, TGroupState& st, bool, int, bool) { st.Vertical = TVertical::Normal; }},
        {"up", [](TRtfParser&, TGroupState& st, bool, int v,
                  bool h) { st.Vertical = h && v == 0 ? TVertical::Normal : TVertical::Super; }},
        {"dn", [](TRtfParser&, TGroupState& st, bool, int v,
                  bool h) { st.Vertical = h && v == 0 ? TVertical::Normal : TVertical::Sub; }},
        {"caps", [](TRtfParser&, TGroupState& st, bool on, int,
                    bool) { st.Caps = on ? TCaps::All : TCaps::None; }},
        {"scaps", [](TRtfParser&, TGroupState& st, bool on, int,
                     bool) { st.Caps = on ? TCaps::Small : TCaps::None; }},
        {"striked", [](TRtfParser&, TGroupState& st, bool on, int, bool) { st.Strike = on; }},
        {"cf", [](TRtfParser&, TGroupState& st, bool, int v, bool) { st.Foreground = v; }},
        {"cb", [](TRtfParser&, TGroupState& st, bool, int v, bool) { st.Background = v; }},
        {"highlight", [](TRtfParser&, TGroupState& st, bool, int v, bool) { st.Background = v; }},
        {"chcbpat", [](TRtfParser&, TGroupState& st, bool, int v, bool) { st.Background = v; }},
        {"plain",
         [](TRtfParser& p, TGroupState& st, bool, int, bool) {
             const TGroupState fresh;
             st.Font = p.FDefaultFont;
             st.HalfPoints = fresh.HalfPoints;
             st.Bold = st.Italic = st.Underline = st.Strike = st.Hidden = false;
             st.Vertical = TVertical::Normal;
             st.Caps = TCaps::None;
             st.Foreground = st.Background = 0;
         }},
        {"pard",
         [](TRtfParser&, TGroupState& st, bool, int, bool) {
             // The counterpart of \plain for paragraphs: alignment and indents return to their
             // defaults and character properties stay.
             st.Alignment = Qt::AlignLeft;
             st.LeftIndent = st.RightIndent = st.FirstIndent = 0;
         }},
        {"ql", [](TRtfParser&, TGroupState& st, bool, int, bool) { st.Alignment = Qt::AlignLeft; }},
        {"qr",
         [](TRtfParser&, TGroupState& st, bool, int, bool) { st.Alignment = Qt::AlignRight; }},
        {"qc",
         [](TRtfParser&, TGroupState& st, bool, int, bool) { st.Alignment = Qt::AlignHCenter; }},
        {"qj",
         [](TRtfParser&, TGroupState& st, bool, int, bool) { st.Alignment = Qt::AlignJustify; }},
        {"li", [](TRtfParser&, TGroupState& st, bool, int v, bool) { st.LeftIndent = v; }},
        {"lin", [](TRtfParser&, TGroupState& st, bool, int v, bool) { st.LeftIndent = v; }},
        {"ri", [](TRtfParser&, TGroupState& st, bool, int v, bool) { st.RightIndent = v; }},
        {"rin", [](TRtfParser&, TGroupState& st, bool, int v, bool) { st.RightIndent = v; }},
        {"fi", [](TRtfParser&, TGroupState& st, bool, int v, bool) { st.FirstIndent = v; }},
        {"uc", [](TRtfParser&, TGroupState& st, bool, int v,
                  bool) { st.UnicodeSkip = std::clamp(v, 0, 16); }},
        {"u", [](TRtfParser& p, TGroupState&, bool, int v, bool) { p.Unicode(v); }},
        {"par", [](TRtfParser& p, TGroupState&, bool, int, bool) { p.EndParagraph(); }},
        {"sect", [](TRtfParser& p, TGroupState&, bool, int, bool) { p.EndParagraph(); }},
        {"page", [](TRtfParser& p, TGroupState&, bool, int, bool) { p.EndParagraph(); }},
        {"row", [](TRtfParser& p, TGroupState&, bool, int, bool) { p.EndParagraph(); }},
        {"line",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QChar::LineSeparator); }},
        {"tab",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QLatin1Char('\t')); }},
        {"cell",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QLatin1Char('\t')); }},
        {"nestcell",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QLatin1Char('\t')); }},
        {"nestrow", [](TRtfParser& p, TGroupState&, bool, int, bool) { p.EndParagraph(); }},
        {"emdash",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QChar(0x2014)); }},
        {"endash",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QChar(0x2013)); }},
        {"bullet",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QChar(0x2022)); }},
        {"lquote",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QChar(0x2018)); }},
        {"rquote",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QChar(0x2019)); }},
        {"ldblquote",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QChar(0x201C)); }},
        {"rdblquote",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QChar(0x201D)); }},
        {"emspace",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QChar(0x2003)); }},
        {"enspace",
         [](TRtfParser& p, TGroupState&, bool, int, bool) { p.Character(QChar(0x2002)); }},
    };
    return table;
}

void TRtfParser::FontTableWord(const char* word, int parameter) {
    // Inside the font table \f names the entry that the following words and name belong to; it
    // does not select a font.
    if (std::strcmp(word, "f") == 0) {
        FFontBeingRead = parameter;
        FFontName.clear();
        FFonts[parameter];
    } else if (std::strcmp(word, "fcharset") == 0 && FFontBeingRead >= 0) {
        FFonts[FFontBeingRead].CodePage = TCodePages::CodePageOfCharset(parameter);
    } else if (std::strcmp(word, "cpg") == 0 && FFontBeingRead >= 0) {
        FFonts[FFontBeingRead].CodePage = parameter;
    }
}

void TRtfParser::ColourTableWord(const char* word, int parameter) {
    // QColor rejects components outside 0 to 255, so the value is clamped first. A word without a
    // number counts as 0.
    const int value = std::clamp(parameter, 0, 255);
    if (std::strcmp(word, "red") == 0)
        FColourBeingRead.setRed(value), FColourTouched = true;
    else if (std::strcmp(word, "green") == 0)
        FColourBeingRead.setGreen(value), FColourTouched = true;
    else if (std::strcmp(word, "blue") == 0)
        FColourBeingRead.setBlue(value), FColourTouched = true;
}

// Decides by the current destination what a control word means. The order of the checks matters:
// \bin comes first, then skipped groups, pictures, words that open a destination, the two tables
// and at last the ordinary words.
void TRtfParser::Word(const char* word, bool hasParameter, int parameter) {
    FlushBytes(); // bytes before a property change keep the old properties
    TGroupState& s = State();
    // The effect of \* lasts for one control word, so the flag is cleared as it is read.
    const bool starred = std::exchange(FIgnorableNext, false);
    const bool starIgnorable = starred && FStarAtStart;
    FAtGroupStart = false;
    if (std::strcmp(word, "bin") == 0) {
        // The bytes after \bin are raw and may contain braces or backslashes. They are jumped over
        // by count in any destination, even a skipped one, or they would upset the group nesting.
        const qsizetype length = hasParameter && parameter > 0 ? parameter : 0;
        if (s.Destination == TDestination::Picture)
            FPicture.Data += FData.mid(FPos, length);
        FPos = std::min<qsizetype>(FData.size(), FPos + length);
        return;
    }
    if (s.Destination == TDestination::Skip)
        return;
    if (starred && !starIgnorable)
        return;
    // Word's picture in its own form: shown, its stand-in for old readers is not.
    if (std::strcmp(word, "shppict") == 0)
        return;
    if (s.Destination == TDestination::Picture) {
        if (starIgnorable)
            s.Destination = TDestination::Skip;
        else
            PictureWord(word, parameter, hasParameter);
        return;
    }
    if (std::strcmp(word, "pict") == 0 && s.Destination == TDestination::Text) {
        // Pending text is moved to FText first, and the record is reset so that no size, kind or
        // half-read digit remains from an earlier picture.
        FlushText();
        s.Destination = TDestination::Picture;
        FPicture = {};
        return;
    }
    // Reached by table groups too, so {\*\panose ...} inside a font entry is skipped without
    // adding to the font's name.
    if (starIgnorable || IsSkippedDestination(word)) {
        FlushText();
        s.Destination = TDestination::Skip;
        return;
    }
    if (s.Destination == TDestination::FontTable)
        return FontTableWord(word, parameter);
    if (s.Destination == TDestination::ColourTable)
        return ColourTableWord(word, parameter);
    // For switches such as bold, \b and \b1 turn the property on and \b0 turns it off.
    const bool on = !hasParameter || parameter != 0;
    if (const auto entry = WordTable().find(word); entry != WordTable().end())
        entry->second(*this, s, on, parameter, hasParameter);
}

void TRtfParser::PictureWord(const char* word, int parameter, bool hasParameter) {
    const std::string_view w(word);
    // The ceiling of 16777216 keeps the later size arithmetic within bounds, and negative sizes
    // become 0, which EndPicture treats as not stated.
    const int value = hasParameter ? std::clamp(parameter, 0, 1 << 24) : 0;
    if (w == "pngblip")
        FPicture.Format = "png";
    else if (w == "jpegblip")
        FPicture.Format = "jpeg";
    else if (w == "picw")
        FPicture.Width = value;
    else if (w == "pich")
        FPicture.Height = value;
    else if (w == "picwgoal")
        FPicture.GoalWidth = value;
    else if (w == "pichgoal")
        FPicture.GoalHeight = value;
    else if (w == "picscalex")
        FPicture.ScaleX = value > 0 ? value : 100;
    else if (w == "picscaley")
        FPicture.ScaleY = value > 0 ? value : 100;
}

// The picture's data comes as hexadecimal digits (or after \bin as bytes).
void TRtfParser::PictureByte(char byte) {
    // Other characters, such as spaces between the digits, give -1 and are passed over.
    const int digit = byte >= '0' && byte <= '9'   ? byte - '0'
                      : byte >= 'a' && byte <= 'f' ? byte - 'a' + 10
                      : byte >= 'A' && byte <= 'F' ? byte - 'A' + 10
                                                   : -1;
    if (digit < 0 || FPicture.Data.size() >= KMaxPictureBytes)
        return;
    if (FPicture.Nibble < 0) {
        FPicture.Nibble = digit;
        return;
    }
    // Two digits make one byte: "8" waits in Nibble, then "9" completes 0x89, the first byte of a
    // PNG file.
    FPicture.Data += static_cast<char>(FPicture.Nibble << 4 | digit);
    FPicture.Nibble = -1;
}

// A PNG or JPEG picture is shown at its stated size; any other kind leaves a box of
// that size in its place.
void TRtfParser::EndPicture() {
    // CloseGroup has already popped the picture's state, so this tests the group that contains the
    // picture.
    if (State().Destination != TDestination::Text || FSkippedDepth > 0 || Full() || State().Hidden)
        return;
    // The pictures of one document share one memory budget.
    QImage image =
        FPicture.Format.isEmpty() || FPictureBytes >= KMaxPicturesBytes
            ? QImage()
            : DecodePicture(FPicture.Data, FPicture.Format,
                            {TPictureLimits().MaxSide, KMaxPicturesBytes - FPictureBytes});
    // A picture that was not decoded is a null image and adds nothing to the total.
    FPictureBytes += image.sizeInBytes();
    // Twips to pixels at 96 per inch, then the picture's own scale.
    QSizeF size(FPicture.GoalWidth / 15.0, FPicture.GoalHeight / 15.0);
    // With either goal size missing, the decoded picture's own size is used, or for a box the
    // stated \picw and \pich, at least 32 each.
    if (size.isEmpty())
        size = !image.isNull()
                   ? QSizeF(image.size())
                   : QSizeF(std::max(FPicture.Width, 32), std::max(FPicture.Height, 32));
    // For example, goals of 2880 by 1440 twips give 192 by 96 pixels, and a scale of 50 makes that
    // 96 by 48.
    size = QSizeF(size.width() * FPicture.ScaleX / 100.0, size.height() * FPicture.ScaleY / 100.0);
    // Each side is limited on its own, so a picture of 8192 by 2048 becomes 4096 by 2048 and its
    // proportions change.
    size = size.boundedTo(QSizeF(KMaxPictureSide, KMaxPictureSide)).expandedTo(QSizeF(1, 1));
    if (image.isNull()) { // a plain box, drawn at the size the format gives
        image = QImage(1, 1, QImage::Format_RGB32);
        image.fill(QColor(0xE0, 0xE0, 0xE0));
    }
    // The number of pictures so far makes the name unique within the document; the image format
    // finds its resource by this name.
    const QUrl name(QStringLiteral("tarnel-picture:%1").arg(FImages.size()));
    FCursor.document()->addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(size.width());
    format.setHeight(size.height());
    // The text before the picture must be in FText before its size is taken as the placeholder's
    // position.
    FlushText();
    FImages.emplace_back(FText.size(), format);
    FText += QChar::ObjectReplacementCharacter;
    ++FCharacters;
    ++FParagraphLength;
}

void TRtfParser::TextByte(char byte) {
    TGroupState& s = State();
    if (s.Destination == TDestination::Skip || FSkippedDepth > 0)
        return;
    if (s.Destination == TDestination::Picture)
        return PictureByte(byte);
    // An entry without components is stored as an invalid colour, which means the default. The
    // table ";\red255\green0\blue0;" thus gives an invalid entry 0 and red as entry 1.
    if (s.Destination == TDestination::ColourTable) {
        if (byte == ';') {
            FColours.push_back(FColourTouched ? FColourBeingRead : QColor());
            FColourBeingRead = QColor(0, 0, 0);
            FColourTouched = false;
        }
        return;
    }
    if (s.Destination == TDestination::FontTable) {
        if (byte == ';') {
            if (FFontBeingRead >= 0)
                FFonts[FFontBeingRead].Family = QString::fromLatin1(FFontName).trimmed();
            FFontName.clear();
        } else {
            FFontName += byte;
        }
        return;
    }
    if (SkippingAlternate())
        return;
    HexByte(static_cast<std::uint8_t>(byte));
}

// Bytes of the current code page wait until a whole run can be decoded, so that
// double-byte pages get both halves of a character together.
void TRtfParser::HexByte(std::uint8_t byte) {
    const TGroupState& s = State();
    if (s.Destination != TDestination::Text || FSkippedDepth > 0)
        return;
    const int codePage = CurrentCodePage();
    if (!FPendingBytes.isEmpty() && codePage != FPendingCodePage)
        FlushBytes();
    FPendingCodePage = codePage;
    FPendingBytes += static_cast<char>(byte);
}

void TRtfParser::FlushBytes() {
    if (FPendingBytes.isEmpty())
        return;
    // The buffer is emptied before AppendText is called, because that can come back here through
    // UseCurrentFormat or EndParagraph and FlushText; the same bytes would otherwise be added
    // twice.
    const QByteArray bytes = std::exchange(FPendingBytes, QByteArray());
    // Pure ASCII skips the code page decoder and is widened directly.
    bool ascii = true;
    for (const char b : bytes)
        ascii &= static_cast<unsigned char>(b) < 0x80;
    AppendText(ascii ? QString::fromLatin1(bytes) : FCodePages.Decode(bytes, FPendingCodePage));
}

// A run of text with the current properties; one character at a time only near the
// limits of a paragraph or of the budget.
void TRtfParser::AppendText(const QString& text) {
    const TGroupState& s = State();
    if (s.Destination != TDestination::Text || FSkippedDepth > 0 || Full() || s.Hidden)
        return;
    // Taking a run whole is possible only if it neither reaches the paragraph limit nor passes the
    // budget. With 95 of 100 characters used, a run of 10 goes through PutChar, which takes 5 and
    // drops the others.
    if (FParagraphLength + text.size() >= KLongestLine ||
        FCharacters + text.size() > FMaxCharacters) {
        for (const QChar c : text)
            PutChar(c);
        return;
    }
    UseCurrentFormat();
    FPendingText += text;
    FCharacters += text.size();
    FParagraphLength += static_cast<int>(text.size());
}

void TRtfParser::UseCurrentFormat() {
    const TGroupState& s = State();
    const TCharKey key{s.Font,   s.HalfPoints, s.Foreground, s.Background, s.Bold,
                       s.Italic, s.Underline,  s.Strike,     s.Vertical,   s.Caps};
    // Pending text has a single format, so it is stored as a run as soon as the properties differ.
    // Going by the key and not by control words keeps text in one run when a property is changed
    // and restored with no text between.
    if (!FPendingText.isEmpty() && !(key == FPendingKey))
        FlushText();
    FPendingKey = key;
}

void TRtfParser::Unicode(int value) {
    FlushBytes();
    Character(QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value)));
    FAlternateLeft = State().UnicodeSkip;
}

void TRtfParser::Character(QChar c) {
    FlushBytes(); // text bytes that came before this character go first
    PutChar(c);
}

void TRtfParser::PutChar(QChar c) {
    const TGroupState& s = State();
    if (s.Destination != TDestination::Text || FSkippedDepth > 0 || Full() || s.Hidden)
        return;
    UseCurrentFormat();
    FPendingText += c;
    ++FCharacters;
    // An overlong paragraph is broken at the first white space from KLongestLine on, or at twice
    // that length if none comes. This bounds the length of a single paragraph.
    if (++FParagraphLength >= KLongestLine && (c.isSpace() || FParagraphLength >= 2 * KLongestLine))
        EndParagraph();
}

void TRtfParser::FlushText() {
    // Bytes still undecoded belong before anything added after this call, so they are moved into
    // FPendingText first.
    FlushBytes();
    if (FPendingText.isEmpty())
        return;
    FRuns.push_back({FText.size(), FPendingText.size(), FPendingKey});
    FText += FPendingText;
    FPendingText.clear();
}

void TRtfParser::EndParagraph() {
    if (State().Destination != TDestination::Text || FSkippedDepth > 0 || Full())
        return;
    // The order is fixed: the paragraph's text, then its format under the present index, then the
    // separator, and only then the next index.
    FlushText();
    KeepBlockFormat();
    FText += QChar::ParagraphSeparator;
    ++FParagraph;
    ++FCharacters;
    FParagraphLength = 0;
}

int TRtfParser::CurrentCodePage() const {
    // Taken when a byte is read, so a font's code page must already be known from the font table
    // by then. The family name is looked up only in Build.
    const auto font = FFonts.find(State().Font >= 0 ? State().Font : FDefaultFont);
    if (font != FFonts.end() && font->second.CodePage > 0)
        return font->second.CodePage;
    return FDocumentCodePage;
}

// Turns a key into a Qt format using the font and colour tables as they stand when the scan has
// ended. Properties with nothing to state, such as an unknown font or a default colour, are left
// unset.
QTextCharFormat TRtfParser::CharFormatFor(const TCharKey& s) const {
    QTextCharFormat format;
    const auto font = FFonts.find(s.Font >= 0 ? s.Font : FDefaultFont);
    if (font != FFonts.end() && !font->second.Family.isEmpty())
        format.setFontFamilies({font->second.Family});
    format.setFontPointSize(s.HalfPoints / 2.0);
    if (s.Bold)
        format.setFontWeight(QFont::Bold);
    format.setFontItalic(s.Italic);
    format.setFontUnderline(s.Underline);
    format.setFontStrikeOut(s.Strike);
    if (s.Vertical != TVertical::Normal)
        format.setVerticalAlignment(s.Vertical == TVertical::Super
                                        ? QTextCharFormat::AlignSuperScript
                                        : QTextCharFormat::AlignSubScript);
    if (s.Caps != TCaps::None)
        format.setFontCapitalization(s.Caps == TCaps::All ? QFont::AllUppercase : QFont::SmallCaps);
    const auto colour = [this](int index) -> QColor {
        // Index 0 and indexes outside the table give an invalid colour, so the document's default
        // shows. Entry 0 is ignored even if the table defines it.
        return index > 0 && index < static_cast<int>(FColours.size())
                   ? FColours[static_cast<std::size_t>(index)]
                   : QColor();
    };
    if (const QColor fg = colour(s.Foreground); fg.isValid())
        format.setForeground(fg);
    if (const QColor bg = colour(s.Background); bg.isValid())
        format.setBackground(bg);
    return format;
}

QTextBlockFormat TRtfParser::BlockFormat() const {
    const TGroupState& s = State();
    QTextBlockFormat format;
    format.setAlignment(s.Alignment);
    // Twips to pixels at 96 per inch.
    format.setLeftMargin(std::max(0, s.LeftIndent) / 15.0);
    // Negative side indents become 0, while the first-line indent below may be negative, as a
    // hanging indent needs. For example, \li720 gives a margin of 48 pixels.
    format.setRightMargin(std::max(0, s.RightIndent) / 15.0);
    format.setTextIndent(s.FirstIndent / 15.0);
    return format;
}

} // namespace

// Accepts leading spaces, tabs and line breaks and then needs "{\rtf" exactly; the version number
// is not checked.
bool TRtfReader::LooksLikeRtf(const QByteArray& data) {
    qsizetype start = 0;
    while (start < data.size() && (data[start] == ' ' || data[start] == '\r' ||
                                   data[start] == '\n' || data[start] == '\t'))
        ++start;
    return data.mid(start, 5) == "{\\rtf";
}

TRtfReader::TResult TRtfReader::Read(const QByteArray& data, QTextDocument& document,
                                     std::int64_t maxCharacters) {
    // Input that is not RTF leaves the document untouched and returns a default result.
    if (!LooksLikeRtf(data))
        return {};
    document.clear();
    // One change for the whole document: no layout and no undo step for each run.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    TRtfParser parser(data, document, maxCharacters);
    const TResult result = parser.Run();
    // Puts the caller's setting back once the parser has finished.
    document.setUndoRedoEnabled(undo);
    return result;
}

} // namespace tarnel
