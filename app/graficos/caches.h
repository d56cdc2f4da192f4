#pragma once
// Caches of the pictures the theme drawing code makes for the main window.

namespace graficos {

// Drawn volume pictures, emptied on a theme or volume-style change.
struct CacheAneis {};

}  // namespace graficos
