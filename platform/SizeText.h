#pragma once

#include <QString>

#include <cstdint>

namespace tarnel {

// "1.2 GB": a size as the desktop's file managers show it, in the user's locale.
QString SizeText(std::uint64_t bytes);

} // namespace tarnel
