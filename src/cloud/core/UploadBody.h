#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

class QIODevice;

// The body of a streamed upload: an opening text, custom data, the content
// read from a device, a closing text. The content is read in fixed blocks with
// a report after each, but the transport is handed whole buffers of many
// blocks: small writes would halve the throughput.
class UploadBody {
public:
    struct Blocks {
        int64_t size = 4096;
        // Content ends with the first block shorter than size (else: with an empty read).
        bool endOnShortBlock = true;
        // The closing empty read is reported too.
        bool reportEmptyRead = false;
    };

    UploadBody(QByteArray opening, QByteArray customData, QIODevice& content, int64_t contentSize,
               QByteArray closing, Blocks blocks, std::function<void(int64_t sent)> report);

    // Declared length of the whole body.
    int64_t total() const;
    // Fills buffer with up to max bytes; 0 at the end.
    int64_t read(char* buffer, int64_t max);

private:
    int64_t copyFixed(const QByteArray& text, int64_t& offset, char* buffer, int64_t max);
    int64_t readContent(char* buffer, int64_t max);

    QByteArray FOpening;
    QByteArray FCustomData;
    QIODevice& FContent;
    int64_t FContentSize;
    QByteArray FClosing;
    Blocks FBlocks;
    std::function<void(int64_t)> FReport;
    int64_t FOpeningSent = 0;
    int64_t FCustomSent = 0;
    int64_t FClosingSent = 0;
    int64_t FContentSent = 0;
    bool FContentDone = false;
    // A block that did not fit into the last buffer, and how much of it went out.
    QByteArray FCarry;
    int64_t FCarrySent = 0;
};
