// Help text fitted to the reader's terminal: lines broken between words at a width, continuation
// lines indented under the text they continue.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hosts {

// The width help is wrapped at: the terminal's columns when standard output is one, else 80.
std::size_t helpWidth();

// `line` broken between words so that no line is wider than `width` (a word longer than that breaks
// after a '|' of its choices where one fits, else stands alone); lines after the first start with `indent` spaces. Ends without a newline.
std::string wrapLine(std::string_view line, std::size_t width, std::size_t indent);

// A block of help text wrapped at `width`: each paragraph of unindented lines (a line starting with
// one word and a colon, "Output: ...", begins a new one) is joined and wrapped; a row of two columns
// ("  name  what it does") is wrapped under its second column; another indented line is code, kept
// whole and moved left only as far as it must to fit; blank lines stay.
std::string wrapText(std::string_view text, std::size_t width);

}  // namespace hosts
