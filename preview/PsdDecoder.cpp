/*
 * Decodes the merged picture of a Photoshop file into an RGB32 image. DecodePsd walks through the
 * file's sections in order with one TReader, checks the header against the limits, passes over
 * resources and layers, and lets ReadRaw or ReadPackBits deliver the rows channel by channel.
 * TPsdImage turns each row into 8-bit values with TRowConverter and writes it into the picture, or
 * collects whole planes when the colour needs all channels together. A read past the end or a
 * damaged row gives a null image.
 */
#include "preview/PsdDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace tarnel {

namespace {

// The numbers are those in the file's header, which ReadHeader keeps unchanged in THeader::Mode.
enum TColourMode : int {
    KBitmap = 0,
    KGrayscale = 1,
    KIndexed = 2,
    KRgb = 3,
    KCmyk = 4,
    KMultichannel = 7,
    KDuotone = 8,
    KLab = 9
};

// Big-endian reads that never pass the end; a failed read poisons the reader.
class TReader {
public:
    explicit TReader(std::span<const std::uint8_t> data) : FData(data) {}

    bool Ok() const { return FOk; }
    std::size_t Pos() const { return FPos; }
    std::size_t Left() const { return FOk ? FData.size() - FPos : 0; }

    // Takes up to eight bytes, the highest first: 01 02 gives 258. A failed read gives 0, which is
    // also a valid value, so callers must ask Ok() before they trust a result.
    std::uint64_t Number(int bytes) {
        if (!Need(static_cast<std::size_t>(bytes)))
            return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | FData[FPos++];
        return value;
    }
    // Returns a view into the data, not a copy, and an empty one on failure.
    std::span<const std::uint8_t> Bytes(std::uint64_t count) {
        if (!Need(count))
            return {};
        const auto bytes = FData.subspan(FPos, static_cast<std::size_t>(count));
        FPos += static_cast<std::size_t>(count);
        return bytes;
    }
    void Skip(std::uint64_t count) { Bytes(count); }

private:
    bool Need(std::uint64_t count) {
        // Compared with what is left instead of being added to FPos: a 64-bit length from the file
        // could overflow the sum. FPos stays within the data, so the subtraction cannot wrap.
        if (!FOk || count > FData.size() - FPos)
            FOk = false;
        return FOk;
    }

    std::span<const std::uint8_t> FData;
    std::size_t FPos = 0;
    bool FOk = true;
};

struct THeader {
    int Version;
    int Channels;
    int Height;
    int Width;
    int Depth;
    int Mode;
};

// Reads the 26 bytes of the header in file order, and judges them once all are read.
std::optional<THeader> ReadHeader(TReader& in) {
    const auto signature = in.Bytes(4);
    THeader header{};
    header.Version = static_cast<int>(in.Number(2));
    in.Skip(6);
    header.Channels = static_cast<int>(in.Number(2));
    // A value above the range of int turns negative here, and the test for less than 1 below
    // refuses it.
    header.Height = static_cast<int>(in.Number(4));
    header.Width = static_cast<int>(in.Number(4));
    header.Depth = static_cast<int>(in.Number(2));
    header.Mode = static_cast<int>(in.Number(2));
    // Ok() must come first: after a failed read `signature` may be empty, and memcmp would read
    // past it.
    if (!in.Ok() || std::memcmp(signature.data(), "8BPS", 4) != 0 ||
        (header.Version != 1 && header.Version != 2) || header.Channels < 1 ||
        header.Channels > 56 || header.Width < 1 || header.Height < 1)
        return std::nullopt;
    return header;
}

// How many channels make up the colour of a mode; the rest (alpha, spot) are left out.
int ColourChannels(int mode, int channels) {
    // 0 means that the file has too few channels for its mode, which Supported refuses. The modes
    // under default show a single channel.
    switch (mode) {
    case KRgb:
    case KLab:
        return channels >= 3 ? 3 : 0;
    case KCmyk:
        return channels >= 4 ? 4 : 0;
    case KMultichannel:
        return std::min(channels, 3);
    default:
        return 1;
    }
}

bool Supported(const THeader& h) {
    if (h.Mode == KBitmap)
        return h.Depth == 1;
    // Eight bits keep each value a valid index into the 256 palette entries.
    if (h.Mode == KIndexed)
        return h.Depth == 8;
    const bool modeKnown = h.Mode == KGrayscale || h.Mode == KRgb || h.Mode == KCmyk ||
                           h.Mode == KMultichannel || h.Mode == KDuotone || h.Mode == KLab;
    return modeKnown && (h.Depth == 8 || h.Depth == 16 || h.Depth == 32) &&
           ColourChannels(h.Mode, h.Channels) > 0;
}

// Unpacks one PackBits row into `out`; false when the row is damaged.
bool UnpackRow(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out) {
    // A control byte from 0 to 127 copies the next code + 1 bytes, and a negative one repeats the
    // next byte 1 - code times. So 02 41 42 43 gives 41 42 43, and FE 41, with code -2, gives 41
    // 41 41.
    std::size_t in = 0, written = 0;
    while (in < packed.size() && written < out.size()) {
        const int code = static_cast<std::int8_t>(packed[in++]);
        if (code >= 0) {
            const std::size_t count = static_cast<std::size_t>(code) + 1;
            // Both limits are checked before copying: the literal bytes must be there, and they
            // must fit into the row.
            if (count > packed.size() - in || count > out.size() - written)
                return false;
            std::memcpy(out.data() + written, packed.data() + in, count);
            in += count;
            // -128 is a filler code that takes no data and writes nothing.
            written += count;
        } else if (code != -128) {
            const std::size_t count = static_cast<std::size_t>(1 - code);
            if (in >= packed.size() || count > out.size() - written)
                return false;
            std::memset(out.data() + written, packed[in++], count);
            written += count;
        }
    }
    // A row that ends short is damaged; packed bytes left over after a full row are ignored.
    return written == out.size();
}

// One row of one channel, as 8-bit values for the picture.
class TRowConverter {
public:
    explicit TRowConverter(int depth) : FDepth(depth) {}

    // `row` must hold `width` pixels in the file's depth, and `out` needs `width` bytes. At depth
    // 1, pixel 10 is the bit 0x20 of byte 1.
    void ToBytes(std::span<const std::uint8_t> row, std::uint8_t* out, int width) const {
        switch (FDepth) {
        case 1:
            // Bitmap: a set bit is black.
            for (int x = 0; x < width; ++x)
                out[x] = (row[static_cast<std::size_t>(x) >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
            break;
        case 8:
            std::memcpy(out, row.data(), static_cast<std::size_t>(width));
            break;
        case 16:
            // The high byte comes first in the file, so taking every second byte keeps the upper
            // eight bits.
            for (int x = 0; x < width; ++x)
                out[x] = row[static_cast<std::size_t>(x) * 2];
            break;
        case 32:
            for (int x = 0; x < width; ++x)
                out[x] = FloatToByte(&row[static_cast<std::size_t>(x) * 4]);
            break;
        }
    }

private:
    // 32-bit documents hold linear light; the picture shows it gamma-encoded.
    static std::uint8_t FloatToByte(const std::uint8_t* bytes) {
        // Puts the big-endian bytes together as a number; memcpy then reads the same bits as a
        // float without breaking the aliasing rules.
        const std::uint32_t bits = (std::uint32_t{bytes[0]} << 24) |
                                   (std::uint32_t{bytes[1]} << 16) |
                                   (std::uint32_t{bytes[2]} << 8) | bytes[3];
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // Written as a negation so that NaN ends up here as well as zero and negative values.
        if (!(value > 0.0f))
            return 0;
        if (value >= 1.0f)
            return 255;
        // A linear 0.5 becomes about 0.73 and is stored as 186.
        return static_cast<std::uint8_t>(std::lround(std::pow(value, 1.0f / 2.2f) * 255.0f));
    }

    int FDepth;
};

// Lab to sRGB through XYZ (D50, Bradford-adapted to D65).
QRgb LabToRgb(std::uint8_t l8, std::uint8_t a8, std::uint8_t b8) {
    // The bytes 0 to 255 stand for a lightness of 0 to 100, and a and b are shifted by 128. The
    // bytes 255, 128, 128 give l = 100 and a = b = 0, which comes out as white.
    const double l = l8 * 100.0 / 255.0, a = a8 - 128.0, b = b8 - 128.0;
    const double fy = (l + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - b / 200.0;
    // A cube with a straight line for small values; the two meet at 6/29.
    const auto inverse = [](double t) {
        return t > 6.0 / 29.0 ? t * t * t : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0);
    };
    const double x = 0.9642 * inverse(fx), y = inverse(fy), z = 0.8249 * inverse(fz);
    const double rl = 3.1338561 * x - 1.6168667 * y - 0.4906146 * z;
    const double gl = -0.9787684 * x + 1.9161415 * y + 0.0334540 * z;
    const double bl = 0.0719453 * x - 0.2289914 * y + 1.4052427 * z;
    const auto encode = [](double c) {
        // Many Lab colours lie outside sRGB. Without the clamp a negative value would give a
        // negative byte, and one above 1 would spill into the next channel.
        c = std::clamp(c, 0.0, 1.0);
        c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
        return static_cast<int>(std::lround(c * 255.0));
    };
    return qRgb(encode(rl), encode(gl), encode(bl));
}

class TPsdImage {
public:
    TPsdImage(const THeader& header, std::span<const std::uint8_t> palette)
        : FHeader(header), FColours(ColourChannels(header.Mode, header.Channels)),
          FConverter(header.Depth), FPalette(palette),
          FPlanes(static_cast<std::size_t>(FColours), std::vector<std::uint8_t>()) {}

    // Must succeed before the first PutRow, which writes into the image and the planes without
    // checking them.
    bool Allocate() {
        FImage = QImage(FHeader.Width, FHeader.Height, QImage::Format_RGB32);
        if (FImage.isNull())
            return false;
        // The fill also sets the unused top byte of each pixel, which WriteChannel then leaves as
        // it is.
        FImage.fill(Qt::white);
        // Modes that mix channels need every colour channel of the picture at once;
        // the others go straight into the picture.
        if (Mixes())
            for (auto& plane : FPlanes)
                plane.resize(static_cast<std::size_t>(FHeader.Width) * FHeader.Height);
        return true;
    }

    // Takes one row of one channel, in the file's depth.
    void PutRow(int channel, int y, std::span<const std::uint8_t> row) {
        if (channel >= FColours)
            return;
        if (!Mixes()) {
            // The buffer is kept between calls, so it is allocated once for the whole picture.
            FRow.resize(static_cast<std::size_t>(FHeader.Width));
            FConverter.ToBytes(row, FRow.data(), FHeader.Width);
            if (FColours == 1)
                WriteSingle(y, FRow.data());
            else
                WriteChannel(channel, y, FRow.data());
            return;
        }
        std::uint8_t* plane = FPlanes[static_cast<std::size_t>(channel)].data() +
                              static_cast<std::size_t>(y) * FHeader.Width;
        FConverter.ToBytes(row, plane, FHeader.Width);
        // Rows come channel by channel, so with the last colour channel's row y the other planes
        // already hold theirs. Delivering the channels in another order would mix unfinished
        // planes.
        if (channel == FColours - 1)
            WriteMixed(y);
    }

    // Moves the picture out, so it can be taken once, after the last row.
    QImage Take() { return std::move(FImage); }

private:
    bool Mixes() const { return FHeader.Mode == KCmyk || FHeader.Mode == KLab; }

    // Channel 0, 1, 2 are red, green, blue; a second and last channel stands for both
    // green and blue.
    void WriteChannel(int channel, int y, const std::uint8_t* values) {
        auto* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
        // Channels 0, 1, 2 go to bits 16, 8 and 0. The mask clears that byte alone, so the
        // channels written earlier stay.
        const int shift = 16 - 8 * channel;
        const QRgb mask = ~(QRgb{0xFF} << shift);
        const bool alsoBlue = channel == 1 && FColours == 2;
        for (int x = 0; x < FHeader.Width; ++x) {
            QRgb pixel = (line[x] & mask) | (QRgb{values[x]} << shift);
            if (alsoBlue)
                pixel = (pixel & ~QRgb{0xFF}) | values[x];
            line[x] = pixel;
        }
    }

    void WriteSingle(int y, const std::uint8_t* values) {
        auto* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
        if (FHeader.Mode == KIndexed) {
            for (int x = 0; x < FHeader.Width; ++x) {
                const std::size_t i = values[x];
                // The palette holds 256 reds, then 256 greens, then 256 blues: index 5 reads bytes
                // 5, 261 and 517. DecodePsd has made sure that all 768 are there.
                line[x] = qRgb(FPalette[i], FPalette[256 + i], FPalette[512 + i]);
            }
            return;
        }
        // Bitmap, grayscale, duotone and single-channel files all end here as shades of grey.
        for (int x = 0; x < FHeader.Width; ++x)
            line[x] = qRgb(values[x], values[x], values[x]);
    }

    void WriteMixed(int y) {
        auto* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
        const std::size_t offset = static_cast<std::size_t>(y) * FHeader.Width;
        const std::uint8_t* c0 = FPlanes[0].data() + offset;
        const std::uint8_t* c1 = FPlanes[1].data() + offset;
        const std::uint8_t* c2 = FPlanes[2].data() + offset;
        if (FHeader.Mode == KCmyk) {
            // The file keeps ink inverted: 255 is no ink.
            const std::uint8_t* k = FPlanes[3].data() + offset;
            // Each colour is scaled by black: 200 with a black value of 128 gives 100. The product
            // is computed in int, so it doesn't overflow a byte.
            for (int x = 0; x < FHeader.Width; ++x)
                line[x] = qRgb(c0[x] * k[x] / 255, c1[x] * k[x] / 255, c2[x] * k[x] / 255);
            return;
        }
        for (int x = 0; x < FHeader.Width; ++x)
            line[x] = LabToRgb(c0[x], c1[x], c2[x]);
    }

    THeader FHeader;
    // Must stay declared before FPlanes, whose size the constructor takes from it.
    int FColours;
    TRowConverter FConverter;
    // A view into the file's data, which must outlive this object.
    std::span<const std::uint8_t> FPalette;
    // One plane for each colour channel, left empty unless Mixes() holds.
    std::vector<std::vector<std::uint8_t>> FPlanes;
    std::vector<std::uint8_t> FRow;
    QImage FImage;
};

// The file keeps one whole channel after the other. Extra channels follow the colour ones, so they
// are simply not read.
bool ReadRaw(TReader& in, const THeader& h, std::size_t rowBytes, TPsdImage& image) {
    const int channels = ColourChannels(h.Mode, h.Channels);
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < h.Height; ++y) {
            const auto row = in.Bytes(rowBytes);
            if (!in.Ok())
                return false;
            image.PutRow(c, y, row);
        }
    return true;
}

bool ReadPackBits(TReader& in, const THeader& h, std::size_t rowBytes, TPsdImage& image) {
    // Version 2 files store each row's packed length in four bytes instead of two.
    const int countBytes = h.Version == 2 ? 4 : 2;
    // The table of lengths covers all channels, including those left out of the picture. Counting
    // the colour channels alone would start the pixel data in the middle of the table.
    const std::size_t rows = static_cast<std::size_t>(h.Channels) * h.Height;
    const auto counts = in.Bytes(rows * countBytes);
    if (!in.Ok())
        return false;
    const int channels = ColourChannels(h.Mode, h.Channels);
    std::vector<std::uint8_t> row(rowBytes);
    // Runs on across the channels, as the table does: with a height of 100, row 3 of channel 1 is
    // entry 103.
    std::size_t index = 0;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < h.Height; ++y, ++index) {
            std::uint64_t length = 0;
            for (int b = 0; b < countBytes; ++b)
                length = (length << 8) | counts[index * countBytes + b];
            const auto packed = in.Bytes(length);
            if (!in.Ok() || !UnpackRow(packed, row))
                return false;
            image.PutRow(c, y, row);
        }
    return true;
}

} // namespace

bool IsPsdHead(std::span<const std::uint8_t> head, std::int64_t fileSize) {
    // The header takes 26 bytes, so a file must be longer than that to hold a picture.
    if (fileSize <= 26 || head.size() < 6)
        return false;
    const char* signature = "8BPS";
    // Setting the bit 0x20 makes the comparison ignore the case of the letters. ReadHeader later
    // asks for the exact capitals.
    for (int i = 0; i < 4; ++i)
        if ((head[i] | 0x20) != (signature[i] | 0x20))
            return false;
    // Takes version 1 alone, stored as the bytes 00 01.
    return head[4] == 0 && head[5] == 1;
}

QImage DecodePsd(std::span<const std::uint8_t> data, const TPictureLimits& limits) {
    TReader in(data);
    const std::optional<THeader> header = ReadHeader(in);
    // All limits are checked before any memory is set aside for the picture, with the product in
    // 64 bits.
    if (!header || !Supported(*header) || header->Width > limits.MaxSide ||
        header->Height > limits.MaxSide ||
        std::int64_t{header->Width} * header->Height * 4 > limits.MaxBytes)
        return {};
    // This section has to be read in every mode, since the next one starts behind it; its content
    // matters for indexed colour.
    const std::uint64_t paletteLength = in.Number(4);
    const auto palette = in.Bytes(paletteLength);
    if (header->Mode == KIndexed && palette.size() < 768)
        return {};
    in.Skip(in.Number(4));                            // image resources
    in.Skip(in.Number(header->Version == 2 ? 8 : 4)); // layers and masks
    const int compression = static_cast<int>(in.Number(2));
    // One test covers all the reads above, because a failed read makes the later ones fail too.
    if (!in.Ok())
        return {};
    // Rounded up to whole bytes: 10 pixels take 2 bytes at depth 1 and 20 bytes at depth 16.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(header->Width) * static_cast<std::size_t>(header->Depth) + 7) / 8;
    TPsdImage image(*header, palette);
    if (!image.Allocate())
        return {};
    // Stays false for any other compression number, so such a file gives a null image.
    bool read = false;
    if (compression == 0)
        read = ReadRaw(in, *header, rowBytes, image);
    else if (compression == 1)
        read = ReadPackBits(in, *header, rowBytes, image);
    return read ? image.Take() : QImage();
}

} // namespace tarnel
