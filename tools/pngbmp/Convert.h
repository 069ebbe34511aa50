#pragma once
// The converter's one job: write a picture file's content beside it in the other format.
#include "pngio.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pngbmp {

enum class Format { Bmp, Png };

// "bmp" or "png", exactly; nothing for any other name.
std::optional<Format> formatNamed(std::string_view name);

// The input path with the text after the last full stop of its file name replaced by the format's
// extension; a file name without a full stop gets the extension appended after one.
std::string outputPathFor(const std::string &input, Format format);

// A failed conversion; the text is one line naming the file and the reason.
class ConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the PNG, PAM or BMP at input and writes outputPathFor(input, format) completely or not at all.
// Returns the output path. Throws ConvertError.
std::string convertFile(const std::string &input, Format format, const pngio::Limits &limits = {});

}  // namespace pngbmp
