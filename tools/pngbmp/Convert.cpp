/*
 * Turns one picture file into the other format beside it. readInput peeks at the first eight bytes
 * so that pngio can read a PNG or PAM straight from its file; any other file is loaded whole and
 * handed to readPicture, which recognises a BMP by its content. writeOutput writes into an
 * OutputFile that replaces the target only when commit() succeeds, using either the BMP writer or
 * pngio::write with an opacity flag found by scanning the alpha bytes. Any pngio::Error or
 * allocation failure on either side becomes a ConvertError naming the path.
 */
#include "Convert.h"

#include "Bmp.h"
#include "OutputFile.h"
#include "Pam.h"
#include "Picture.h"
#include "ShownPath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace pngbmp {

namespace {

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

std::vector<uint8_t> readWholeFile(const std::string &path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw pngio::Error(std::strerror(errno));
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0)
        throw pngio::Error(std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        throw pngio::Error("it is a folder");
    // The buffer is one byte longer than the file's stated size, so a single read can come back
    // short: a 100-byte file read into 101 bytes stops at 100 with no doubling.
    std::vector<uint8_t> bytes;
    // Sized from the file when it says, grown as needed when it does not (a pipe, say).
    bytes.resize(S_ISREG(status.st_mode) && status.st_size > 0 ? size_t(status.st_size) + 1 : 1 << 16);
    size_t used = 0;
    // A read that fills the buffer may not be the end, so the buffer doubles and reading resumes
    // until a read comes back short. A 70000-byte pipe fills 65536 bytes, doubles to 131072, then
    // stops at 70000.
    for (;;) {
        used += std::fread(bytes.data() + used, 1, bytes.size() - used, file.get());
        if (used < bytes.size())
            break;
        bytes.resize(bytes.size() * 2);
    }
    if (std::ferror(file.get()))
        throw pngio::Error(std::strerror(errno ? errno : EIO));
    bytes.resize(used);
    return bytes;
}

// A PNG or a PAM, which pngio reads from the file as it goes.
bool startsAsPngOrPam(const std::string &path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    uint8_t head[8];
    // If the file cannot be opened, got is 0, so neither signature matches, and readWholeFile's
    // own fopen then reports the reason.
    const size_t got = file ? std::fread(head, 1, sizeof head, file.get()) : 0;
    return pngio::hasPngSignature(head, got) || pngio::pam::hasSignature(head, got);
}

pngio::Image readInput(const std::string &path, const pngio::Limits &limits)
{
    try {
        // A PNG or PAM is read from its file as it goes; a BMP is read whole, as its rows may
        // be stored either way up.
        if (startsAsPngOrPam(path))
            return pngio::readFile(path, limits);
        const std::vector<uint8_t> bytes = readWholeFile(path);
        if (bytes.empty())
            throw pngio::Error("the file is empty");
        return readPicture(bytes.data(), bytes.size(), limits);
    } catch (const pngio::Error &error) {
        throw ConvertError("cannot read " + pngio::shownPath(path) + ": " + error.what());
    } catch (const std::bad_alloc &) {
        throw ConvertError("cannot read " + pngio::shownPath(path) + ": not enough memory");
    }
}

bool isOpaque(const pngio::Image &image)
{
    // Alpha is every fourth byte, starting at index 3. An empty image counts as opaque.
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        if (image.rgba[i] != 255)
            return false;
    return true;
}

void writeOutput(const pngio::Image &image, Format format, const std::string &path)
{
    try {
        // If anything below throws, the OutputFile is destroyed without a commit and removes its
        // temporary file, so the target is left as it was.
        pngio::OutputFile output(path, "pngbmp");
        if (format == Format::Bmp) {
            writeBmp(output.stream(), image);
        } else {
            pngio::WriteOptions options;
            options.opaque = isOpaque(image);
            pngio::write(output.stream(), image.rgba.data(), image.width, image.height, size_t(image.width) * 4,
                         options);
        }
        // commit stays inside the try, so a failed flush, close or rename is reported like any
        // other write failure.
        output.commit();
    } catch (const pngio::Error &error) {
        // The reason goes last because main's saysNoRoom only matches the strerror words at the
        // end of the text.
        throw ConvertError("cannot write " + pngio::shownPath(path) + ": " + error.what());
    } catch (const std::bad_alloc &) {
        throw ConvertError("cannot write " + pngio::shownPath(path) + ": not enough memory");
    }
}

}  // namespace

std::optional<Format> formatNamed(std::string_view name)
{
    if (name == "bmp")
        return Format::Bmp;
    if (name == "png")
        return Format::Png;
    return std::nullopt;
}

std::string outputPathFor(const std::string &input, Format format)
{
    const char *extension = format == Format::Bmp ? "bmp" : "png";
    // Only a full stop after the last slash counts: "dir.v/pic" gives "dir.v/pic.bmp", while
    // "a.png" gives "a.bmp".
    const size_t slash = input.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = input.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return input + "." + extension;
    return input.substr(0, dot + 1) + extension;
}

std::string convertFile(const std::string &input, Format format, const pngio::Limits &limits)
{
    const pngio::Image image = readInput(input, limits);
    const std::string output = outputPathFor(input, format);
    writeOutput(image, format, output);
    return output;
}

}  // namespace pngbmp
