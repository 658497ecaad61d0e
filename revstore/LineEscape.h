#pragma once

#include <string>
#include <string_view>

namespace tarnel {

// The store's hidden files hold one record a line, fields split by tabs. Names may hold
// any byte but "/" and NUL, notes any text: tabs, line ends (CR too, which a reader
// would take for part of a CR LF) and backslashes are escaped.
void AppendEscaped(std::string& line, std::string_view text);
// False for an escape the writer never makes.
bool Unescape(std::string_view text, std::string& out);

} // namespace tarnel
