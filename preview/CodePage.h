#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>

namespace tarnel {

// Decodes 8-bit text of a Windows code page (1250..1258, 874, 932, 936, 949, 950,
// 10000 for Mac Roman ...) through the C library's converters. Unknown pages read as
// 1252; bytes a page lacks become U+FFFD. Converters are kept for reuse.
class TCodePages {
public:
    TCodePages();
    ~TCodePages();
    TCodePages(const TCodePages&) = delete;
    TCodePages& operator=(const TCodePages&) = delete;

    QString Decode(const QByteArray& bytes, int codePage);

    // The code page of an RTF \fcharset value, or 0 for none.
    static int CodePageOfCharset(int charset);

private:
    struct TConverter;
    TConverter* ConverterFor(int codePage);

    std::map<int, std::unique_ptr<TConverter>> FConverters;
};

} // namespace tarnel
