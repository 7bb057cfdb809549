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
//
// In a browser (folders_web.cpp) the folders are /orbit/config and /orbit/data of the page's
// file system; the page keeps the configuration folder in the browser's lasting storage
// (IndexedDB), and a file written below the data folder (a screenshot) is offered to the
// player as a download.

#include <string>

namespace eng {

std::string config_folder();
std::string data_folder();

// Whether `path` names an existing folder.
bool folder_exists(const std::string& path);
// Makes `path` and any missing parents; true when the folder
// exists afterwards, else false with the reason in `error`.
bool make_folders(const std::string& path, std::string& error);

// Tells the platform that the file at `path`, below one of these folders, is complete: the
// browser build copies the configuration folder to lasting storage (the file as a whole, or
// not at all) or offers a data file for download. Nothing to do on the desktop.
void file_written(const std::string& path);

}  // namespace eng
