#include "numbers/NumberImporter.h"

#include "corekit/Log.h"
#include "facade/PrestoreDataOp.h"
#include "recstore/CADOException.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

bool openableFile(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        Common::logMessage("import: cannot test " + path + ": " + ec.message(),
                           Common::LogLevelWarning);
        return false;
    }
    if (!std::filesystem::exists(status))
        return false;
    if (std::filesystem::is_directory(status)) {
        Common::logMessage("import: " + path + " is a folder", Common::LogLevelWarning);
        return false;
    }
    return true;
}

} // namespace

NumberImporter::NumberImporter(const Mp::MobileToken& token) : token_(token) {}

NumberImporter::Result NumberImporter::importFile(const std::string& path, NumberFileFormat format,
                                                  const Progress& progress,
                                                  std::stop_token stop) const {
    Result unreadable;
    unreadable.unreadable = true;
    if (path.empty() || !openableFile(path))
        return unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Common::logMessage("import: cannot open " + path, Common::LogLevelWarning);
        return unreadable;
    }
    return importStream(in, format, path, progress, stop);
}

NumberImporter::Result NumberImporter::importText(const std::string& text, const Progress& progress,
                                                  std::stop_token stop) const {
    std::istringstream in(text);
    return importStream(in, NumberFileFormat::FreeText, "typed text", progress, stop);
}

NumberImporter::Result NumberImporter::importStream(std::istream& in, NumberFileFormat format,
                                                    const std::string& what,
                                                    const Progress& progress,
                                                    std::stop_token stop) const {
    PrestoreDataOp* store = PrestoreDataOp::getSingletonPtr();
    int stored = 0;
    int duplicates = 0;
    const auto sink = [this, store, &stored, &duplicates](std::vector<std::string>& numbers) {
        if (store != nullptr && dropKnown_)
            duplicates += store->addNewPrestoreDatas(numbers);
        else if (store != nullptr)
            store->addPrestoreDatas(numbers);
        stored += static_cast<int>(numbers.size());
    };
    NumberFileReader reader(token_, format);
    try {
        Result result = reader.read(in, sink, progress, stop);
        result.duplicates = duplicates;
        if (result.failed)
            Common::logMessage("import: reading " + what + " failed after " +
                                   std::to_string(result.count) + " numbers",
                               Common::LogLevelWarning);
        return result;
    } catch (const DataMag::CADOException& e) {
        // This runs on the dialog's worker thread, where an escaping error
        // would end the program; the numbers stored before it stay stored.
        Common::logMessage("import: storing numbers from " + what +
                               " failed: " + e.getDescription(),
                           Common::LogLevelError);
        Result result;
        result.count = stored;
        result.duplicates = duplicates;
        result.failed = true;
        return result;
    }
}
