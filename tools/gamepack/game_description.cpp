// Packing: the description read, built and checked against the game's
// sources, then every output written (see game_description.h).
#include "tools/gamepack/game_description.h"

#include <filesystem>
#include <fstream>

#include "engine/support/file_reader.h"
#include "tools/gamepack/builder.h"
#include "tools/gamepack/game_sources.h"
#include "tools/gamepack/link_source.h"

namespace gamepack {

namespace fs = std::filesystem;

namespace {

// Written beside the target and renamed, so that a failed run never leaves a
// partial file that looks up to date.
bool WriteWhole(const std::string& path, const std::string& bytes,
                std::vector<std::string>* errors) {
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // "out/game.bin" is first written as "out/game.bin.partial"; staying in the same folder keeps
    // the rename within one file system.
    const fs::path temporary = target.string() + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so the single test below catches a failed open,
        // write or flush.
        out.close();
        if (!out) {
            if (errors) errors->push_back(path + ": cannot be written");
            fs::remove(temporary, ec);
            return false;
        }
    }
    // Replaces an existing target, which keeps its old contents up to this step.
    fs::rename(temporary, target, ec);
    if (ec) {
        if (errors) errors->push_back(path + ": cannot be written (" + ec.message() + ")");
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

// Generated sources are rewritten only when they change, so that an
// unchanged link record does not make the game compile again.
bool WriteIfChanged(const std::string& path, const std::string& text,
                    std::vector<std::string>* errors) {
    std::string old, error;
    // A file that is absent or cannot be read counts as changed and is written anew.
    if (File_ReadText(path.c_str(), FileKind::ToolInput, &old, &error) && old == text) return true;
    return WriteWhole(path, text, errors);
}

void Collect(const Messages& messages, std::vector<std::string>* errors) {
    if (errors) errors->insert(errors->end(), messages.list.begin(), messages.list.end());
}

}  // namespace

bool BuildDescription(const Description& description, const BuildSettings& settings,
                      vtwriter::DataFile* file, std::vector<ResourceName>* resources,
                      Messages& messages) {
    // Success is judged by messages added from here on, so problems reported earlier by the caller
    // do not make this build fail.
    const size_t before = messages.list.size();
    Builder builder(description, settings, *file, messages);
    builder.Run();
    if (resources) *resources = builder.Resources();
    return messages.list.size() == before;
}

bool BuildDataFile(const std::string& jsonText, const std::string& source, vtwriter::DataFile* file,
                   std::vector<std::string>* errors) {
    Messages messages;
    Description description;
    if (description.ReadDocument(jsonText, source, messages))
        BuildDescription(description, BuildSettings{}, file, nullptr, messages);
    // A failed read skips the build, but its messages still reach the caller, and the result
    // depends on there being none.
    Collect(messages, errors);
    return messages.list.empty();
}

bool Pack(const PackOptions& options, std::vector<std::string>* errors) {
    Messages messages;
    Description description;
    // Only an unreadable description stops the run at once. Scan, build and link problems gather
    // in messages, so one run reports them together.
    if (!description.ReadPath(options.description, messages)) {
        Collect(messages, errors);
        return false;
    }
    const bool withLink = !options.gameSources.empty() && !options.linkOutput.empty();
    GameSources sources;
    BuildSettings settings;
    settings.fileDirectories = options.fileDirectories;
    // Starts false without a link record, so user variables are then never passed on, even if
    // folders were scanned.
    bool scanned = withLink;
    for (const std::string& folder : options.gameSources)
        scanned = ScanGameSources(folder, &sources, messages) && scanned;
    // The set is sorted, so this list is in name order: adding "b" to "a" and "c" moves "c" from
    // position 1 to 2.
    if (scanned)
        settings.userVariables.assign(sources.userVariables.begin(), sources.userVariables.end());

    vtwriter::DataFile file;
    std::vector<ResourceName> resources;
    // The result is not needed here because any failure leaves a message, which is tested before
    // writing. The build must come before MakeLinkInputs, which takes the codes and resources it
    // fills in.
    BuildDescription(description, settings, &file, &resources, messages);
    LinkInputs link;
    if (withLink) {
        link = MakeLinkInputs(file.codes, sources, resources);
        CheckDefinitions(link, sources, options.gameSources.front(), messages);
    }
    std::vector<uint8_t> bytes;
    std::string why;
    // The bytes are built only from a description without problems, as file may be incomplete
    // otherwise. A failure here becomes a message too, so the next test covers it.
    if (messages.list.empty() && !file.Build(&bytes, &why)) messages.Add(options.description, why);
    if (!messages.list.empty()) {
        Collect(messages, errors);
        return false;
    }

    // Nothing has been written up to this point. The data file goes first, and the link sources
    // follow only if it succeeds.
    if (!WriteWhole(options.output, std::string(bytes.begin(), bytes.end()), errors)) return false;
    if (!withLink) return true;
    const fs::path folder(options.linkOutput);
    return WriteIfChanged((folder / "game_names.h").string(), NamesHeaderText(link), errors) &&
           WriteIfChanged((folder / "game_link.cpp").string(), LinkSourceText(link), errors);
}

bool PackFile(const std::string& input, const std::string& output,
              std::vector<std::string>* errors) {
    PackOptions options;
    options.description = input;
    options.output = output;
    return Pack(options, errors);
}

}  // namespace gamepack
