/*
 * Formats byte counts in powers of 1000, one decimal, default locale.
 */
#include "platform/SizeText.h"

#include <QLocale>

namespace tarnel {

QString SizeText(std::uint64_t bytes) {
    return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeSIFormat);
}

} // namespace tarnel
