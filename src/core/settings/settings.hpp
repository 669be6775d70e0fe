#pragma once
// The program's own settings file: settings.json in the data folder.

#include "core/error.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace karv {

struct Proxy {
    bool enabled = false;
    std::string host;
    std::string port; // as the user typed it
    std::string username;
    std::string password; // kept in the credential store, never in the file
    std::string no_proxy = "localhost,127.0.0.1";
    // The load was to take the password from the store but could not read it there. Not in the
    // file: a save of this record leaves the stored password as it is unless `password` is set.
    bool password_unread = false;
    bool operator==(const Proxy&) const = default;
};

struct SavedForward {
    std::string distro;
    std::uint16_t connect_port = 0;
    bool operator==(const SavedForward&) const = default;
};

struct Settings {
    Proxy proxy;
    // std::map orders std::string keys by their bytes as unsigned numbers.
    std::map<std::string, std::string> directories;
    std::map<std::string, SavedForward> forwards; // key: the listen port in decimal
    float font_scale = 1.0f;
    bool operator==(const Settings&) const = default;
};

std::filesystem::path settings_path();

// Never fails: a missing or unusable file gives the defaults.
Settings load_settings();
// The settings for a caller that acts on what the file holds and must not take an unusable
// file for the defaults: a missing file gives the defaults; one that cannot be read or parsed
// gives the error "{path} could not be read — {why}", and the file stays as it is.
Result<Settings> read_settings();
// Writes the whole record: to a temporary file beside settings.json, then renamed into place.
// A settings.json that exists but cannot be used is first set aside as settings.json.invalid.
// A non-empty proxy password goes to the credential store; an empty one removes the stored one,
// unless the store cannot give that back, now or at the load (`password_unread`): then it is
// left as it is.
Status save_settings(const Settings& settings);

// Loads the settings, lets `change` alter them and saves them, holding the lock file
// settings.json.lock beside the file from the load to the save, so two programs changing it at
// once both keep their change. When `change` fails nothing is saved and its error is returned.
Status update_settings(const std::function<Status(Settings&)>& change);

// What a save did with the proxy password.
struct PasswordSave {
    enum class Kind {
        Stored,         // the record's password is the stored one now
        NoneStored,     // the record has none, and none is stored any more
        KeptUnread,     // the record has none; the stored one, which its load could not read, stays
        KeptUnreadable, // the record has none; the store cannot say what it holds, so that stays
    };
    Kind kind = Kind::NoneStored;
    std::string reason; // KeptUnreadable: why the store could not be read
    bool operator==(const PasswordSave&) const = default;
};
// update_settings for a caller that must tell the user what became of the password: a user who
// cleared it expects it gone.
Result<PasswordSave>
update_settings_with_password_outcome(const std::function<Status(Settings&)>& change);
// update_settings for a thread that must not wait on another program: when the lock is not
// free within `wait`, nothing is loaded or saved and the answer is false.
Result<bool> try_update_settings(std::chrono::milliseconds wait,
                                 const std::function<Status(Settings&)>& change);

// The file format on its own. The password read here is the file's, not the store's, and
// `font_scale` is not yet normalised. One leading UTF-8 byte-order mark, which Windows Notepad
// may write, is no fault; the text written has none.
std::optional<Settings> parse_settings_json(std::string_view text);
std::string settings_json_text(const Settings& settings);
// Brings a font scale into 0.7 ..= 2.5; what is not finite becomes 1.0.
float normalise_font_scale(float scale);

} // namespace karv
