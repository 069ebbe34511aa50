#include "WebpInput.h"

#include <webp/decode.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pngjoin {

namespace {

// The words the job's decoder uses for the same faults, so a user reads one text whichever road ran.
const char *const NotFound = "the file cannot be found";
const char *const Unreadable = "the file cannot be read";
const char *const NotRegular = "not a regular file";
const char *const Animated = "animated WebP is not supported";
const char *const Undecodable = "the decoder could not decode it";
const char *const Changed = "it changed while it was joined";

// A header read from the start of the file; more is read only when the chunks before the picture
// data need it.
constexpr size_t HeadBytes = 64 * 1024;

class Descriptor
{
public:
    explicit Descriptor(const std::string &path)
    {
        // Non-blocking, so a FIFO put in a picture's place cannot stop the join on open().
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (m_fd < 0)
            throw PictureRefused(errno == ENOENT || errno == ENOTDIR ? NotFound : Unreadable);
        struct stat info;
        if (::fstat(m_fd, &info) != 0)
            throw PictureRefused(Unreadable);
        if (!S_ISREG(info.st_mode))
            throw PictureRefused(NotRegular);
        m_size = uint64_t(info.st_size);
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    uint64_t size() const { return m_size; }

    // Reads up to count bytes more onto the end of bytes; fewer only at the file's end.
    void readMore(std::vector<uint8_t> &bytes, size_t count)
    {
        const size_t start = bytes.size();
        bytes.resize(start + count);
        size_t got = 0;
        while (got < count) {
            const ssize_t n = ::read(m_fd, bytes.data() + start + got, count - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw PictureRefused(Unreadable);
            if (n == 0)
                break;
            got += size_t(n);
        }
        bytes.resize(start + got);
    }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

// The header's features; NOT_ENOUGH_DATA is left to the caller, who may read more.
VP8StatusCode features(const std::vector<uint8_t> &bytes, WebPBitstreamFeatures &out)
{
    return WebPGetFeatures(bytes.data(), bytes.size(), &out);
}

}  // namespace

WebpSource readWebpSource(const std::string &path, uint64_t keepBytes, uint64_t maxPixels)
{
    Descriptor file(path);
    WebpSource source;
    const bool whole = file.size() <= keepBytes;
    file.readMore(source.bytes, whole ? size_t(file.size()) : HeadBytes);
    WebPBitstreamFeatures info;
    VP8StatusCode status = features(source.bytes, info);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA && !whole && source.bytes.size() == HeadBytes) {
        file.readMore(source.bytes, size_t(file.size()) - source.bytes.size());
        status = features(source.bytes, info);
    }
    if (status != VP8_STATUS_OK)
        throw PictureRefused(Undecodable);
    if (info.has_animation)
        throw PictureRefused(Animated);
    if (uint64_t(info.width) * uint64_t(info.height) > maxPixels)
        throw PictureRefused(Undecodable);
    source.width = uint32_t(info.width);
    source.height = uint32_t(info.height);
    if (!whole)
        std::vector<uint8_t>().swap(source.bytes);
    return source;
}

std::vector<uint8_t> readWholeFile(const std::string &path)
{
    Descriptor file(path);
    std::vector<uint8_t> bytes;
    file.readMore(bytes, size_t(file.size()));
    return bytes;
}

void decodeWebpInto(const std::vector<uint8_t> &bytes, uint32_t width, uint32_t height, uint8_t *destination,
                    size_t stride)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        throw PictureRefused(Undecodable);
    if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
        throw PictureRefused(Undecodable);
    if (config.input.has_animation)
        throw PictureRefused(Animated);
    // Read again since its header was: another picture now is not the one placed.
    if (uint32_t(config.input.width) != width || uint32_t(config.input.height) != height)
        throw PictureRefused(Changed);
    // The default options, as dwebp uses them, straight into the picture's place.
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = destination;
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = stride * (height - 1) + size_t(width) * 4;
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        throw PictureRefused(Undecodable);
}

}  // namespace pngjoin
