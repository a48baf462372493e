#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

// Which screens a picture type's writer saves, found by asking the writer itself: each mode is set
// on a fresh modelled PC of the adapter and its blank screen saved into a scratch directory.
namespace host {

// Can the writers be asked at all: is there a scratch directory for their files?
bool writers_can_be_asked();

// Does the writer of `type` save a screen in the mode word's mode on this adapter?
bool writer_saves(platform::Profile profile, int type, std::string_view mode_word);

// The graphics and text mode words of the adapter whose screens the writer of `type` saves.
std::vector<std::string> modes_saved(platform::Profile profile, int type);

}  // namespace host
