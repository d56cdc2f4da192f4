#pragma once
// How the media session's application ids relate to the executable
// identities that channels and icons speak of. Ids and identities are lower
// case; matching is by plain substring.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace midia {

// Fragments sought in a player's application id; empty for unknown players.
std::span<const std::string_view> fragmentos_app(std::string_view exe);
bool app_corresponde(std::string_view exe, std::string_view id_app);
// The executable a media application id stands for, when it can be told.
std::optional<std::string> exe_do_app(std::string_view id_app);

}  // namespace midia
