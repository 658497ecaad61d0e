#pragma once

#include <QByteArray>

#include <cstdint>

class QTextDocument;

namespace tarnel {

// Reads an RTF document into a QTextDocument: fonts, sizes, bold, italic, underline,
// strike-through, colours, paragraphs with alignment and indents, line breaks, tabs,
// \uN with \ucN, and \'hh by the document's code page. Destinations that are not
// drawn (tables of fonts and colours once read, \* groups, pictures, fields'
// instructions, document information) are passed over. One pass, no recursion.
class TRtfReader {
public:
    struct TResult {
        bool Ok = false;             // false when the data is no RTF document
        std::int64_t Characters = 0; // characters put into the document
        bool Truncated = false;      // the character budget ran out
    };

    // Stops once `maxCharacters` characters are in the document.
    static TResult Read(const QByteArray& data, QTextDocument& document,
                        std::int64_t maxCharacters = INT64_MAX);

    static bool LooksLikeRtf(const QByteArray& data);
};

} // namespace tarnel
