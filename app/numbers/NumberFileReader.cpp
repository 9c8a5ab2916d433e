#include "numbers/NumberFileReader.h"

#include "numbers/FreeTextNumberCollector.h"
#include "numbers/LineNumberCollector.h"
#include "numbers/NumberBatch.h"
#include "numbers/NumberTextDecoder.h"

#include <istream>
#include <memory>
#include <vector>

NumberFileReader::NumberFileReader(const Mp::MobileToken& token, NumberFileFormat format)
    : token_(token), format_(format) {}

NumberFileReader::Result NumberFileReader::read(std::istream& in, const BatchSink& sink,
                                                const Progress& progress,
                                                std::stop_token stop) const {
    NumberBatch batch(batchSize_, sink);
    NumberTextDecoder decoder;
    std::unique_ptr<NumberCollector> collector;
    LineNumberCollector* lines = nullptr;
    if (format_ == NumberFileFormat::OneNumberPerLine) {
        auto lineCollector = std::make_unique<LineNumberCollector>(token_, batch);
        lines = lineCollector.get();
        collector = std::move(lineCollector);
    } else if (chunkSize_ != 0) {
        collector = std::make_unique<FreeTextNumberCollector>(token_, batch, chunkSize_);
    } else {
        collector = std::make_unique<FreeTextNumberCollector>(token_, batch);
    }

    Result result;
    std::vector<char> block(kBlockSize);
    std::string text;
    text.reserve(kBlockSize * 2);
    auto feedText = [&] {
        if (text.empty())
            return;
        if (lines != nullptr)
            lines->setBytesAreCharacters(decoder.bytesAreCharacters());
        collector->feed(text);
        text.clear();
    };

    for (;;) {
        if (stop.stop_requested()) {
            result.cancelled = true;
            break;
        }
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0) {
            decoder.decode(std::string_view(block.data(), got), text);
            feedText();
        }
        if (in.bad()) {
            result.failed = true;
            break;
        }
        if (in.eof() || got == 0)
            break;
        if (progress)
            progress(batch.count());
    }

    if (!result.cancelled && !result.failed) {
        decoder.finish(text);
        feedText();
        collector->finish();
    }
    batch.flush();
    result.count = batch.count();
    if (lines != nullptr) {
        result.skipped = lines->skippedLines();
        result.firstSkipped = lines->firstSkipped();
    }
    if (progress)
        progress(result.count);
    return result;
}
