#pragma once
// Where the game keeps files of its own on the player's machine, after the desktop's
// conventions: options in the configuration folder, screenshots below the data folder.
//
//   config_folder()  $XDG_CONFIG_HOME/orbit-sandbox   (~/.config/orbit-sandbox when unset)
//   data_folder()    $XDG_DATA_HOME/orbit-sandbox     (~/.local/share/orbit-sandbox when unset)
//
// A variable that is empty or not an absolute path counts as unset, as the desktop's rules
// say. Without HOME either, the answer is empty and callers store nothing. The folders are
// not made here: make_folders() makes one with its missing parents when a file is written.

#include <string>

namespace eng {

std::string config_folder();
std::string data_folder();

// Whether `path` names an existing folder.
bool folder_exists(const std::string& path);
// Makes `path` and any missing parents; true when the folder
// exists afterwards, else false with the reason in `error`.
bool make_folders(const std::string& path, std::string& error);

}  // namespace eng
