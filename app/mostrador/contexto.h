#pragma once
// What the volume overlay keeps between two requests to show it.

namespace mostrador {

struct ContextoMostrador {};

// Target icons drawn for the overlay.
struct CacheIconesAlvo {};

}  // namespace mostrador
