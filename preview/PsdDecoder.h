#pragma once

#include <QImage>

#include <cstdint>
#include <limits>
#include <span>

namespace tarnel {

// The limits a decoded picture must stay within.
// How large a decoded picture may be: by its memory (32 bits a pixel), and by a side
// only where Qt's own pictures cannot go (a line of a 32-bit picture must fit an int).
struct TPictureLimits {
    int MaxSide = std::numeric_limits<int>::max() / 4;
    std::int64_t MaxBytes = std::int64_t{1} << 30;
};

// True for the head of a Photoshop document of version 1: "8BPS" (letters in any
// case), version 1, and more than 26 bytes in the file.
bool IsPsdHead(std::span<const std::uint8_t> head, std::int64_t fileSize);

// The merged picture of a Photoshop document (version 1) or large document
// (version 2): colour modes bitmap, grayscale, duotone, indexed, RGB, CMYK,
// multichannel and Lab, 1/8/16/32 bits per channel, raw or PackBits. Extra
// channels are left out, so alpha is drawn opaquely. A null image for anything
// damaged, unsupported or beyond the limits; the input is never read out of bounds.
QImage DecodePsd(std::span<const std::uint8_t> data, const TPictureLimits& limits = {});

} // namespace tarnel
