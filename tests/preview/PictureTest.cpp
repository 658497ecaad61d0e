/*
 * Checks picture decoding, the recognition of picture kinds and the pixel comparison of two
 * pictures. Decoded files are held against reference pictures, sizes listed beside the samples or
 * Qt's own decoder, and damaged input must end without a crash. Many tests walk folders of
 * samples, so they count what they compared and demand a minimum; otherwise a loop over nothing
 * would pass. The comparison tests use small pictures built in memory, where each differing pixel
 * is known, and sample files with the same content in two encodings.
 */
#include "preview/PictureDiff.h"
#include "preview/PictureLibrary.h"
#include "preview/PreviewKind.h"
#include "tests/TempTree.h"
#include "tests/preview/TestData.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageWriter>

#include <filesystem>

namespace tarnel {
namespace {

using test::TTempTree;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Multiplying by alpha turns every fully transparent pixel into zero, so a colour nobody can see
// does not count as a difference.
QImage Premultiplied(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Where two pictures of one size first differ, for the failure message.
std::string FirstDifference(const QImage& got, const QImage& want) {
    // Compares just the area both pictures have, so unequal sizes cannot lead outside either one.
    // An empty text means that this area is equal. The colours in the message come from the
    // pictures as given, not from the multiplied copies.
    const QImage a = Premultiplied(got), b = Premultiplied(want);
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral(" first at %1,%2: %3 against %4 (formats %5, %6)")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixelColor(x, y).name(QColor::HexArgb),
                         want.pixelColor(x, y).name(QColor::HexArgb))
                    .arg(got.format())
                    .arg(want.format())
                    .toStdString();
    return {};
}

// Largest difference in any colour channel over the pixels the reference has opaque.
int MaxDifference(const QImage& got, const QImage& want) {
    // A channel can differ by 255 at most, so 256 fails whatever limit the caller sets.
    if (got.size() != want.size())
        return 256;
    const QImage a = got.convertToFormat(QImage::Format_ARGB32);
    const QImage b = want.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Pixels the reference has transparent or half transparent are left out; the alpha of
            // the decoded picture itself is not compared.
            if (qAlpha(q) != 255)
                continue;
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

QStringList FilesIn(const QString& folder, const QStringList& patterns) {
    QStringList files;
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The iterator promises no order; sorting makes runs visit the files alike.
    files.sort();
    return files;
}

TEST(PsdTest, MergedPictureMatchesTheReference) {
    TARNEL_NEED_TESTDATA(folder, "ag-psd");
    int compared = 0;
    for (const QString& dir : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString base = folder + QLatin1Char('/') + dir;
        // A sample folder holds its source under one of two names; the .psb is taken where there
        // is one.
        const QString source = QFile::exists(base + QStringLiteral("/src.psb"))
                                   ? base + QStringLiteral("/src.psb")
                                   : base + QStringLiteral("/src.psd");
        const QImage got = LoadPicture(source);
        // Comes before the skip below, so a sample without a usable reference still has to decode.
        ASSERT_FALSE(got.isNull()) << dir.toStdString();
        const QImage want(base + QStringLiteral("/canvas.png"));
        // The 16bits sample has a reference that cannot be used; the next test checks its pixels
        // directly.
        if (want.isNull() || dir == QLatin1String("16bits"))
            continue;
        EXPECT_EQ(MaxDifference(got, want), 0) << dir.toStdString();
        ++compared;
    }
    // Guards against sample folders or references that are missing, which would otherwise be
    // skipped in silence.
    EXPECT_GE(compared, 17);
}

TEST(PsdTest, SixteenBitReferenceIsWrongButTheDataIsWhite) {
    // The reference program draws this file black; its merged data is all 0xFFFF.
    TARNEL_NEED_TESTDATA(folder, "ag-psd");
    const QImage got = LoadPicture(folder + QStringLiteral("/16bits/src.psd"));
    // Settles the size first, so that the corner at 499,499 lies inside the picture.
    ASSERT_EQ(got.size(), QSize(500, 500));
    for (const QPoint p : {QPoint(0, 0), QPoint(250, 250), QPoint(499, 499)})
        EXPECT_EQ(got.pixel(p), qRgb(255, 255, 255));
}

TEST(PsdTest, EveryModeAndDepthDecodes) {
    TARNEL_NEED_TESTDATA(folder, "psd-tools");
    QFile info(folder + QStringLiteral("/PSD_INFO.tsv"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // Skips the line of column titles.
    info.readLine();
    int files = 0;
    while (!info.atEnd()) {
        const QStringList fields = QString::fromUtf8(info.readLine()).trimmed().split(u'\t');
        // The size is read from the sixth field, so shorter lines cannot be used.
        if (fields.size() < 6)
            continue;
        // The size is written as width, x, height.
        const QStringList size = fields[5].split(u'x');
        const QImage got = LoadPicture(folder + QLatin1Char('/') + fields[0]);
        EXPECT_EQ(got.size(), QSize(size[0].toInt(), size[1].toInt())) << fields[0].toStdString();
        ++files;
    }
    EXPECT_GT(files, 40);
    // One picture in three depths shows the same colours.
    const QImage eight = LoadPicture(folder + QStringLiteral("/colormodes/4x4_8bit_rgb.psd"));
    // One step of difference is allowed, as bringing 16 bits down to 8 can round either way.
    EXPECT_LE(
        MaxDifference(LoadPicture(folder + QStringLiteral("/colormodes/4x4_16bit_rgb.psd")), eight),
        1);
    const QImage cmyk = LoadPicture(folder + QStringLiteral("/colormodes/4x4_8bit_cmyk.psd"));
    EXPECT_LE(
        MaxDifference(LoadPicture(folder + QStringLiteral("/colormodes/4x4_16bit_cmyk.psd")), cmyk),
        1);
}

TEST(PsdTest, DamagedFilesGiveNoPictureAndNoCrash) {
    TARNEL_NEED_TESTDATA(folder, "pillow");
    for (const QString& file :
         FilesIn(folder + QStringLiteral("/psd"), {QStringLiteral("*.psd")})) {
        const QImage got = LoadPicture(file);
        // Files named hopper are whole and must show at their full size. The others may give a
        // picture or none; reaching the next file is what counts.
        if (QFileInfo(file).fileName().startsWith(QLatin1String("hopper"))) {
            EXPECT_EQ(got.size(), QSize(128, 128)) << file.toStdString();
        }
    }
    // Every cut of a good file is refused or decoded, never read past its end.
    QFile good(folder + QStringLiteral("/psd/hopper.psd"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray data = good.readAll();
    // The step is odd, so the cuts fall on even and odd offsets alike: 0, 97, 194 and on. What
    // comes back does not matter here.
    for (qsizetype length = 0; length < data.size(); length += 97)
        (void)DecodePicture(data.left(length), "psd");
}

TEST(PictureTest, QtKindsDecodeAsQtDoes) {
    TARNEL_NEED_TESTDATA(png, "pngsuite");
    TARNEL_NEED_TESTDATA(bmp, "bmpsuite");
    int decoded = 0;
    for (const QString& file : FilesIn(png, {QStringLiteral("*.png")}) +
                                   FilesIn(bmp + QStringLiteral("/g"), {QStringLiteral("*.bmp")})) {
        const QImage reference(file);
        const QImage got = LoadPicture(file);
        // PngSuite gives its deliberately broken files names that start with x; those must yield
        // no picture.
        if (QFileInfo(file).fileName().startsWith(u'x')) {
            EXPECT_TRUE(got.isNull()) << file.toStdString();
            continue;
        }
        // Qt leaves the colour of a fully transparent pixel undefined, and for some
        // files (16-bit with a transparent colour) two of its own decodes differ
        // even in alpha: there only the size and the format can be held to.
        if (Premultiplied(QImage(file)) != Premultiplied(reference)) {
            EXPECT_EQ(got.size(), reference.size()) << file.toStdString();
            EXPECT_EQ(got.format(), reference.format()) << file.toStdString();
        } else {
            EXPECT_EQ(Premultiplied(got), Premultiplied(reference))
                << file.toStdString() << FirstDifference(got, reference);
        }
        // Two null pictures compare equal, so a file that neither side can read passes the checks
        // above; it is not counted, and the minimum below catches too many of them.
        decoded += !got.isNull();
    }
    EXPECT_GT(decoded, 150);
    for (const QString& file : FilesIn(bmp + QStringLiteral("/b"), {QStringLiteral("*")}))
        (void)LoadPicture(file); // bad files: no crash, whatever they give
}

TEST(PictureTest, ContentDecidesBeforeTheExtension) {
    TTempTree tree;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    // The format is given apart from the name, which makes it possible to write a PNG into a file
    // called .jpg.
    const auto save = [&](const std::string& name, const char* format) {
        const QString path = Q(tree.Path(name));
        EXPECT_TRUE(picture.save(path, format));
        return path;
    };
    struct TCase {
        QString Path;
        bool Shown;
    };
    // Missing and empty files give a null picture rather than an error. "BM but text" starts with
    // the two letters of a bitmap, which alone must not be enough.
    const TCase cases[] = {
        {save("png-as.jpg", "PNG"), true}, // recognised by content
        {save("jpeg-as.png", "JPEG"), true},  {save("IMG0001", "JPEG"), true},
        {save("plain.bmp", "BMP"), true},     {save("bmp-as.jpg", "BMP"), true},
        {save("scan", "BMP"), true},          {Q(tree.Write("empty.png", "")), false},
        {Q(tree.Path("missing.png")), false}, {Q(tree.Write("notes", "BM but text")), false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(!LoadPicture(c.Path).isNull(), c.Shown) << c.Path.toStdString();
    // The lengths are given because the text holds a zero byte. The four letters match in either
    // case, but the two bytes after them must be 0 and 1, and 6 + 20 = 26 bytes in all are too few
    // where 36 will do.
    EXPECT_EQ(RecogniseByContent(QByteArray("8bps\0\1", 6) + QByteArray(30, '\0')), "psd");
    EXPECT_EQ(RecogniseByContent(QByteArray("8BPS\0\2", 6) + QByteArray(30, '\0')), "");
    EXPECT_EQ(RecogniseByContent(QByteArray("8BPS\0\1", 6) + QByteArray(20, '\0')), "");
    EXPECT_EQ(RecogniseByContent("GIF89a........"), "gif");
}

TEST(PictureTest, OtherKindsAreRecognisedByContent) {
    TARNEL_NEED_TESTDATA(folder, "pillow");
    TTempTree tree;
    for (const char* source : {"tiff/hopper.tif", "gif/hopper.gif"}) {
        // The name is wrong for both sources, so the right size shows that the content decided. It
        // is used twice, hence the overwriting copy.
        const std::string target = tree.Path("looks-like.png");
        std::filesystem::copy_file(
            (folder + QLatin1Char('/') + QLatin1String(source)).toStdString(), target,
            std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(LoadPicture(Q(target)).size(), QSize(128, 128)) << source;
    }
}

// Without an extension, what the preview's dispatcher sends to the picture frame for
// its content, the picture library decodes.
TEST(PictureTest, WhatIsPreviewedAsAPictureDecodes) {
    TARNEL_NEED_TESTDATA(folder, "pillow");
    TTempTree tree;
    int pictures = 0;
    for (const QString& file : FilesIn(folder, {QStringLiteral("hopper*")})) {
        const std::string target = tree.Path("no-extension");
        std::filesystem::copy_file(file.toStdString(), target,
                                   std::filesystem::copy_options::overwrite_existing);
        // What the dispatcher shows in some other way is no concern of the picture library; the
        // count below makes sure that enough files are left.
        if (PreviewKindOf(target, false) != TPreviewKind::Picture)
            continue;
        ++pictures;
        EXPECT_FALSE(LoadPicture(Q(target)).isNull()) << file.toStdString();
    }
    EXPECT_GE(pictures, 3);
}

// Pictures are refused by the memory they need, not by a long side: a tall, narrow
// picture that needs little memory shows.
TEST(PictureTest, PicturesPastTheLimitsAreRefused) {
    QByteArray tall;
    QBuffer buffer(&tall);
    buffer.open(QIODevice::WriteOnly);
    QImage narrow(100, 16385, QImage::Format_RGB32);
    narrow.fill(Qt::blue);
    narrow.save(&buffer, "JPEG");
    // The usual limits let this picture through although one side is longer than 16384.
    EXPECT_EQ(DecodePicture(tall, "jpeg").size(), QSize(100, 16385));
    // At four bytes a pixel the picture needs 4 * 100 * 16385 = 6,554,000 bytes. The limit is one
    // row, or 400 bytes, less, while the side limit of 20000 is not reached, so memory alone
    // refuses it.
    EXPECT_TRUE(DecodePicture(tall, "jpeg", {20000, 4 * 100 * 16384}).isNull());
    // Here memory is ample and the side limit is one pixel short, so the side alone refuses it.
    EXPECT_TRUE(DecodePicture(tall, "jpeg", {16384, std::int64_t{1} << 30}).isNull());

    // A Photoshop header that promises more than the limits, without the data.
    QByteArray psd("8BPS\0\1\0\0\0\0\0\0\0\3", 14);
    // Appends a number with its highest byte first, as Photoshop files store them: 20000 is 0x4E20
    // and in four bytes gives 00 00 4E 20.
    const auto number = [&psd](quint32 value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            psd += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    number(20000, 4); // height
    number(20000, 4); // width
    number(8, 2);
    number(3, 2);
    psd += QByteArray(16, '\0');
    EXPECT_TRUE(DecodePicture(psd, "psd").isNull());
}

TEST(PictureDiffTest, CountsAndMarksDifferingPixels) {
    const QColor background(Qt::white), mark(255, 0, 255);
    QImage left(4, 3, QImage::Format_ARGB32);
    left.fill(qRgb(10, 20, 30));
    left.setPixel(0, 0, qRgba(1, 2, 3, 0));
    // The way through RGB888 drops alpha, so the pixel at 0,0 comes back opaque and has to be made
    // transparent again below.
    QImage right =
        left.convertToFormat(QImage::Format_RGB888).convertToFormat(QImage::Format_ARGB32);
    right.setPixel(0, 0, qRgba(200, 100, 50, 0)); // transparent either way: equal
    // One step in one channel is the smallest difference there is, and it has to count.
    right.setPixel(1, 1, qRgb(11, 20, 30));
    right.setPixel(3, 2, qRgb(0, 0, 0));

    const TPictureDifference difference = ComparePictures(left, right, background, mark);
    EXPECT_TRUE(difference.SameSize);
    // Three pixels were set, but the transparent one does not count as differing. The total of 4 *
    // 3 = 12 still includes it.
    EXPECT_EQ(difference.Differing, 2);
    EXPECT_EQ(difference.Total, 12);
    ASSERT_EQ(difference.Marked.size(), right.size());
    EXPECT_EQ(difference.Marked.pixel(1, 1), mark.rgb());
    EXPECT_EQ(difference.Marked.pixel(3, 2), mark.rgb());
    // The rest is dimmed: nearer the background than the picture was.
    const QColor dimmed = difference.Marked.pixelColor(2, 1);
    // The red of an equal pixel must lie strictly between the picture's 10 and the white
    // background's 255.
    EXPECT_GT(dimmed.red(), 10);
    EXPECT_LT(dimmed.red(), 255);

    // With unequal sizes there is no pixel to pair with another, so no marked picture is made.
    const TPictureDifference sizes = ComparePictures(left, left.copy(0, 0, 4, 2), background, mark);
    EXPECT_FALSE(sizes.SameSize);
    EXPECT_TRUE(sizes.Marked.isNull());
}

TEST(PictureDiffTest, OnePictureInTwoEncodingsIsIdentical) {
    TARNEL_NEED_TESTDATA(folder, "pngsuite");
    const QImage plain = LoadPicture(folder + QStringLiteral("/basn2c08.png"));
    const QImage interlaced = LoadPicture(folder + QStringLiteral("/basi2c08.png"));
    // The two files store the pixels in a different order, so their bytes differ; the decoded
    // pictures must not.
    const TPictureDifference same = ComparePictures(plain, interlaced, Qt::white, Qt::magenta);
    EXPECT_TRUE(same.SameSize);
    EXPECT_EQ(same.Differing, 0);
    // The 16-bit picture of the suite is another gradient: most pixels differ.
    const QImage deep = LoadPicture(folder + QStringLiteral("/basn2c16.png"));
    const TPictureDifference other = ComparePictures(plain, deep, Qt::white, Qt::magenta);
    EXPECT_TRUE(other.SameSize);
    EXPECT_GT(other.Differing, other.Total / 2);
}

} // namespace
} // namespace tarnel
