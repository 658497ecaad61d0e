#include "platform/FileHandle.h"
#include "preview/PlainText.h"
#include "preview/RtfReader.h"
#include "tests/TempTree.h"
#include "tests/preview/TestData.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextImageFormat>
#include <QUrl>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <fcntl.h>

namespace tarnel {
namespace {

// A file that cannot be opened reads as empty bytes, the same as an empty file;
// RealDocumentsKeepTheirWords relies on that to pass over documents with no expected text.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Cuts at runs of characters that are neither letters nor numbers in Unicode's sense, so blanks,
// line ends and punctuation cannot make two texts differ: "don't, 5" gives don, t and 5.
QStringList Words(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

TEST(PlainTextTest, EncodingsAndLineEnds) {
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        QString Text;
    };
    const QString euro = QStringLiteral("\u20AC");
    // The UTF-16 and UTF-32 samples state their length because they hold zero bytes, where a plain
    // literal would end. The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so the
    // longer one has to win, or "h" would come out among zero characters. In the Windows-1252
    // sample 80 and E9 are not valid UTF-8, which leaves the single-byte reading.
    const TCase cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F", QStringLiteral("gr\u00FC\u00DF")},
        {"UTF-8 without mark", "gr\xC3\xBC\xC3\x9F", QStringLiteral("gr\u00FC\u00DF")},
        {"UTF-16LE", QByteArray("\xFF\xFEh\0i\0", 6), QStringLiteral("hi")},
        {"UTF-16BE", QByteArray("\xFE\xFF\0h\0i", 6), QStringLiteral("hi")},
        {"UTF-32LE", QByteArray("\xFF\xFE\0\0h\0\0\0", 8), QStringLiteral("h")},
        {"Windows-1252", "\x80 caf\xE9", euro + QStringLiteral(" caf\u00E9")},
        {"line ends", "a\r\nb\rc\nd", QStringLiteral("a\nb\nc\nd")},
        {"empty", "", QString()},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DecodePlainText(c.Bytes), c.Text) << c.Name;
}

// Read a piece at a time, a file gives the lines its whole text splits into: line
// ends and characters cut between two pieces (of a mebibyte) included.
TEST(PlainTextTest, LinesReadPieceByPieceAreTheWholeTextsLines) {
    constexpr qsizetype piece = 1 << 20;
    const auto padded = [](qsizetype before, const QByteArray& at) {
        return QByteArray(piece - before, 'x') + at + "\nlast";
    };
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"CR LF between pieces", padded(1, "\r\nnext\r\n\r")},
        {"CR at a piece's end", padded(1, "\rnext")},
        {"UTF-8 cut", padded(1, "\xC3\xBC\xE2\x82\xAC\n")},
        {"UTF-8 turned invalid after the first piece", padded(0, "\xFF caf\xE9")},
        {"UTF-16 cut", QByteArray("\xFF\xFE", 2) + QByteArray(piece - 1, 'a') +
                           QByteArray("\xAC\x20\r\0\n\0b\0", 8)},
        {"line end last", "one\ntwo\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        test::TTempTree tree;
        const std::string path = tree.Write("f.txt", c.Bytes.toStdString());
        const TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        QStringList lines;
        ReadPlainLines(file.Get(), [&lines](QStringView line) {
            lines.append(line.toString());
            return true;
        });
        EXPECT_EQ(lines, DecodePlainText(c.Bytes).split(QLatin1Char('\n'))) << c.Name;
    }
}

TEST(PlainTextTest, LongLinesAreBrokenForLayout) {
    const QString words = QStringLiteral("word ").repeated(4000); // 20,000 characters
    const QStringList broken = BreakLongLines(words).split(u'\n');
    ASSERT_EQ(broken.size(), 3);
    // Broken at the first blank from the limit on, the blank kept on the line.
    EXPECT_GE(broken[0].size(), KLongestLine);
    // Blanks come every five characters, so looking for one adds fewer than five characters here.
    EXPECT_LT(broken[0].size(), KLongestLine + 5);
    EXPECT_TRUE(broken[0].endsWith(u' '));
    // Joined without a separator the pieces give back the input: breaking inserts line ends and
    // neither replaces nor drops a blank.
    EXPECT_EQ(broken.join(QString()), words);
    // With no blank to stop at, the line is cut at twice the limit.
    const QStringList solid = BreakLongLines(QString(20000, u'x')).split(u'\n');
    EXPECT_EQ(solid[0].size(), 2 * KLongestLine);
    EXPECT_EQ(BreakLongLines(QStringLiteral("short\nlines")), QStringLiteral("short\nlines"));
}

TEST(RtfTest, FormattingReachesTheDocument) {
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fcharset0 Courier "
        "New;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}"
        "\\pard\\qc\\li720 {\\b Bold} {\\i it} {\\ul un} {\\strike st} {\\cf1 red} {\\f1\\fs32 "
        "big}\\par"
        "\\pard \\'cf\\'f0\\'e8 \\u8364\\'3f\\tab x\\line y {\\*\\unknown hidden}{\\info{\\title "
        "no}}"
        "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}\\bin3 {}}z\\par}";
    QTextDocument document;
    const TRtfReader::TResult result = TRtfReader::Read(rtf, document);
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(document.toPlainText().toStdString(),
              QStringLiteral("Bold it un st red big\n\u041F\u0440\u0438 \u20AC\tx\ny linkz\n")
                  .toStdString());

    // find searches from the start without regard to case and selects the first match, so a probe
    // word must not occur earlier in the text, not even inside another word.
    const auto formatAt = [&document](const QString& word) {
        QTextCursor cursor = document.find(word);
        return cursor.charFormat();
    };
    EXPECT_EQ(formatAt(QStringLiteral("Bold")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(QStringLiteral("it")).fontItalic());
    EXPECT_TRUE(formatAt(QStringLiteral("un")).fontUnderline());
    EXPECT_TRUE(formatAt(QStringLiteral("st")).fontStrikeOut());
    EXPECT_EQ(formatAt(QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    // \fs counts half points, so 32 is 16 points.
    EXPECT_EQ(formatAt(QStringLiteral("big")).fontPointSize(), 16.0);
    EXPECT_EQ(formatAt(QStringLiteral("big")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Courier New")});
    const QTextBlock first = document.begin();
    EXPECT_EQ(first.blockFormat().alignment(), Qt::AlignHCenter);
    // \li720 is in twips, 1440 to the inch: half an inch, which is 48 pixels at 96 per inch.
    EXPECT_EQ(first.blockFormat().leftMargin(), 48.0);
    // The second \pard resets the paragraph; without that the centring would carry over.
    EXPECT_EQ(first.next().blockFormat().alignment(), Qt::AlignLeft);
}

// A "\\*" counts only right after "{": met later in a group it drops the word after it,
// not the group (whose text may be the whole document's body).
TEST(RtfTest, IgnorableDestinationsSkipOnlyThemselves) {
    QTextDocument document;
    ASSERT_TRUE(TRtfReader::Read("{\\rtf1{\\f0\\fs24\\b\\*\\pnseclvl1 Body {\\*\\foo gone} text}"
                                 "{\\i {\\*\\bar gone}kept}}",
                                 document)
                    .Ok);
    // The blanks on both sides of the dropped {\*\foo gone} survive, hence two in a row. The blank
    // after \i only ends that control word and is not text.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Body  textkept"));
}

// Optional hyphens, hidden text, raised and lowered text, capitals and small capitals.
TEST(RtfTest, CharacterMends) {
    QTextDocument document;
    ASSERT_TRUE(TRtfReader::Read("{\\rtf1 hy\\-phen {\\v hidden }shown x{\\super 2} "
                                 "H{\\sub 2}O a{\\up6 u} b{\\dn6 d} {\\caps caps} "
                                 "{\\scaps small}{\\plain\\v no}}",
                                 document)
                    .Ok);
    // \- becomes a soft hyphen, U+00AD, which stays in the text. The blank inside {\v hidden }
    // goes with the hidden word, and the last group shows that \v still hides after \plain.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("hy\u00ADphen shown x2 H2O au bd caps small"));
    const auto formatAt = [&document](const QString& word) {
        return document.find(word).charFormat();
    };
    // A selection's format is its last character's.
    EXPECT_EQ(formatAt(QStringLiteral("x")).verticalAlignment(), QTextCharFormat::AlignNormal);
    // The text has a raised and a lowered 2; the search meets the raised one, after x, first.
    QTextCursor two = document.find(QStringLiteral("2"));
    EXPECT_EQ(two.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(document.find(QStringLiteral("u")).charFormat().verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(document.find(QStringLiteral("d")).charFormat().verticalAlignment(),
              QTextCharFormat::AlignSubScript);
    EXPECT_EQ(formatAt(QStringLiteral("caps")).fontCapitalization(), QFont::AllUppercase);
    EXPECT_EQ(formatAt(QStringLiteral("small")).fontCapitalization(), QFont::SmallCaps);
}

// PNG and JPEG pictures are shown at their stated size, once (Word's stand-in for old
// readers is not); other kinds leave a box of their size.
TEST(RtfTest, PicturesAtTheirStatedSize) {
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QByteArray rtf = "{\\rtf1 a{\\*\\shppict{\\pict\\pngblip\\picw3\\pich2"
                           "\\picwgoal150\\pichgoal300 " +
                           png.toHex() +
                           "}}{\\nonshppict{\\pict\\wmetafile8 0102}}b"
                           "{\\pict\\wmetafile8\\picwgoal300\\pichgoal150 0a0b}c}";
    QTextDocument document;
    ASSERT_TRUE(TRtfReader::Read(rtf, document).Ok);
    const QString text = document.toPlainText();
    // U+FFFC is the character Qt puts where an image stands, so the two pictures are at positions
    // 1 and 3.
    EXPECT_EQ(text, QStringLiteral("a\uFFFCb\uFFFCc"));
    // charFormat describes the character before the cursor, so the cursor has to end one past the
    // image.
    const auto imageAt = [&document](int position) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        return cursor.charFormat().toImageFormat();
    };
    const QTextImageFormat first = imageAt(1);
    // Goal sizes are in twips, 15 to a pixel at 96 per inch: 150 by 300 gives 10 by 20.
    EXPECT_EQ(QSizeF(first.width(), first.height()), QSizeF(10, 20));
    // The format's name is the key of the bitmap stored in the document. The bitmap keeps its own
    // 3 by 2 pixels; the stated size lives in the format alone.
    const QImage shown =
        document.resource(QTextDocument::ImageResource, QUrl(first.name())).value<QImage>();
    EXPECT_EQ(shown.size(), QSize(3, 2));
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::green));
    const QTextImageFormat box = imageAt(3);
    EXPECT_EQ(QSizeF(box.width(), box.height()), QSizeF(20, 10));
}

TEST(RtfTest, NoRtfAndTheBudget) {
    QTextDocument document;
    EXPECT_FALSE(TRtfReader::Read("plain words", document).Ok);
    EXPECT_TRUE(TRtfReader::Read("  \r\n{\\rtf1 x}", document).Ok);
    // The third argument limits the text to four characters. Being cut is no failure: Ok stays
    // true and Truncated tells the caller. The document held "x" from the call before, so "abcd"
    // alone also shows that Read replaces old content.
    const TRtfReader::TResult cut = TRtfReader::Read("{\\rtf1 abcdefghij}", document, 4);
    EXPECT_TRUE(cut.Ok);
    EXPECT_TRUE(cut.Truncated);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("abcd"));
    // Unbalanced and deep nesting end without trouble.
    EXPECT_TRUE(TRtfReader::Read("{\\rtf1 a}}}}b", document).Ok);
    // A reader that called itself once per brace could run out of stack here.
    EXPECT_TRUE(TRtfReader::Read("{\\rtf1 " + QByteArray(100000, '{') + "deep", document).Ok);
}

TEST(RtfTest, RealDocumentsKeepTheirWords) {
    TARNEL_NEED_TESTDATA(folder, "rtf-striprtf");
    // The reference shows links' addresses too; fields' instructions are not drawn here.
    static const QRegularExpression address(
        QStringLiteral("\\(\"[^\"]*\"\\)|(https?://|www\\.|mailto:)\\S+"));
    int documents = 0;
    QDirIterator it(folder + QStringLiteral("/rtf"), {QStringLiteral("*.rtf")}, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        QTextDocument document;
        ASSERT_TRUE(TRtfReader::Read(ReadAll(file), document).Ok) << file.toStdString();
        ++documents;
        // completeBaseName cuts only the last suffix, so a.b.rtf is paired with a.b.txt.
        const QByteArray expected =
            ReadAll(folder + QStringLiteral("/expected-text/") +
                    QFileInfo(file).completeBaseName() + QStringLiteral(".txt"));
        if (expected.isEmpty())
            continue;
        const QStringList got = Words(document.toPlainText());
        // A set answers only whether a word is shown: order, repeats and additional words do not
        // matter.
        const QSet<QString> shown(got.begin(), got.end());
        QStringList missing;
        for (const QString& word : Words(QString::fromUtf8(expected).remove(address)))
            if (!shown.contains(word))
                missing << word;
        EXPECT_TRUE(missing.isEmpty())
            << file.toStdString() << ": " << missing.mid(0, 10).join(u' ').toStdString();
    }
    // Without a lower bound the test would pass on an empty folder, as the loop would never run.
    EXPECT_GE(documents, 30);
}

// Asks only that each file is accepted, subfolders included; the text is not compared.
TEST(RtfTest, OddDocumentsLoad) {
    TARNEL_NEED_TESTDATA(folder, "rtf-libreoffice");
    QDirIterator it(folder, {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
    int documents = 0;
    while (it.hasNext()) {
        QTextDocument document;
        EXPECT_TRUE(TRtfReader::Read(ReadAll(it.next()), document).Ok);
        ++documents;
    }
    EXPECT_GE(documents, 10);
}

} // namespace
} // namespace tarnel
