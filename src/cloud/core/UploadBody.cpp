/*
 * Produces the upload body as a stream: read is called repeatedly, and each call carries on where
 * the last one stopped, using one sent-offset per part. Parts go out in order: opening, custom
 * data, content, closing. A part starts only once the part before it is fully out. Content is read
 * block by block with a report after each read, and a block that does not fit is kept in a carry
 * buffer that the next call drains first.
 */
#include "cloud/core/UploadBody.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

UploadBody::UploadBody(QByteArray opening, QByteArray customData, QIODevice& content, int64_t contentSize,
                       QByteArray closing, Blocks blocks, std::function<void(int64_t sent)> report)
    : FOpening(std::move(opening)),
      FCustomData(std::move(customData)),
      FContent(content),
      FContentSize(contentSize),
      FClosing(std::move(closing)),
      FBlocks(blocks),
      FReport(std::move(report))
{
}

int64_t UploadBody::total() const
{
    // Counts the declared content size, not the length the device turns out to have.
    return FOpening.size() + FCustomData.size() + FContentSize + FClosing.size();
}

int64_t UploadBody::copyFixed(const QByteArray& text, int64_t& offset, char* buffer, int64_t max)
{
    // Copies the rest of text past offset, at most max bytes, and returns 0 once offset is at the
    // end. Example: text of 10 bytes, offset 8, max 5 gives 2 bytes.
    const int64_t n = std::min<int64_t>(max, text.size() - offset);
    std::memcpy(buffer, text.constData() + offset, size_t(n));
    offset += n;
    return n;
}

int64_t UploadBody::readContent(char* buffer, int64_t max)
{
    // Whatever is left of a carried block goes out before any new read.
    int64_t filled = copyFixed(FCarry, FCarrySent, buffer, max);
    while (!FContentDone && filled < max) {
        // A block is read whole; when the buffer has no room for one, the
        // rest of it waits for the next buffer.
        const bool direct = max - filled >= FBlocks.size;
        char* target = buffer + filled;
        if (!direct) {
            FCarry.resize(FBlocks.size);
            target = FCarry.data();
        }
        const int64_t n = FContent.read(target, FBlocks.size);
        if (n > 0) {
            FContentSent += n;
            FReport(FContentSent);
        } else if (FBlocks.reportEmptyRead) {
            FReport(FContentSent);
        }
        // Example with size 4096: a read of 1000 ends the content when endOnShortBlock is set;
        // otherwise only a read of 0 or less ends it.
        const bool ended = FBlocks.endOnShortBlock ? n != FBlocks.size : n <= 0;
        // The declared size is what the request promised: never send more.
        if (ended || FContentSent >= FContentSize) {
            if (!ended && FBlocks.reportEmptyRead)
                FReport(FContentSent);
            FContentDone = true;
        }
        if (direct) {
            filled += std::max<int64_t>(n, 0);
        } else {
            FCarry.resize(std::max<int64_t>(n, 0));
            FCarrySent = 0;
            filled += copyFixed(FCarry, FCarrySent, buffer + filled, max - filled);
            break;
        }
    }
    return filled;
}

int64_t UploadBody::read(char* buffer, int64_t max)
{
    int64_t filled = 0;
    filled += copyFixed(FOpening, FOpeningSent, buffer + filled, max - filled);
    filled += copyFixed(FCustomData, FCustomSent, buffer + filled, max - filled);
    // Content starts only once both fixed parts are fully out, so a small max can leave it for
    // later calls.
    if (FOpeningSent == FOpening.size() && FCustomSent == FCustomData.size())
        filled += readContent(buffer + filled, max - filled);
    // The closing waits until the content has ended and the carry is drained.
    if (FContentDone && FCarrySent == FCarry.size())
        filled += copyFixed(FClosing, FClosingSent, buffer + filled, max - filled);
    return filled;
}
