/*
 * Turns bytes of a given code page into UTF-16 through iconv. Decode asks ConverterFor for an open
 * converter, which is kept in a map by page number, so later texts of the same page reuse it. The
 * converter holds conversion state, so each text starts with a reset, and one object must not
 * decode on two threads at once.
 */
#include "preview/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace tarnel {

struct TCodePages::TConverter {
    // iconv_open reports failure as -1, so that value stands for no converter and must not be
    // closed.
    iconv_t Handle = reinterpret_cast<iconv_t>(-1);
    ~TConverter() {
        if (Handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(Handle);
    }
};

namespace {

iconv_t Open(int codePage) {
    // Mac Roman has no CP name here; the other pages are built from their number, as in "CP1252".
    const std::string name = codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
    // Naming the byte order keeps iconv from writing a byte-order mark in front of the text.
    return iconv_open("UTF-16LE", name.c_str());
}

} // namespace

TCodePages::TCodePages() = default;
TCodePages::~TCodePages() = default;

int TCodePages::CodePageOfCharset(int charset) {
    switch (charset) {
    case 0:
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

// The map owns the result. A page that cannot be opened gets the converter of 1252 and is not
// stored under its own number, so it is tried again at the next call.
TCodePages::TConverter* TCodePages::ConverterFor(int codePage) {
    auto found = FConverters.find(codePage);
    if (found != FConverters.end())
        return found->second.get();
    auto converter = std::make_unique<TConverter>();
    converter->Handle = Open(codePage);
    // Leaving out 1252 ends the recursion: if that page fails too, its invalid handle is stored
    // and Decode has to test for it.
    if (converter->Handle == reinterpret_cast<iconv_t>(-1) && codePage != 1252)
        return ConverterFor(1252);
    return FConverters.emplace(codePage, std::move(converter)).first->second.get();
}

QString TCodePages::Decode(const QByteArray& bytes, int codePage) {
    TConverter* converter = ConverterFor(codePage);
    if (converter->Handle == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    // Null arguments put the converter back into its initial state, clearing what an earlier text
    // left behind.
    iconv(converter->Handle, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> out(static_cast<std::size_t>(bytes.size()) * 4 + 8);
    char* in = const_cast<char*>(bytes.constData());
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    QString text;
    while (inLeft > 0) {
        // Any result but -1 means that the whole input was taken. On an error iconv leaves `in` at
        // the byte it could not convert.
        if (iconv(converter->Handle, &in, &inLeft, &outPtr, &outLeft) !=
            static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            break;
        // A byte the page lacks, or a cut multi-byte sequence: one replacement each.
        text += QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()),
                                   (outPtr - out.data()) / 2);
        text += QChar::ReplacementCharacter;
        // The text so far is already appended, so the buffer starts over. For "A", a bad byte and
        // "B" the result is "A", U+FFFD, "B".
        outPtr = out.data();
        outLeft = out.size();
        ++in;
        --inLeft;
        iconv(converter->Handle, nullptr, nullptr, nullptr, nullptr);
    }
    // Appends what came after the last bad byte, or the whole text when there was none.
    text += QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()),
                               (outPtr - out.data()) / 2);
    return text;
}

} // namespace tarnel
