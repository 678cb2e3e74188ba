#pragma once

#include <cstdint>
#include <functional>

// Cuts a reply body into the read blocks of the transport (1023 or 1025
// bytes) and reports the running count after each block, whatever pieces the
// network delivers, so a body of n bytes gives the same reports every time.
class DownloadProgress {
public:
    DownloadProgress(int64_t blockSize, std::function<void(int64_t position)> report)
        : FBlock(blockSize), FReport(std::move(report)) {}

    void add(int64_t bytes)
    {
        FPosition += bytes;
        while (FPosition - FReported >= FBlock) {
            FReported += FBlock;
            FReport(FReported);
        }
    }
    // The last, short block; with finalRead also the closing read of 0 bytes.
    void finish(bool finalRead)
    {
        if (FPosition > FReported) {
            FReported = FPosition;
            FReport(FReported);
        }
        if (finalRead)
            FReport(FPosition);
    }
    int64_t position() const { return FPosition; }

private:
    int64_t FBlock;
    std::function<void(int64_t)> FReport;
    int64_t FPosition = 0;
    int64_t FReported = 0;
};
