// The preview's readers: our Photoshop decoder against Qt's PNG reader on the same
// picture, and the RTF reader against plain text of the same words.
#include "bench/BenchSupport.h"
#include "historyview/RichEditFrm.h"
#include "preview/PictureLibrary.h"
#include "preview/RtfReader.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>
#include <fstream>

namespace {

using namespace tarnel;

// A picture with smooth areas and noise, as photographs have.
QImage PhotoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same noise on every run, so timings and file sizes stay comparable.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random.bounded(8));
            // Tiles of 200 by 150 pixels, flat on every third diagonal: at x 200, y 0 the sum is
            // 1, so noisy; at x 200, y 300 it is 3, so flat. Flat tiles pack into long runs, noisy
            // ones mostly into literals.
            const bool flat = (x / 200 + y / 150) % 3 == 0;
            line[x] = flat ? qRgb(200, 180, 160)
                           : qRgb((x * 255 / width + noise) & 255, (y * 255 / height + noise) & 255,
                                  ((x + y) / 16 + noise) & 255);
        }
    }
    return image;
}

// Appends one row to out as runs and literals, each headed by a signed count byte. The bytes A A A
// B B C become -2 A, then 2 B B C, since a pair does not get a run of its own.
void PackBits(const std::uint8_t* row, int length, QByteArray& out) {
    int i = 0;
    while (i < length) {
        int run = 1;
        while (i + run < length && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out += static_cast<char>(1 - run);
            out += static_cast<char>(row[i]);
            i += run;
            continue;
        }
        // No three equal bytes start at i here, so the loop takes at least one byte and the header
        // below stays within 0 to 127. It stops at 128 bytes or just before the next three equal
        // ones, which the outer loop then packs as a run.
        int literal = 0;
        while (i + literal < length && literal < 128 &&
               !(i + literal + 2 < length && row[i + literal] == row[i + literal + 1] &&
                 row[i + literal] == row[i + literal + 2]))
            ++literal;
        out += static_cast<char>(literal - 1);
        out.append(reinterpret_cast<const char*>(row + i), literal);
        i += literal;
    }
}

// An RGB, 8-bit, PackBits Photoshop document of the picture.
QByteArray PsdOf(const QImage& image) {
    QByteArray psd("8BPS\0\1\0\0\0\0\0\0\0\3", 14);
    // Big-endian, as the format stores its numbers: 300 in two bytes goes out as 01 2C.
    const auto number = [&psd](quint32 value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            psd += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    number(static_cast<quint32>(image.height()), 4);
    number(static_cast<quint32>(image.width()), 4);
    number(8, 2);
    number(3, 2);
    // Three empty sections, each just a zero length: colour mode data, image resources, and layers
    // with masks. That leaves the merged picture as the only image data.
    number(0, 4);
    number(0, 4);
    number(0, 4);
    number(1, 2);
    // Rows are packed ahead of writing because the format puts the byte counts of all rows,
    // channel after channel, before the first row's data.
    std::vector<QByteArray> rows;
    std::vector<std::uint8_t> channel(static_cast<std::size_t>(image.width()));
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                channel[static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>(c == 0   ? qRed(line[x])
                                              : c == 1 ? qGreen(line[x])
                                                       : qBlue(line[x]));
            QByteArray packed;
            PackBits(channel.data(), image.width(), packed);
            rows.push_back(packed);
        }
    for (const QByteArray& row : rows)
        number(static_cast<quint32>(row.size()), 2);
    for (const QByteArray& row : rows)
        psd += row;
    return psd;
}

struct TPictures {
    QByteArray Psd;
    QByteArray Png;
};

const TPictures& Pictures() {
    // Built on the first call and shared by both decode benchmarks, which fetch it before their
    // loops, so drawing and encoding are not timed.
    static const TPictures pictures = [] {
        const QImage image = PhotoLike(4000, 3000);
        TPictures made{PsdOf(image), {}};
        QBuffer buffer(&made.Png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return made;
    }();
    return pictures;
}

long PeakResidentKilobytes() {
    // Stays 0 if the status file can't be opened or has no such line.
    long peak = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld", &peak) == 1)
                break;
        std::fclose(status);
    }
    return peak;
}

void ResetPeak() {
    // Writing 5 sets the kernel's peak resident size back to the current one. The temporary stream
    // closes at the end of the statement, so the write is done before the function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_DecodePsd4000x3000(benchmark::State& state) {
    const QByteArray& psd = Pictures().Psd;
    double worstRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The peak is reset before the baseline is read, so that the difference after decoding
        // covers this decode and not the building of the pictures or earlier iterations.
        ResetPeak();
        const long before = bench::ResidentKilobytes();
        state.ResumeTiming();
        QImage image = DecodePicture(psd, "psd");
        state.PauseTiming();
        if (image.size() != QSize(4000, 3000))
            state.SkipWithError("the picture did not decode");
        const double imageKilobytes = static_cast<double>(image.sizeInBytes()) / 1024.0;
        // At four bytes a pixel the picture takes 46,875 KB, so a peak 93,750 KB above the
        // baseline would give 2. The worst iteration is kept, not the mean.
        worstRatio = std::max(worstRatio, static_cast<double>(PeakResidentKilobytes() - before) /
                                              imageKilobytes);
        // Frees the pixels while the clock is stopped; left to the end of the scope, the release
        // would be timed.
        image = QImage();
        state.ResumeTiming();
    }
    state.counters["peak_per_image"] = worstRatio;
    state.counters["file_MB"] = static_cast<double>(psd.size()) / (1 << 20);
}
BENCHMARK(BM_DecodePsd4000x3000)->Unit(benchmark::kMillisecond);

void BM_DecodePngSamePicture(benchmark::State& state) {
    const QByteArray& png = Pictures().Png;
    for (auto _ : state) {
        const QImage image = DecodePicture(png, "png");
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["file_MB"] = static_cast<double>(png.size()) / (1 << 20);
}
BENCHMARK(BM_DecodePngSamePicture)->Unit(benchmark::kMillisecond);

// Words in paragraphs, as RTF with some formatting, and the same words as plain text.
std::pair<QByteArray, QString> Document(qsizetype rtfBytes) {
    static const char* const words[] = {"revision", "history", "working", "copy",  "folder",
                                        "picture",  "preview", "capture", "stamp", "desktop"};
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                     "{\\colortbl;\\red200\\green0\\blue0;}\n";
    QString plain;
    for (int n = 0; rtf.size() < rtfBytes; ++n) {
        const char* word = words[n % 10];
        // 17 and 10 share no factor, so over 170 words each word meets every format.
        switch (n % 17) {
        case 3:
            rtf += "{\\b ";
            rtf += word;
            rtf += "} ";
            break;
        case 7:
            rtf += "{\\i\\cf1 ";
            rtf += word;
            rtf += "} ";
            break;
        case 11:
            rtf += "{\\f1\\fs20 ";
            rtf += word;
            rtf += "} ";
            break;
        default:
            rtf += word;
            rtf += ' ';
        }
        plain += QLatin1String(word) + QLatin1Char(' ');
        if (n % 120 == 119) {
            rtf += "\\par\n";
            plain += QLatin1Char('\n');
        }
    }
    rtf += '}';
    return {rtf, plain};
}

void BM_ReadRtf(benchmark::State& state) {
    const auto [rtf, plain] = Document(state.range(0) << 20);
    for (auto _ : state) {
        QTextDocument document;
        const TRtfReader::TResult result = TRtfReader::Read(rtf, document);
        benchmark::DoNotOptimize(result.Characters);
    }
    state.counters["MB"] = static_cast<double>(rtf.size()) / (1 << 20);
}
BENCHMARK(BM_ReadRtf)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainTextSameWords(benchmark::State& state) {
    // The size counts RTF bytes, so the plain text is shorter than 5 MB; what matches the RTF
    // benchmark is the words.
    const auto [rtf, plain] = Document(state.range(0) << 20);
    for (auto _ : state) {
        QTextDocument document;
        document.setPlainText(plain);
        benchmark::DoNotOptimize(document.characterCount());
    }
}
BENCHMARK(BM_PlainTextSameWords)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);

// The text frame as the History View uses it, on files of the two kinds.
void FrameLoad(benchmark::State& state, bool rich) {
    const auto [rtf, plain] = Document(5 << 20);
    const std::string path =
        (bench::BenchRoot("tarnel-preview-bench") += rich ? ".rtf.txt" : ".txt").string();
    // The temporary stream closes with the statement, so the file is complete before the first
    // load.
    std::ofstream(path, std::ios::binary) << (rich ? rtf.toStdString() : plain.toStdString());
    TRichEditFrame frame;
    frame.resize(600, 400);
    frame.show();
    for (auto _ : state) {
        frame.LoadFile(QString::fromStdString(path));
        // Runs the events the load has left pending, so that their work counts in the time.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(frame.RichEdit->document()->characterCount());
    }
    std::filesystem::remove(path);
}
void BM_FrameRtf5MB(benchmark::State& state) {
    FrameLoad(state, true);
}
void BM_FramePlainSameWords(benchmark::State& state) {
    FrameLoad(state, false);
}
BENCHMARK(BM_FrameRtf5MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FramePlainSameWords)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
