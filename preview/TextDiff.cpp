/*
 * Compares two in-memory texts with libgit2 and hands the outcome to the caller, either as printed
 * patch lines or as bare line ranges. Both entry points go through Engine(), which loads the
 * library and fills a table of function pointers, then build their options and call through that
 * table. Results come back through C callbacks, whose payload pointer carries the caller's sink or
 * the vector being filled. A negative return code from the library turns into a
 * std::runtime_error.
 */
#include "preview/TextDiff.h"

#include <dlfcn.h>
#include <git2.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tarnel {

namespace {

// git's own engine (libgit2's xdiff), loaded at the first diff: a program that
// never compares does not pay for loading it and the libraries it needs.
struct TEngine {
    decltype(&git_libgit2_init) Init = nullptr;
    decltype(&git_error_last) LastError = nullptr;
    decltype(&git_diff_options_init) OptionsInit = nullptr;
    decltype(&git_patch_from_buffers) PatchFromBuffers = nullptr;
    decltype(&git_patch_free) PatchFree = nullptr;
    decltype(&git_patch_get_delta) PatchDelta = nullptr;
    decltype(&git_patch_print) PatchPrint = nullptr;
    decltype(&git_diff_buffers) DiffBuffers = nullptr;
};

// T is deduced from the engine's field, so the address from dlsym is cast to the very signature
// that git2.h declares. A missing symbol throws here instead of leaving a null pointer to be
// called later.
template <typename T> void Bind(void* library, const char* name, T& function) {
    function = reinterpret_cast<T>(dlsym(library, name));
    if (function == nullptr)
        throw std::runtime_error(std::string("The diff engine lacks ") + name + ".");
}

TEngine LoadEngine() {
    // Kept loaded for the life of the program.
    void* library = dlopen(TARNEL_LIBGIT2_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error(std::string("The diff engine could not be loaded: ") + dlerror());
    TEngine engine;
    Bind(library, "git_libgit2_init", engine.Init);
    Bind(library, "git_error_last", engine.LastError);
    Bind(library, "git_diff_options_init", engine.OptionsInit);
    Bind(library, "git_patch_from_buffers", engine.PatchFromBuffers);
    Bind(library, "git_patch_free", engine.PatchFree);
    Bind(library, "git_patch_get_delta", engine.PatchDelta);
    Bind(library, "git_patch_print", engine.PatchPrint);
    Bind(library, "git_diff_buffers", engine.DiffBuffers);
    // Initialisation has to come before the other libgit2 calls. It returns a running count, so
    // only a negative value is a failure. Fail() is no use here: it calls Engine(), whose static
    // is still being initialised at this point.
    if (engine.Init() < 0)
        throw std::runtime_error("The diff engine could not start.");
    return engine;
}

const TEngine& Engine() {
    // The language initialises this once, even when several threads arrive together. If LoadEngine
    // throws, the static stays unset and the next call tries again.
    static const TEngine engine = LoadEngine();
    return engine;
}

[[noreturn]] void Fail() {
    // libgit2 keeps its last error per thread, so it is read on the thread whose call failed,
    // before another libgit2 call can replace it.
    const git_error* error = Engine().LastError();
    throw std::runtime_error(error != nullptr ? error->message : "The diff failed.");
}

TDiffLineKind KindOf(char origin) {
    switch (origin) {
    case GIT_DIFF_LINE_FILE_HDR:
        return TDiffLineKind::FileHeader;
    case GIT_DIFF_LINE_HUNK_HDR:
        return TDiffLineKind::HunkHeader;
    case GIT_DIFF_LINE_ADDITION:
        return TDiffLineKind::Added;
    case GIT_DIFF_LINE_DELETION:
        return TDiffLineKind::Removed;
    case GIT_DIFF_LINE_BINARY:
        return TDiffLineKind::Binary;
    case GIT_DIFF_LINE_CONTEXT_EOFNL:
    case GIT_DIFF_LINE_ADD_EOFNL:
    case GIT_DIFF_LINE_DEL_EOFNL:
        return TDiffLineKind::NoNewline;
    default:
        return TDiffLineKind::Context;
    }
}

int PrintLine(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line,
              void* payload) {
    const auto& sink = *static_cast<const TDiffSink*>(payload);
    const TDiffLineKind kind = KindOf(line->origin);
    const std::string_view content(line->content, line->content_len);
    // libgit2 keeps the origin mark of these three kinds apart from the content, so it is put back
    // in front: '+' with "a\n" reaches the sink as "+a\n". The view points into a local string, so
    // a sink that wants the text later must copy it.
    if (kind == TDiffLineKind::Context || kind == TDiffLineKind::Added ||
        kind == TDiffLineKind::Removed) {
        std::string text(1, line->origin);
        text.append(content);
        sink(kind, text);
    } else {
        sink(kind, content);
    }
    // Any other value would make libgit2 stop printing and report an error.
    return 0;
}

git_diff_options Options(int context) {
    git_diff_options options{};
    // This fills the whole structure with defaults, so it must run before the fields below are
    // set.
    if (Engine().OptionsInit(&options, GIT_DIFF_OPTIONS_VERSION) < 0)
        Fail();
    options.context_lines = static_cast<std::uint32_t>(context);
    // Patience keeps moved and repeated lines (braces, blank lines) from pairing up
    // across unrelated blocks.
    options.flags = GIT_DIFF_PATIENCE;
    options.old_prefix = "";
    options.new_prefix = "";
    return options;
}

int AddHunk(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
    // A run without lines on a side names the line before it, counted from 1.
    const auto start = [](int line, int count) { return count == 0 ? line : line - 1; };
    static_cast<std::vector<TDiffHunk>*>(payload)->push_back(
        {start(hunk->old_start, hunk->old_lines), hunk->old_lines,
         start(hunk->new_start, hunk->new_lines), hunk->new_lines});
    return 0;
}

} // namespace

void UnifiedDiff(std::string_view oldText, std::string_view newText, const std::string& oldLabel,
                 const std::string& newLabel, const TDiffSink& sink, int context) {
    const TEngine& engine = Engine();
    const git_diff_options options = Options(context);
    git_patch* raw = nullptr;
    if (engine.PatchFromBuffers(&raw, oldText.data(), oldText.size(), oldLabel.c_str(),
                                newText.data(), newText.size(), newLabel.c_str(), &options) < 0)
        Fail();
    // Frees the patch on every way out, the throw in Fail() included. The deleter is the loaded
    // pointer; git_patch_free itself only lends its type.
    const std::unique_ptr<git_patch, decltype(&git_patch_free)> patch(raw, engine.PatchFree);
    if (engine.PatchDelta(patch.get())->status == GIT_DELTA_UNMODIFIED)
        return;
    if (engine.PatchPrint(patch.get(), PrintLine, const_cast<TDiffSink*>(&sink)) < 0)
        Fail();
}

std::vector<TDiffHunk> DiffHunks(std::string_view oldText, std::string_view newText) {
    const TEngine& engine = Engine();
    git_diff_options options = Options(0);
    options.interhunk_lines = 0;
    // Without this flag, content with NUL bytes would count as binary and no hunk would be
    // reported, as if the texts were equal. It is added with |= to keep the patience flag from
    // Options().
    options.flags |= GIT_DIFF_FORCE_TEXT;
    std::vector<TDiffHunk> hunks;
    if (engine.DiffBuffers(oldText.data(), oldText.size(), nullptr, newText.data(), newText.size(),
                           nullptr, &options, nullptr, nullptr, AddHunk, nullptr, &hunks) < 0)
        Fail();
    return hunks;
}

} // namespace tarnel
