/*
 * Runs the resource loader against real files: tests write a small folder tree, ask for resources
 * by path, mostly without an extension, and compare the returned object, the log and the cache.
 * The fixture ties together a temporary folder, a log whose error lines it collects, and a loader
 * rooted in that folder. A missing resource gives null silently, while a refused path or a broken
 * file gives null and an error line, so the pointer and the error count are often checked
 * together. Background loads return a request that is polled until it is done, and must end with
 * the same cached objects as direct loads.
 */
#include "platform/core/Resources.h"

#include "platform/core/Dispatcher.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stb/stb_image_write.h>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

/// A fresh folder per test: `root` is the resource folder, `outside` a folder next to it that holds
/// files no resource path may reach.
struct TempFolder {
    TempFolder() {
        // mkdtemp replaces the X characters in place and returns a pointer into the same buffer,
        // so this has to be a writable string that lives until `base` has copied the name.
        std::string pattern = (fs::temp_directory_path() / "mosquito-resources-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        if (made == nullptr) {
            // A fatal assertion cannot be used in a constructor. This marks the test as failed,
            // and the early return leaves all three paths empty.
            ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
            return;
        }
        base = made;
        root = base / "Resources";
        outside = base / "outside";
        fs::create_directories(root);
        fs::create_directories(outside);
    }
    ~TempFolder() {
        // The overload with an error code reports a failed cleanup without throwing, since an
        // exception leaving a destructor would end the test program. Symbolic links inside the
        // folder are removed themselves; their targets are not followed.
        std::error_code error;
        fs::remove_all(base, error);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Parent of the other two folders. Whatever a test adds beside `root`, such as a link to it,
    // is cleaned up as well.
    fs::path base;
    fs::path root;
    fs::path outside;
};

// Creates missing parent folders and replaces an existing file, which the reload test relies on.
// The assertion inside ends only this helper, not the calling test.
void WriteFile(const fs::path& file, std::string_view content) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Writing by length keeps zero bytes, which the content of the "bytes" case contains.
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    ASSERT_TRUE(out.good()) << file;
}

// Rows are packed without padding, so `pixels` must hold width * height * channels bytes: a 3 by 2
// image with 4 channels needs 24.
void WritePng(const fs::path& file, int width, int height, int channels, const Bytes& pixels) {
    fs::create_directories(file.parent_path());
    ASSERT_NE(stbi_write_png(file.string().c_str(), width, height, channels, pixels.data(), width * channels),
              0)
        << file;
}

std::string ReadWhole(const fs::path& file) {
    // The string gets its final size first and is then filled in one read. file_size throws when
    // the file does not exist.
    std::string content(static_cast<std::size_t>(fs::file_size(file)), '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
}

/// Polls like a frame loop would; false when the request did not finish within a generous bound.
template <class T> bool WaitUntilDone(const Engine::ResourceRequest<T>& request) {
    // The steady clock does not jump when the system time is changed, so the limit of ten seconds
    // holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request.IsDone()) {
        // Reached only while the request is unfinished, so a request that finishes late but before
        // the next poll still counts as done.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Error lines put paths in double quotes. Searching with the quotes demands the whole path, so a
// longer path that merely contains `text` does not match.
std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Fixture shared by the loader tests. Its members depend on each other, so the order in which they
// are declared matters.
class ResourcesTest : public testing::Test {
protected:
    ResourcesTest() {
        // The constructor body runs after all members exist, so an error logged while `resources`
        // is being built is not in `errors`. The test for a missing folder therefore sets up its
        // own log.
        log.Subscribe([this](const std::string& text, const std::string&, Engine::LogType type) {
            if (type == Engine::LogType::Error) {
                errors.push_back(text);
            }
        });
    }

    void Write(const std::string& relative, std::string_view content) {
        // `relative` must not begin with a slash: joining an absolute path would replace the root
        // instead of extending it.
        WriteFile(folder.root / relative, content);
    }

    /// True when an error line was written on the main thread that mentions `text`.
    bool ErrorMentions(std::string_view text) const {
        return std::any_of(errors.begin(), errors.end(),
                           [text](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    // The loader is built from the folder and the log, so both are declared before it. Destruction
    // runs the other way, which ends the loader while its log and files still exist.
    TempFolder folder;
    Engine::Log log;
    std::vector<std::string> errors;
    Engine::Resources resources{folder.root.string(), log};
};

// ---------------------------------------------------------------------------------------------------
// Finding files

TEST_F(ResourcesTest, TextFindsItsFileThroughTheExtensionOrder) {
    struct Case {
        const char* name;
        // File names with their contents, created in this order inside the case's own folder.
        std::vector<std::pair<std::string, std::string>> files;
        std::string request;
        // No value means that the load must give null.
        std::optional<std::string> text;
        std::string assetName;
    };
    // The cases fix the order txt, json, bytes, csv. Where two files compete, the expected loser
    // is created first in the three "before" cases, so creation order cannot explain the result.
    // In "level.1" the ending ".1" is no known extension, so ".txt" is still added and the asset
    // keeps the full name "level.1".
    const std::vector<Case> cases = {
        {"txt", {{"buildVersion.txt", "42"}}, "buildVersion", "42", "buildVersion"},
        {"json", {{"data.json", "{}"}}, "data", "{}", "data"},
        {"bytes",
         {{"blob.bytes", std::string("\x01\x00\x02", 3)}},
         "blob",
         std::string("\x01\x00\x02", 3),
         "blob"},
        {"csv", {{"table.csv", "a,b"}}, "table", "a,b", "table"},
        {"txt before json", {{"both.json", "json"}, {"both.txt", "txt"}}, "both", "txt", "both"},
        {"json before bytes", {{"x.bytes", "bytes"}, {"x.json", "json"}}, "x", "json", "x"},
        {"bytes before csv", {{"y.csv", "csv"}, {"y.bytes", "bytes"}}, "y", "bytes", "y"},
        {"nested folders", {{"Quelt/Deep/inner.txt", "deep"}}, "Quelt/Deep/inner", "deep", "inner"},
        {"exact file name", {{"notes.txt", "exact"}}, "notes.txt", "exact", "notes"},
        {"exact file name first", {{"v.txt", "exact"}, {"v.txt.txt", "appended"}}, "v.txt", "exact", "v"},
        {"exact file name, upper-case extension", {{"Loud.TXT", "upper"}}, "Loud.TXT", "upper", "Loud"},
        {"a dot in the name is no extension", {{"level.1.txt", "one"}}, "level.1", "one", "level.1"},
        {"an image is no text", {{"hero.png", "png"}}, "hero", std::nullopt, ""},
        {"a folder is no file", {{"Quelt/inside.txt", "x"}}, "Quelt", std::nullopt, ""},
        {"another kind's extension named exactly", {{"tune.wav", "RIFF"}}, "tune.wav", std::nullopt, ""},
        {"names are case-sensitive", {{"Case.txt", "x"}}, "case", std::nullopt, ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // A folder per case keeps its files, and what the loader has cached for them, away from
        // the other cases.
        const std::string prefix = "case" + std::to_string(i) + "/";
        for (const auto& [file, content] : c.files) {
            Write(prefix + file, content);
        }
        const auto asset = resources.LoadText(prefix + c.request);
        if (!c.text) {
            EXPECT_EQ(asset, nullptr);
            continue;
        }
        // Fatal, because the next lines dereference the pointer.
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->Text(), *c.text);
        EXPECT_EQ(asset->Name(), c.assetName);
    }
    // The cases that give null must be silent too: a file of another kind, a folder or a different
    // letter case counts as missing, not as an error.
    EXPECT_EQ(log.Count(Engine::LogType::Error), 0);
}

TEST_F(ResourcesTest, TextDropsTheByteOrderMarkButBytesKeepIt) {
    // The three bytes are the UTF-8 byte order mark. The literal is split because "42" directly
    // after \xBF would be read as more digits of that escape.
    Write("Quelt/buildVersion.txt", "\xEF\xBB\xBF"
                                    "42");
    const auto asset = resources.LoadText("Quelt/buildVersion");
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->Text(), "42");
    // Three bytes for the mark and two for the digits; the text view has only the two.
    EXPECT_EQ(asset->Bytes().size(), 5u);
    EXPECT_EQ(asset->Bytes()[0], 0xEF);
}

// The files hold plain text instead of sound, which works because loading audio data hands over
// the bytes without decoding them.
TEST_F(ResourcesTest, AudioDataKeepsTheFileAndItsExtension) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string request;
        // The file whose content must come back; no value means null is expected.
        std::optional<std::string> file;
        std::string extension;
    };
    const std::vector<Case> cases = {
        {"wav", {"bite.wav"}, "bite", "bite.wav", ".wav"},
        {"ogg", {"bite.ogg"}, "bite", "bite.ogg", ".ogg"},
        {"flac", {"bite.flac"}, "bite", "bite.flac", ".flac"},
        {"wav before ogg", {"bite.ogg", "bite.wav"}, "bite", "bite.wav", ".wav"},
        {"ogg before flac", {"bite.flac", "bite.ogg"}, "bite", "bite.ogg", ".ogg"},
        {"exact file name first", {"bite.wav", "bite.ogg"}, "bite.ogg", "bite.ogg", ".ogg"},
        {"extension reported in lower case", {"BITE.WAV"}, "BITE.WAV", "BITE.WAV", ".wav"},
        {"text is no audio", {"bite.txt"}, "bite", std::nullopt, ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Many cases request "bite", so without separate folders a later case would find an
        // earlier case's files or cached object.
        const std::string prefix = "case" + std::to_string(i) + "/";
        for (const std::string& file : c.files) {
            // The content names its file, so the bytes show which of several candidates was
            // chosen.
            Write(prefix + file, "content of " + file);
        }
        const auto audio = resources.LoadAudioData(prefix + c.request);
        if (!c.file) {
            EXPECT_EQ(audio, nullptr);
            continue;
        }
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->Extension(), c.extension);
        EXPECT_EQ(std::string(audio->Bytes().begin(), audio->Bytes().end()), "content of " + *c.file);
    }
}

TEST_F(ResourcesTest, SettingsAreParsedJsonObjectsFromJsonFilesOnly) {
    Write("CursorSetting.json", R"({"size": 2.5, "image": "hand"})");
    // Valid JSON under a text extension. Loading it as settings must give null without an error,
    // just as if no file were there.
    Write("TextOnly.txt", R"({"size": 1})");

    const auto settings = resources.LoadSettings("CursorSetting");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->Name(), "CursorSetting");
    EXPECT_EQ(settings->Data().at("size").get<double>(), 2.5);
    EXPECT_EQ(settings->Data().at("image").get<std::string>(), "hand");
    EXPECT_EQ(resources.LoadSettings("TextOnly"), nullptr);
    EXPECT_EQ(log.Count(Engine::LogType::Error), 0);
}

// "array" and "number" are valid JSON but no objects, and "trailing" holds one object too many, so
// a check for parse errors alone would not be enough.
TEST_F(ResourcesTest, SettingsFilesThatAreNoJsonObjectAreRefusedAndLogged) {
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"broken", "{ \"size\": "}, {"array", "[1, 2]"}, {"number", "3"}, {"empty", ""},
        {"trailing", "{} {}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("Settings/") + c.name;
        Write(path + ".json", c.content);
        // The log's count keeps growing over the loop, so each case compares it with its own
        // starting value.
        const int before = log.Count(Engine::LogType::Error);
        EXPECT_EQ(resources.LoadSettings(path), nullptr);
        EXPECT_EQ(log.Count(Engine::LogType::Error), before + 1);
        // `errors` is not cleared between cases, but each case has its own path. The line names
        // the file with its extension, not the path that was requested.
        EXPECT_TRUE(ErrorMentions(Quoted(path + ".json")));
    }
}

// The folder is empty here, so each way of loading has to report the absence through null alone.
TEST_F(ResourcesTest, MissingResourcesAreNullAndNotLogged) {
    EXPECT_EQ(resources.LoadText("Quelt/buildVersion"), nullptr);
    EXPECT_EQ(resources.LoadTexture("CenterCircle"), nullptr);
    EXPECT_EQ(resources.LoadSprite("CenterCircle"), nullptr);
    EXPECT_EQ(resources.LoadAudioData("Sounds/bite"), nullptr);
    EXPECT_EQ(resources.LoadSettings("CursorSetting"), nullptr);
    EXPECT_EQ(resources.Load("anything"), nullptr);

    const auto request = resources.LoadAsync("Sounds/bite");
    // A request for something that does not exist must still finish, or whoever polls it would
    // wait forever.
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->Asset(), nullptr);

    EXPECT_EQ(log.Count(Engine::LogType::Error), 0);
    EXPECT_EQ(log.Count(Engine::LogType::Exception), 0);
}

// ---------------------------------------------------------------------------------------------------
// Staying inside the resource folder

TEST_F(ResourcesTest, PathsThatLeaveTheFolderAreRefusedAndLogged) {
    // Every refused path would find a real file if it were followed, so a loader that forgets a check
    // returns an asset instead of null.
    Bytes pixel = {1, 2, 3, 4};
    // The outside folder is the target of paths that leave the root. The folder "a" lies inside
    // and is the target of paths that are refused for their spelling.
    for (const fs::path& folderToFill : {folder.outside, folder.root / "a"}) {
        WriteFile(folderToFill / "secret.txt", "secret");
        WriteFile(folderToFill / "secret.json", "{}");
        WriteFile(folderToFill / "secret.wav", "RIFF");
        WritePng(folderToFill / "secret.png", 1, 1, 4, pixel);
    }
    // These links lie inside the root but lead out of it, so looking at the path text alone would
    // not catch them.
    fs::create_directory_symlink(folder.outside, folder.root / "link");
    for (const char* extension : {".txt", ".json", ".wav", ".png"}) {
        fs::create_symlink(folder.outside / (std::string("secret") + extension),
                           folder.root / (std::string("leak") + extension));
    }

    // Refusal depends on the spelling as well as the destination: "a/../a/secret" would end at a
    // file inside the folder, yet the ".." alone is reason enough. Doubled or trailing slashes,
    // "." and backslashes are refused in the same way.
    const std::vector<std::string> paths = {
        "../outside/secret", "a/../../outside/secret",
        "a/../a/secret",     (folder.outside / "secret").string(),
        "/etc/passwd",       "",
        "a//secret",         "a/secret/",
        "./a/secret",        "a\\secret",
        "link/secret",       "leak",
    };
    using Loader = std::function<std::shared_ptr<const Engine::Asset>(const std::string&)>;
    // Puts the six ways of loading behind one signature by converting each result to a pointer to
    // the common base, so all of them face all twelve paths.
    const std::vector<std::pair<const char*, Loader>> loaders = {
        {"text", [this](const std::string& path) { return resources.LoadText(path); }},
        {"texture", [this](const std::string& path) { return resources.LoadTexture(path); }},
        {"sprite", [this](const std::string& path) { return resources.LoadSprite(path); }},
        {"audio", [this](const std::string& path) { return resources.LoadAudioData(path); }},
        {"settings", [this](const std::string& path) { return resources.LoadSettings(path); }},
        {"any", [this](const std::string& path) { return resources.Load(path); }},
    };
    for (const auto& [kind, load] : loaders) {
        for (const std::string& path : paths) {
            SCOPED_TRACE(std::string(kind) + " " + Quoted(path));
            // Cleared for each combination, so the size below counts the lines of this one load.
            errors.clear();
            EXPECT_EQ(load(path), nullptr);
            // One line is expected even from a loader that tries several extensions or kinds. The
            // check is fatal because front() needs an element.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors.front().find(Quoted(path)), std::string::npos) << errors.front();
        }
    }
    // The same files under their proper paths are found, so the refusals above were about the paths.
    EXPECT_NE(resources.LoadText("a/secret"), nullptr);
    EXPECT_NE(resources.LoadSprite("a/secret"), nullptr);
}

// Counterpart to the refused links: what counts is where a link ends, not that it is a link.
TEST_F(ResourcesTest, SymbolicLinksThatStayInsideTheFolderAreFollowed) {
    Write("Real/words.txt", "inside");
    fs::create_symlink(folder.root / "Real/words.txt", folder.root / "alias.txt");
    fs::create_directory_symlink(folder.root / "Real", folder.root / "Mirror");

    const auto alias = resources.LoadText("alias");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->Text(), "inside");
    const auto mirrored = resources.LoadText("Mirror/words");
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(mirrored->Text(), "inside");
    EXPECT_EQ(log.Count(Engine::LogType::Error), 0);
}

TEST_F(ResourcesTest, AResourceFolderReachedThroughASymbolicLinkWorks) {
    Write("words.txt", "through the link");
    // Files found through this link resolve to places under the real root. A loader that compared
    // them with the unresolved link path would take them for files outside its folder.
    fs::create_directory_symlink(folder.root, folder.base / "linkedRoot");
    // A second loader on the same log, so its errors would show up in the fixture's list as well.
    Engine::Resources linked((folder.base / "linkedRoot").string(), log);

    const auto text = linked.LoadText("words");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "through the link");
}

// ---------------------------------------------------------------------------------------------------
// Images

TEST_F(ResourcesTest, SpriteHasThePngsSizeAndPixels) {
    // All pixels differ, so a flipped row order or swapped channels would be noticed. The blue
    // pixel has alpha 0 and must keep its colour, which rules out multiplying colours by alpha.
    const Bytes pixels = {
        255, 0,  0,  255, 0,  255, 0,  128, 0,  0,   255, 0,   // top row
        10,  20, 30, 40,  50, 60,  70, 80,  90, 100, 110, 120, // bottom row
    };
    WritePng(folder.root / "Sprites/hero.png", 3, 2, 4, pixels);

    const auto sprite = resources.LoadSprite("Sprites/hero");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->Name(), "hero");
    EXPECT_EQ(sprite->Width(), 3);
    EXPECT_EQ(sprite->Height(), 2);
    EXPECT_EQ(sprite->NativeSize(), glm::vec2(3.0f, 2.0f));
    ASSERT_NE(sprite->Texture(), nullptr);
    // Copied into a vector so that the whole content can be compared in one step.
    EXPECT_EQ(Bytes(sprite->Texture()->Pixels().begin(), sprite->Texture()->Pixels().end()), pixels);
    EXPECT_EQ(resources.LoadTexture("Sprites/hero"), sprite->Texture()) << "the sprite shares the texture";
}

TEST_F(ResourcesTest, ImagesOfEveryChannelCountBecomeRgba) {
    struct Case {
        int channels;
        // Two pixels side by side, so this holds twice as many bytes as there are channels.
        Bytes stored;
        Bytes rgba;
    };
    // One channel is grey, two are grey with alpha. Grey is repeated into red, green and blue, and
    // a missing alpha becomes 255: the stored pair 7, 9 turns into 7, 7, 7, 9.
    const std::vector<Case> cases = {
        {1, {7, 200}, {7, 7, 7, 255, 200, 200, 200, 255}},
        {2, {7, 9, 200, 100}, {7, 7, 7, 9, 200, 200, 200, 100}},
        {3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        // The channel count is part of the path, so no case gets the cached image of another.
        const std::string path = "Channels/image" + std::to_string(c.channels);
        WritePng(folder.root / (path + ".png"), 2, 1, c.channels, c.stored);
        const auto texture = resources.LoadTexture(path);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Width(), 2);
        EXPECT_EQ(texture->Height(), 1);
        EXPECT_EQ(Bytes(texture->Pixels().begin(), texture->Pixels().end()), c.rgba);
    }
}

TEST_F(ResourcesTest, JpgIsFoundAfterPng) {
    // A 4 by 4 image in mid-grey with three channels.
    const Bytes grey(4 * 4 * 3, 128);
    fs::create_directories(folder.root / "Photos");
    ASSERT_NE(stbi_write_jpg((folder.root / "Photos/only.jpg").string().c_str(), 4, 4, 3, grey.data(), 95),
              0);
    ASSERT_NE(stbi_write_jpg((folder.root / "Photos/both.jpg").string().c_str(), 4, 4, 3, grey.data(), 95),
              0);
    // Made 1 pixel wide against the 4 of the JPG, so the width alone tells which file was loaded.
    WritePng(folder.root / "Photos/both.png", 1, 1, 3, {1, 2, 3});

    const auto jpg = resources.LoadTexture("Photos/only");
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(jpg->Width(), 4);
    EXPECT_EQ(jpg->Height(), 4);
    // JPG compression is lossy, so the grey value may be off by a little. Alpha is not stored in
    // the file and has to be exactly 255.
    EXPECT_NEAR(jpg->Pixels()[0], 128, 4);
    EXPECT_EQ(jpg->Pixels()[3], 255);

    const auto both = resources.LoadTexture("Photos/both");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->Width(), 1);
}

TEST_F(ResourcesTest, FilesThatAreNoImageAreRefusedAndLogged) {
    WritePng(folder.root / "valid.png", 4, 4, 4, Bytes(4 * 4 * 4, 9));
    // A real PNG is needed for the truncated case: its first half still starts with a valid
    // signature, so the damage shows only on decoding.
    const std::string png = ReadWhole(folder.root / "valid.png");
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"text", "this is not an image"},
        {"empty", ""},
        {"truncated", png.substr(0, png.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("Broken/") + c.name;
        Write(path + ".png", c.content);
        errors.clear();
        EXPECT_EQ(resources.LoadSprite(path), nullptr);
        EXPECT_EQ(resources.LoadTexture(path), nullptr);
        // A failure is reported anew for each load: one line for the sprite and one for the
        // texture.
        EXPECT_EQ(errors.size(), 2u);
        EXPECT_TRUE(ErrorMentions(Quoted(path + ".png")));
    }
}

// ---------------------------------------------------------------------------------------------------
// The cache

TEST_F(ResourcesTest, LoadingAgainGivesTheSameObjectPerKind) {
    Write("data.json", R"({"a": 1})");
    Write("Sounds/bite.wav", "RIFF");
    WritePng(folder.root / "hero.png", 1, 1, 4, {1, 2, 3, 4});

    // The cache separates kinds as well as paths: "data" is loaded below as text and as settings,
    // from the same file but as two objects.
    const auto text = resources.LoadText("data");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(resources.LoadText("data"), text);
    EXPECT_EQ(resources.Load("data"), text) << "an untyped load finds the cached text";

    const auto settings = resources.LoadSettings("data");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(resources.LoadSettings("data"), settings);
    // The pointers have different types, so their addresses are compared as plain void pointers.
    EXPECT_NE(static_cast<const void*>(settings.get()), static_cast<const void*>(text.get()));

    const auto audio = resources.LoadAudioData("Sounds/bite");
    EXPECT_EQ(resources.LoadAudioData("Sounds/bite"), audio);
    EXPECT_EQ(resources.Load("Sounds/bite"), audio);

    const auto sprite = resources.LoadSprite("hero");
    EXPECT_EQ(resources.LoadSprite("hero"), sprite);
    EXPECT_EQ(resources.Load("hero"), sprite->Texture()) << "an untyped image load gives the texture";
}

TEST_F(ResourcesTest, UnloadUnusedAssetsDropsOnlyWhatNobodyHolds) {
    Write("held.txt", "held");
    Write("dropped.txt", "dropped");
    Write("requested.txt", "requested");
    WritePng(folder.root / "droppedSprite.png", 1, 1, 4, {1, 2, 3, 4});
    WritePng(folder.root / "heldSprite.png", 1, 1, 4, {5, 6, 7, 8});

    const auto held = resources.LoadText("held");
    // A weak pointer watches the asset without holding it. The returned shared pointer is gone at
    // the end of this statement, which leaves the cache as the owner.
    std::weak_ptr<const Engine::TextAsset> dropped = resources.LoadText("dropped");
    std::weak_ptr<const Engine::Sprite> droppedSprite;
    std::weak_ptr<const Engine::Texture> droppedTexture;
    // The sprite is held only inside this block. Outside it, a strong pointer would keep both
    // sprite and texture from being unloaded.
    if (const auto sprite = resources.LoadSprite("droppedSprite")) {
        droppedSprite = sprite;
        droppedTexture = sprite->Texture();
    }
    const auto heldSprite = resources.LoadSprite("heldSprite");
    // Kept weak on purpose, so that the held sprite is what protects its texture and not this
    // variable.
    const std::weak_ptr<const Engine::Texture> heldTexture = heldSprite->Texture();
    const auto request = resources.LoadTextAsync("requested");
    ASSERT_TRUE(WaitUntilDone(*request));
    // Also weak: from here on the finished request has to keep the asset alive.
    std::weak_ptr<const Engine::TextAsset> requested = request->Asset();
    ASSERT_FALSE(dropped.expired()) << "the cache holds what it loaded";
    ASSERT_FALSE(droppedTexture.expired());

    // The sprite itself holds its texture, so the texture becomes unused only once the sprite is
    // dropped. A single call must still release both.
    EXPECT_EQ(resources.UnloadUnusedAssets(), 3) << "the text, the sprite and the sprite's texture";
    EXPECT_TRUE(dropped.expired());
    EXPECT_TRUE(droppedSprite.expired());
    EXPECT_TRUE(droppedTexture.expired());
    EXPECT_FALSE(requested.expired()) << "a finished request holds its asset";
    EXPECT_EQ(resources.LoadText("held"), held);
    EXPECT_EQ(resources.LoadTexture("heldSprite"), heldTexture.lock()) << "a held sprite keeps its texture";
    EXPECT_EQ(resources.LoadText("requested"), requested.lock());
    // What is left has an owner outside the cache: `held`, `heldSprite` with its texture, and the
    // request.
    EXPECT_EQ(resources.UnloadUnusedAssets(), 0);

    // Unloading removes only the object in memory; the next load builds a new one from the file.
    const auto reloaded = resources.LoadText("dropped");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->Text(), "dropped");
}

TEST_F(ResourcesTest, UnloadAssetMakesTheNextLoadReadTheFileAgain) {
    Write("words.txt", "old");
    const auto old = resources.LoadText("words");
    ASSERT_NE(old, nullptr);
    // The file changes on disk while the cache still holds the old object; the loader is expected
    // not to notice.
    Write("words.txt", "new");
    EXPECT_EQ(resources.LoadText("words"), old) << "cached until unloaded";

    EXPECT_TRUE(resources.UnloadAsset(old));
    // The asset has already left the cache, so a second unload finds nothing to remove and says
    // so.
    EXPECT_FALSE(resources.UnloadAsset(old));
    const auto fresh = resources.LoadText("words");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Text(), "new");
    EXPECT_EQ(old->Text(), "old") << "holders keep their object";
}

// ---------------------------------------------------------------------------------------------------
// Asynchronous loads

TEST_F(ResourcesTest, AsyncLoadsFinishWithTheObjectsOfTheSynchronousLoads) {
    Write("Quelt/buildVersion.txt", "42");
    Write("CursorSetting.json", R"({"size": 1})");
    Write("Sounds/bite.ogg", "OggS");
    WritePng(folder.root / "CenterCircle.png", 2, 2, 4, Bytes(16, 200));

    // All six requests are started before the first wait, so several can be pending together. The
    // texture and the sprite share a path, and so do the audio request and the untyped one.
    const auto text = resources.LoadTextAsync("Quelt/buildVersion");
    const auto texture = resources.LoadTextureAsync("CenterCircle");
    const auto sprite = resources.LoadSpriteAsync("CenterCircle");
    const auto audio = resources.LoadAudioDataAsync("Sounds/bite");
    const auto settings = resources.LoadSettingsAsync("CursorSetting");
    const auto any = resources.LoadAsync("Sounds/bite");
    // The elements of a braced list are evaluated from left to right, so the requests are waited
    // for one after another before the first result is checked.
    for (const bool done : {WaitUntilDone(*text), WaitUntilDone(*texture), WaitUntilDone(*sprite),
                            WaitUntilDone(*audio), WaitUntilDone(*settings), WaitUntilDone(*any)}) {
        ASSERT_TRUE(done);
    }

    ASSERT_NE(text->Asset(), nullptr);
    EXPECT_EQ(text->Asset()->Text(), "42");
    EXPECT_EQ(text->Path(), "Quelt/buildVersion");
    // A direct load afterwards returns the very same object, which shows that the background load
    // put its result into the cache.
    EXPECT_EQ(text->Asset(), resources.LoadText("Quelt/buildVersion"));
    ASSERT_NE(sprite->Asset(), nullptr);
    // Two separate requests for one image must not produce two textures.
    EXPECT_EQ(sprite->Asset()->Texture(), texture->Asset());
    EXPECT_EQ(texture->Asset(), resources.LoadTexture("CenterCircle"));
    EXPECT_EQ(sprite->Asset(), resources.LoadSprite("CenterCircle"));
    ASSERT_NE(audio->Asset(), nullptr);
    EXPECT_EQ(audio->Asset(), resources.LoadAudioData("Sounds/bite"));
    EXPECT_EQ(settings->Asset(), resources.LoadSettings("CursorSetting"));
    ASSERT_NE(any->Asset(), nullptr);
    // The untyped request finds only an .ogg file under this path, so it has to settle on audio
    // data.
    EXPECT_EQ(any->Asset()->TypeName(), "AudioData");
    EXPECT_EQ(any->Asset(), audio->Asset());
}

TEST_F(ResourcesTest, AsyncLoadOfACachedAssetIsDoneAtOnce) {
    Write("words.txt", "cached");
    const auto cached = resources.LoadText("words");
    const auto request = resources.LoadTextAsync("words");
    // Checked without any waiting: a cached asset must not take the detour through the background.
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Asset(), cached);
}

TEST_F(ResourcesTest, AsyncAndSynchronousLoadsOfTheSamePathsShareOneObject) {
    const int count = 40;
    for (int i = 0; i < count; ++i) {
        Write("Many/item" + std::to_string(i) + ".txt", std::to_string(i));
    }
    // The requests are kept in path order, so requests[i] belongs to item i.
    std::vector<std::shared_ptr<Engine::ResourceRequest<Engine::TextAsset>>> requests;
    for (int i = 0; i < count; ++i) {
        requests.push_back(resources.LoadTextAsync("Many/item" + std::to_string(i)));
    }
    // Loading the same paths here at the same time as the worker races it for the cache.
    std::vector<std::shared_ptr<const Engine::TextAsset>> direct;
    // Runs from the last item to the first, so both sides work towards each other and are likely
    // to meet on the same items.
    for (int i = count - 1; i >= 0; --i) {
        direct.push_back(resources.LoadText("Many/item" + std::to_string(i)));
    }
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(WaitUntilDone(*requests[static_cast<std::size_t>(i)]));
        const auto asset = requests[static_cast<std::size_t>(i)]->Asset();
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->Text(), std::to_string(i));
        // `direct` was filled backwards, so item i sits at 39 - i: item 0 is the last element and
        // item 39 the first. Whoever won the race, both sides must hold the same object.
        EXPECT_EQ(asset, direct[static_cast<std::size_t>(count - 1 - i)]);
    }
}

TEST_F(ResourcesTest, AsyncErrorsReachTheMainThreadLogThroughTheDispatcher) {
    Write("Broken/bad.png", "not an image");
    // Declared before the loader that gets its address, so it is destroyed after it.
    Engine::Dispatcher dispatcher;
    Engine::Resources posting(folder.root.string(), log, &dispatcher);

    const auto request = posting.LoadSpriteAsync("Broken/bad");
    // Done refers to the request only; the error line may still be waiting in the dispatcher.
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->Asset(), nullptr);
    EXPECT_TRUE(errors.empty()) << "the error waits for the main thread";

    // Runs what was posted on the calling thread, where the fixture's listener can receive it.
    dispatcher.RunPending();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find(Quoted("Broken/bad.png")), std::string::npos) << errors.front();
}

TEST_F(ResourcesTest, RefusedAsyncLoadsFinishEmptyAndAreLogged) {
    WriteFile(folder.outside / "secret.txt", "secret");
    const auto request = resources.LoadTextAsync("../outside/secret");
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->Asset(), nullptr);
    // Uses the log's own count instead of `errors`, since a line written on another thread is
    // counted but not delivered to listeners.
    EXPECT_EQ(log.Count(Engine::LogType::Error), 1);
}

TEST_F(ResourcesTest, DestroyingResourcesFinishesEveryRequest) {
    // Many small files, so that some requests are likely to be still queued when the loader is
    // destroyed.
    const int count = 200;
    for (int i = 0; i < count; ++i) {
        Write("Many/item" + std::to_string(i) + ".txt", std::to_string(i));
    }
    std::vector<std::shared_ptr<Engine::ResourceRequest<Engine::TextAsset>>> requests;
    {
        // The inner scope destroys the loader while `requests` outside keeps the request objects
        // alive for the checks.
        Engine::Resources shortLived(folder.root.string(), log);
        for (int i = 0; i < count; ++i) {
            requests.push_back(shortLived.LoadTextAsync("Many/item" + std::to_string(i)));
        }
    }
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const auto& request = requests[static_cast<std::size_t>(i)];
        // Asked directly instead of through WaitUntilDone, because each request has to be finished
        // by the time the destructor returns.
        ASSERT_TRUE(request->IsDone()) << "a queued request would keep its poller waiting forever";
        // Null is allowed for a request that was cut short. An asset that did arrive must have the
        // right content.
        if (const auto asset = request->Asset()) {
            EXPECT_EQ(asset->Text(), std::to_string(i));
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Object templates and the folder itself

TEST_F(ResourcesTest, TemplatesAreFoundByTheirPathAndApartFromFiles) {
    // Files and templates are looked up separately: this file must not appear as a template, and
    // the template registered next must not be loadable as text.
    Write("Quelt/Prefabs/NoConnectionWindow.txt", "a file, not a template");
    ASSERT_TRUE(resources.RegisterTemplate("Quelt/Prefabs/FpsView",
                                           Engine::ObjectTemplate("FpsView", [](Engine::SceneObject&) {})));

    const Engine::ObjectTemplate* fpsView = resources.FindTemplate("Quelt/Prefabs/FpsView");
    ASSERT_NE(fpsView, nullptr);
    EXPECT_EQ(fpsView->Name(), "FpsView");
    EXPECT_TRUE(resources.HasTemplate("Quelt/Prefabs/FpsView"));
    // A path has to match in full; the beginning of a registered path is not enough.
    EXPECT_FALSE(resources.HasTemplate("Quelt/Prefabs/Fps"));
    EXPECT_FALSE(resources.HasTemplate("Quelt/Prefabs/NoConnectionWindow"));
    EXPECT_EQ(resources.LoadText("Quelt/Prefabs/FpsView"), nullptr);

    ASSERT_TRUE(resources.RegisterTemplate("Quelt/Prefabs/FpsView",
                                           Engine::ObjectTemplate("FpsView2", [](Engine::SceneObject&) {})));
    EXPECT_EQ(log.Count(Engine::LogType::Warning), 1) << "a replaced template is worth a warning";
    // Replacing keeps the address and changes the content, so a pointer obtained earlier stays
    // valid and shows the new template's name.
    EXPECT_EQ(resources.FindTemplate("Quelt/Prefabs/FpsView"), fpsView);
    EXPECT_EQ(fpsView->Name(), "FpsView2");
    EXPECT_EQ(log.Count(Engine::LogType::Error), 0);
}

TEST_F(ResourcesTest, TemplatesWithBadPathsOrNoRecipeAreRefused) {
    const auto recipe = [](Engine::SceneObject&) {};
    struct Case {
        std::string path;
        Engine::ObjectTemplate objectTemplate;
    };
    // The first three have a recipe but an unacceptable path. The last has a good path but a
    // default-constructed template, which carries no recipe.
    const std::vector<Case> cases = {
        {"../Prefabs/Escape", Engine::ObjectTemplate("Escape", recipe)},
        {"/Prefabs/Absolute", Engine::ObjectTemplate("Absolute", recipe)},
        {"", Engine::ObjectTemplate("Empty", recipe)},
        {"Prefabs/NoRecipe", Engine::ObjectTemplate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Quoted(c.path));
        errors.clear();
        EXPECT_FALSE(resources.RegisterTemplate(c.path, c.objectTemplate));
        // Fatal, because the next line reads the first element. Exactly one line is expected, and
        // it must name the path.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors.front().find(Quoted(c.path)), std::string::npos) << errors.front();
        // A refused registration must leave nothing behind that a later lookup could find.
        EXPECT_FALSE(resources.HasTemplate(c.path));
    }
}

TEST(ResourcesFolder, WithoutAFolderOnlyTemplatesAreFound) {
    Engine::Log log;
    Engine::Resources resources("", log);
    EXPECT_EQ(resources.LoadText("Quelt/buildVersion"), nullptr);
    // Templates are registered by code and need no files, so they work here although the text load
    // above gives null.
    EXPECT_TRUE(resources.RegisterTemplate("Quelt/Prefabs/FpsView",
                                           Engine::ObjectTemplate("FpsView", [](Engine::SceneObject&) {})));
    EXPECT_TRUE(resources.HasTemplate("Quelt/Prefabs/FpsView"));
    EXPECT_EQ(log.Count(Engine::LogType::Error), 0);
}

TEST(ResourcesFolder, AMissingFolderIsReportedOnceAndFindsNothing) {
    // Used without the fixture, because the listener has to be in place before the loader is
    // constructed.
    TempFolder folder;
    const fs::path missing = folder.base / "NoSuchFolder";
    Engine::Log log;
    std::vector<std::string> errors;
    log.Subscribe([&errors](const std::string& text, const std::string&, Engine::LogType type) {
        if (type == Engine::LogType::Error) {
            errors.push_back(text);
        }
    });
    // The missing folder is reported by the constructor itself, before anything has been loaded.
    Engine::Resources resources(missing.string(), log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find(Quoted(missing.string())), std::string::npos) << errors.front();

    // A folder created later is still not used: the runtime's folder is fixed when it starts.
    WriteFile(missing / "words.txt", "late");
    EXPECT_EQ(resources.LoadText("words"), nullptr);
    // The failed load adds no second line; the one from construction remains the only report.
    EXPECT_EQ(errors.size(), 1u);
}

} // namespace
